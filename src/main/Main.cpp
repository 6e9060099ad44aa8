// The program: one running instance per user. A launch while another runs
// hands its files (or just a wish to be shown) to that one and ends; the
// first launch runs the application object, whose start-up is its
// constructor (the display host is chosen there, see DisplayHost.h), and
// its message loop on this thread until it quits.

#include <AppDefs.h>
#include "CommandLine.h"
#include <Message.h>
#include <Messenger.h>
#include <SingleLaunch.h>
#include "Util.h"
#include "Zizarodo.h"
#include "ZizarodoShell.h"

int main(int argc, char** argv)
{
	BMessage refs(B_REFS_RECEIVED);
	bool files = RefsFromArguments(argc, argv, &refs);
	BSingleLaunch launch(
		BSingleLaunch::DefaultSocketPath(kINSTANCE_SOCKET_NAME, SettingPath().String()));
	if (launch.Claim(PathsOfRefs(refs)) == BSingleLaunch::Claimed::kHandedOver)
		return 0;

	auto* app = new a2chViewer(new ZizarodoShell);
	launch.StartListening(BMessenger(app));
	if (files)
		app->PostMessage(&refs);
	app->Run();
	delete app;
	return 0;
}
