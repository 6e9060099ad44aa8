/*
 * Answers each hook without a window: no looper, no chosen button, and the struct's initial font
 * metrics.
 */
#include "AppShell.h"

AppShell::~AppShell() = default;

BLooper* AppShell::CreateWindow(Window, BRect)
{
	return nullptr;
}

void AppShell::ShowWindow(const BMessenger&, Window)
{}

int32 AppShell::Ask(const char*, const char*, const char*, const char*, const char*)
{
	return -1;
}

PlainFontMetrics AppShell::PlainFont()
{
	return PlainFontMetrics();
}
