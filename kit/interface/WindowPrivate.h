#pragma once
// Kit-internal window details shared by the window's source files.

#include "SupportDefs.h"

// A window flag no program passes: the window shows an open menu (the host
// makes it an override-redirect pop-up that never takes the focus).
inline constexpr uint32 kMenuWindowFlag = 0x80000000u;
