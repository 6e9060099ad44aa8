#pragma once
// The fonts the three panes draw with, taken from the display settings.
// A stored family that is not installed (the stored default "Haru"
// included) falls back: the thread text to a family with the metrics board
// art is drawn for (the Mona font or IPAPGothic, whichever is installed),
// the two lists to the interface font.
//
// The thread text font is shared by the thread pane and the pop-ups, which
// run on other window threads: it is read and set under a lock.

#include <Font.h>
#include <String.h>

class TSettings;

bool IsFontFamilyInstalled(const char* family);
// The family board art lines up in; the plain font's when none is installed.
BString ArtFamily();

// The font of a list pane from a stored family and size (a size that is
// not a number from 6 to 72 gives fallbackSize).
BFont ListFont(const char* family, const char* size, float fallbackSize);

// The thread text's plain or bold font.
BFont ThreadTextFont(bool bold);
void SetThreadTextFont(const char* family, float size);

// Reads the thread font settings from the store into the shared font.
// True when the font changed.
bool ApplyThreadTextSettings(TSettings* settings);
