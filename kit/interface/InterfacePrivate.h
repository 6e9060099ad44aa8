#pragma once
// Kit-internal helpers of the interface kit shared between its files.

#include "SupportDefs.h"

// The modifiers of the latest input event (answered by modifiers()).
void set_current_modifiers(uint32 mods);
