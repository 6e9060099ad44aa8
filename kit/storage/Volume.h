#pragma once
// BVolume: a mounted file system, known by its device number. The kit only
// needs it to name the volume of a folder (the "boot volume" is the one that
// holds the home folder).

#include <SupportDefs.h>

class BVolume {
public:
	BVolume() = default;
	explicit BVolume(dev_t device);

	status_t SetTo(dev_t device);
	void Unset();
	status_t InitCheck() const { return fStatus; }
	dev_t Device() const { return fDevice; }

	bool operator==(const BVolume& other) const;
	bool operator!=(const BVolume& other) const { return !(*this == other); }

private:
	dev_t fDevice = 0;
	status_t fStatus = B_NO_INIT;
};
