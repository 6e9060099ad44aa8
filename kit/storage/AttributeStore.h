#pragma once
// Where node attributes live.
//
// Attributes are Linux extended attributes in the "user." namespace: the
// attribute "META:url" is the xattr "user.META:url", whose value is the
// 4-byte big-endian type code followed by the attribute's bytes (a value
// shorter than 4 bytes, written by another program, reads as B_RAW_TYPE).
// The type codes are frozen on disk (see SupportDefs.h).
//
// A file system that refuses user xattrs (ENOTSUP: tmpfs before Linux 6.6,
// some network file systems) gets a sidecar store instead: each folder may
// hold a hidden folder ".zkit-attributes" with one file per node, named
// after the node's inode number and stamped with its birth time, so that it
// follows a rename within the folder and a reused inode never inherits
// stale attributes. The kit moves it along with BEntry::MoveTo and deletes
// it with BEntry::Remove. Directory listings and node monitoring never show
// it. Symbolic links have no attributes in either store.

enum attribute_store_mode {
	B_ATTRIBUTE_STORE_AUTO, // xattrs, the sidecar only where they are refused
	B_ATTRIBUTE_STORE_SIDECAR, // always the sidecar (tests of that path)
};

// Process-wide; meant for tests.
void set_attribute_store_for_testing(attribute_store_mode mode);
attribute_store_mode attribute_store_for_testing();
