#pragma once
// Attribute names of a thread cache file. They are stored on disk with the
// files, so they may never change. Strings are written with their final
// NUL (B_STRING_TYPE); counts are int32 in machine order (B_INT32_TYPE), lengths int64.

inline constexpr char DAT_ATTR_LASTMODIFIED[] =
	"Last Modified"; // string: Last-Modified of the answer
inline constexpr char DAT_ATTR_TITLE[] = "Title"; // string: thread title
inline constexpr char DAT_ATTR_URI[] = "uri"; // string: board URI
inline constexpr char DAT_ATTR_DATNAME[] = "dat"; // string: dat name
inline constexpr char DAT_ATTR_THREADNO[] = "ThreadNO"; // int32: row in the board's list
inline constexpr char DAT_ATTR_THREADCOUNT[] = "ThreadNum"; // int32: responses in the file
// int32 1: the thread fell and its copy came from the past-log store; it is
// finished and never asked for again.
inline constexpr char DAT_ATTR_PASTLOG[] = "Past Log";
// int64: bytes of the file known to be complete and on disk. Written only
// after they are; anything past it is the torn tail of an interrupted write.
inline constexpr char DAT_ATTR_VALIDLENGTH[] = "Valid Length";
