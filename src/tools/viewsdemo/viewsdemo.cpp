// viewsdemo: the kit's views demo window (see ViewsDemo.h) showing board
// documents read with the program's parsers (see BoardDocuments.h),
// printing what it sees. With --png FILE it runs on the headless host,
// writes the window to FILE once it has drawn, and quits.

#include "BoardDocuments.h"

#include <AppDefs.h>
#include <Application.h>
#include <HeadlessHost.h>
#include <Window.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

void Say(const std::string& line)
{
	printf("%s\n", line.c_str());
	fflush(stdout);
}

class DemoApp : public BApplication {
public:
	explicit DemoApp(const char* png) : BApplication("application/x-vnd.Vavoz-viewsdemo"), fPng(png)
	{}

	void ReadyToRun() override
	{
		BWindow* window = make_views_demo_window(
			BRect(40, 40, 939, 659), "viewsdemo", BoardDocumentsContent(ZZ_FIXTURES), Say);
		window->Show();
		Say("ready");
		if (fPng == nullptr)
			return;
		fWriter = std::thread([window, png = fPng] {
			HeadlessHost::Activate(window);
			HeadlessHost::WaitIdle();
			status_t status = HeadlessHost::WritePNG(window, png);
			Say(status == B_OK ? std::string("wrote ") + png
							   : std::string("could not write ") + png);
			be_app->PostMessage(B_QUIT_REQUESTED);
		});
	}

	// The writer posts the quit request and ends right after: it is waited
	// for before the application goes, as it may still be inside the post.
	~DemoApp() override
	{
		if (fWriter.joinable())
			fWriter.join();
	}

private:
	const char* fPng;
	std::thread fWriter;
};

} // namespace

int main(int argc, char** argv)
{
	const char* png = nullptr;
	for (int k = 1; k + 1 < argc; k++) {
		if (strcmp(argv[k], "--png") == 0)
			png = argv[k + 1];
	}
	if (png != nullptr)
		HeadlessHost::Install(false);
	DemoApp app(png);
	app.Run();
	Say("bye");
	return 0;
}
