#pragma once
// The three pages of the preferences window and the functions that build
// their controls. A page fills its controls from the window's working copy
// whenever it is attached (the tab view attaches the shown page only) and
// when the window asks it to (Fill).
//
// Threading: the preferences window's.

#include <View.h>

class BMenu;
class BMessage;
class BPopUpMenu;

// The page container of the preferences window: a page fills its
// controls from a working copy.
class PrefPage : public BView {
public:
	PrefPage(BRect frame, const char* name);

	void AttachedToWindow() override;
	virtual void Fill() = 0;
};

// 接続: the board menu, the link proxy, the board-list source, the proxy
// and its port.
class ConnectionPrefs : public PrefPage {
public:
	explicit ConnectionPrefs(BRect frame);
	void Fill() override;
};

// 表示: the three fonts and sizes, where a thread starts, the page size.
class DisplayPrefs : public PrefPage {
public:
	explicit DisplayPrefs(BRect frame);
	void Fill() override;
};

// キャッシュ: the cache folder (shown, not edited) and clearing it.
class CachePrefs : public PrefPage {
public:
	explicit CachePrefs(BRect frame);
	void Fill() override;
};

// A pop-up menu of the installed font families, or of the ten sizes; each
// item carries kCONTROL_CHANGED with "name" = name.
BPopUpMenu* CreateMenuFontsList(const char* name);
BPopUpMenu* CreateMenuStringList(const char* name);
void CreateMenuField(BRect frame, const char* label, BMenu* menu, BView* v);
void MakeRadioButton(BRect r, const char* name, const char* label, uint32 command, BView* view);
void MakeTextField(
	BRect r, const char* name, const char* label, uint32 command, float divide, BView* view);
void MakeButton(BRect r, const char* label, uint32 command, BView* view, bool b);
