/*
 * Holds a device number with its status; two volumes with the same failed status are equal
 * whatever their device.
 */
#include "Volume.h"

BVolume::BVolume(dev_t device)
{
	SetTo(device);
}

status_t BVolume::SetTo(dev_t device)
{
	fDevice = device;
	return fStatus = B_OK;
}

void BVolume::Unset()
{
	fDevice = 0;
	fStatus = B_NO_INIT;
}

bool BVolume::operator==(const BVolume& other) const
{
	return fStatus == other.fStatus && (fStatus != B_OK || fDevice == other.fDevice);
}
