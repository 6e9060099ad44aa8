/*
 * Keeps no index at all: creating and removing just check the name, and a stat describes an empty
 * string index of the current user.
 */
#include "fs_index.h"

#include <unistd.h>

int fs_stat_index(dev_t, const char* name, index_info* info)
{
	if (name == nullptr || info == nullptr)
		return B_BAD_VALUE;
	*info = index_info{B_STRING_TYPE, 0, 0, 0, getuid(), getgid()};
	return B_OK;
}

int fs_create_index(dev_t, const char* name, type_code, uint32)
{
	return name != nullptr ? B_OK : B_BAD_VALUE;
}

int fs_remove_index(dev_t, const char* name)
{
	return name != nullptr ? B_OK : B_BAD_VALUE;
}
