#pragma once
// Kit-internal helpers of the interface kit shared between its files.

#include <SupportDefs.h>

class BCursor;

// The modifiers of the latest input event (answered by modifiers()).
void set_current_modifiers(uint32 mods);

// The application's cursor (BApplication::SetCursor) as a BCursorID; 0 when
// none was set. Setting it tells every window to show it again.
int32 app_cursor_id();
void set_app_cursor(const BCursor* cursor);

// For tests: text views draw every line from its text, shaped again (as
// they draw lines with glyphs no font has, and into pictures), instead of
// with the glyphs their layout kept.
void set_text_views_draw_strings(bool strings);
