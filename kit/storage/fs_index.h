#pragma once
// Attribute indexes. Linux file systems have no attribute indexes and the
// kit never queries by attribute, so these answer success and do nothing.

#include <SupportDefs.h>

#include <ctime>

struct index_info {
	type_code type;
	off_t size;
	time_t modification_time;
	time_t creation_time;
	uid_t uid;
	gid_t gid;
};

// 0 (B_OK); the info tells a string index of size 0.
int fs_stat_index(dev_t device, const char* name, index_info* info);
int fs_create_index(dev_t device, const char* name, type_code type, uint32 flags);
int fs_remove_index(dev_t device, const char* name);
