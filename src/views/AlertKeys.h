#pragma once
// Escape answers an alert the way closing it would: with its cancel-like
// button. That is "キャンセル", else "OK" beside a button that does
// something, else the only button. None of the program's alerts changes
// a setting with such a button; an alert with none of them keeps Escape
// for nothing.

#include <SupportDefs.h>

class BAlert;

// The index of the button Escape presses among labels (null for a button
// that is not there), or -1.
int32 EscapeButtonIndex(const char* label0, const char* label1, const char* label2);
// Gives the alert's cancel-like button the Escape key.
void SetEscapeButton(BAlert* alert);
