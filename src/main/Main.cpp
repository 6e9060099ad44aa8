// The program: the application object runs its start-up in its
// constructor (the display host is chosen there, see DisplayHost.h) and its
// message loop on this thread until it quits.

#include "AppDefs.h"
#include "CommandLine.h"
#include "Message.h"
#include "Zizarodo.h"
#include "ZizarodoShell.h"

int main(int argc, char** argv)
{
	auto* app = new a2chViewer(new ZizarodoShell);
	BMessage refs(B_REFS_RECEIVED);
	if (RefsFromArguments(argc, argv, &refs))
		app->PostMessage(&refs);
	app->Run();
	delete app;
	return 0;
}
