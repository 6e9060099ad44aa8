#pragma once
// BVolumeRoster: only the boot volume, which on this system is the volume
// of the home folder (where the settings folder and the Trash live).

#include "SupportDefs.h"

class BVolume;

class BVolumeRoster {
public:
	status_t GetBootVolume(BVolume* volume);
};
