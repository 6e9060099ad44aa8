#pragma once
// ZizarodoShell: the window layer of the application object. It makes the
// main window, shows windows, asks questions with modal alerts and measures
// the plain system font for the geometry defaults.
//
// Every window the application asks for is made here; were one missing,
// the application would show its not-implemented notice.

#include "AppShell.h"

class ZizarodoShell : public AppShell {
public:
	BLooper* CreateWindow(Window which, BRect frame) override;
	void ShowWindow(const BMessenger& window, Window which) override;
	// Runs on the caller's thread (the application's, or the main window's
	// for the thread list's questions) until a button is pressed.
	int32 Ask(const char* title, const char* text, const char* button0,
		const char* button1 = nullptr, const char* button2 = nullptr) override;
	PlainFontMetrics PlainFont() override;
};
