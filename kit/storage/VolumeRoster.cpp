/*
 * Finds the boot volume by the device number of the user directory, or of "/" if that directory
 * cannot be found or queried.
 */
#include "VolumeRoster.h"

#include "FindDirectory.h"
#include "Path.h"
#include "StoragePrivate.h"
#include "Volume.h"

#include <sys/stat.h>

status_t BVolumeRoster::GetBootVolume(BVolume* volume)
{
	if (volume == nullptr)
		return B_BAD_VALUE;
	BPath home;
	struct stat st;
	if (find_directory(B_USER_DIRECTORY, &home) != B_OK
		|| zkit::storage::stat_path(home.Path(), &st) != 0) {
		if (zkit::storage::stat_path("/", &st) != 0)
			return B_ERROR;
	}
	return volume->SetTo(st.st_dev);
}
