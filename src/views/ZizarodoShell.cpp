#include "ZizarodoShell.h"

#include "AlertKeys.h"
#include "Alert.h"
#include "FindWindow.h"
#include "Font.h"
#include "JumpWindow.h"
#include "PrefWindow.h"
#include "ThreadWriteWindow.h"
#include "mainWindow.h"

BLooper* ZizarodoShell::CreateWindow(Window which, BRect frame)
{
	switch (which) {
		case Window::kMain:
			return new mainWindow(frame);
		case Window::kFind:
			return new FindWindow;
		case Window::kJump:
			return new JumpWindow;
		case Window::kPreferences:
			return new PrefWindow;
		case Window::kWrite:
			return new ThreadWriteWindow;
	}
	return nullptr;
}

void ZizarodoShell::ShowWindow(BLooper* looper)
{
	// The post window may be busy posting; the application must not wait
	// for it.
	if (auto* write = dynamic_cast<ThreadWriteWindow*>(looper))
		write->ShowWhenFree();
	// Show() takes the window's lock itself.
	else if (auto* window = dynamic_cast<BWindow*>(looper))
		window->Show();
}

int32 ZizarodoShell::Ask(const char* title, const char* text, const char* button0,
	const char* button1, const char* button2)
{
	auto* alert = new BAlert(title, text, button0, button1, button2, B_WIDTH_AS_USUAL,
		B_INFO_ALERT);
	SetEscapeButton(alert);
	return alert->Go();
}

PlainFontMetrics ZizarodoShell::PlainFont()
{
	PlainFontMetrics metrics;
	if (be_plain_font == nullptr)
		return metrics;
	font_height height;
	be_plain_font->GetHeight(&height);
	metrics.ascent = height.ascent;
	metrics.descent = height.descent;
	metrics.leading = height.leading;
	metrics.wideCharWidth = be_plain_font->StringWidth("あ");
	return metrics;
}
