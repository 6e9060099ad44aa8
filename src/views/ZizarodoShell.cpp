#include "ZizarodoShell.h"

#include "AlertKeys.h"
#include <Alert.h>
#include "FindWindow.h"
#include <Font.h>
#include "JumpWindow.h"
#include <Messenger.h>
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

void ZizarodoShell::ShowWindow(const BMessenger& target, Window which)
{
	// The post window may be busy posting with its lock held; the
	// application must not wait for it, so a busy one is asked by message.
	const bool write = which == Window::kWrite;
	const status_t locked = target.LockTargetWithTimeout(write ? 0 : B_INFINITE_TIMEOUT);
	if (locked == B_TIMED_OUT && write) {
		target.SendMessage(ThreadWriteWindow::kSHOW_WHEN_FREE);
		return;
	}
	if (locked != B_OK)
		return;
	// Locked by token: the window cannot go away until we unlock.
	BLooper* looper = nullptr;
	target.Target(&looper);
	if (auto* post = dynamic_cast<ThreadWriteWindow*>(looper))
		post->ShowWhenFree();
	else if (auto* window = dynamic_cast<BWindow*>(looper))
		window->Show();
	looper->Unlock();
}

int32 ZizarodoShell::Ask(const char* title, const char* text, const char* button0,
	const char* button1, const char* button2)
{
	auto* alert =
		new BAlert(title, text, button0, button1, button2, B_WIDTH_AS_USUAL, B_INFO_ALERT);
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
