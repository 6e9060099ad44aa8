#pragma once
// A short bell. The display host installs the real bell; without one the
// kit only counts beeps, so tests can assert them.

#include "SupportDefs.h"

status_t beep();
typedef void (*beep_hook)();
void set_beep_hook(beep_hook hook);
int32 beep_count();
void reset_beep_count();
