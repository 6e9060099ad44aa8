#pragma once
// The preferences window driven as a user does: opened from the menu,
// pages chosen by their tabs, fields typed into, menu items chosen, with
// the changes it sends to the application caught by a recorder.

#include "AppTestSupport.h"

#include <Button.h>
#include <Looper.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include "PrefWindow.h"
#include "TSettings.h"
#include <TabView.h>
#include <TextControl.h>
#include <TextInput.h>
#include "mainWindow.h"

#include <mutex>
#include <string>
#include <vector>

namespace zzapp {

// Stands in for the application as the receiver of kUPDATEPREFS.
class Recorder : public BLooper {
public:
	Recorder() : BLooper("prefs recorder") {}
	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fReceived.push_back(*message);
	}
	std::vector<BMessage> Received()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fReceived;
	}

private:
	std::mutex fMutex;
	std::vector<BMessage> fReceived;
};

class PrefTest : public AppTest {
protected:
	void SetUp() override
	{
		AppTest::SetUp();
		UseSimulator(fOffline);
		Start();
		fRecorder = new Recorder;
		fRecorder->Run();
	}
	void TearDown() override
	{
		if (fRecorder->Lock())
			fRecorder->Quit();
	}

	// Opens the window from the menu, with its updates going to the recorder.
	PrefWindow* Open()
	{
		HeadlessHost::Activate(Window());
		ChooseMenuItem(Window(), "編集", "設定…");
		Settle();
		auto* window = dynamic_cast<PrefWindow*>(HeadlessHost::FindWindow("Zozo設定"));
		if (window != nullptr && fRecord) {
			WithLock(window, [&] { window->SetUpdateTarget(BMessenger(fRecorder)); });
			Settle();
		}
		return window;
	}
	BView* Content(PrefWindow* window) { return window->FindView("ContentView"); }
	BButton* Button(PrefWindow* window, int32 index)
	{
		return dynamic_cast<BButton*>(Content(window)->ChildAt(index));
	}
	void Press(PrefWindow* window, int32 index)
	{
		HeadlessHost::Click(Button(window, index), BPoint(10, 10));
		Settle();
	}
	bool ApplyEnabled(PrefWindow* window)
	{
		bool apply = false, ok = false;
		WithLock(window, [&] {
			apply = Button(window, 1)->IsEnabled();
			ok = Button(window, 2)->IsEnabled();
		});
		EXPECT_EQ(apply, ok);
		return apply;
	}
	void SelectPage(PrefWindow* window, int32 index)
	{
		BRect tab;
		WithLock(window, [&] { tab = window->TabView()->TabFrame(index); });
		HeadlessHost::Click(window->TabView(), BPoint(tab.left + tab.Width() / 2, tab.top + 5));
		Settle();
	}
	BView* Page(PrefWindow* window, int32 index)
	{
		BView* page = nullptr;
		WithLock(window, [&] { page = window->TabView()->ViewForTab(index); });
		return page;
	}
	void TypeInto(BTextControl* field, const char* text)
	{
		HeadlessHost::Click(field->TextView(), BPoint(3, 5));
		HeadlessHost::TypeText(text, field->Window());
		Settle();
	}
	// Opens the menu field and clicks its item labelled label.
	void Choose(BMenuField* field, const char* label)
	{
		BRect frame;
		WithLock(field->Window(), [&] { frame = field->MenuFrame(); });
		HeadlessHost::Click(field, BPoint(frame.left + 5, frame.top + 5));
		Settle();
		BWindow* menuWindow = HeadlessHost::OpenMenuWindow();
		ASSERT_NE(menuWindow, nullptr);
		BRect item;
		BMenu* menu = field->Menu();
		WithLock(menuWindow, [&] {
			BMenuItem* found = menu->FindItem(label);
			ASSERT_NE(found, nullptr) << label;
			item = found->Frame();
		});
		ASSERT_TRUE(item.IsValid());
		HeadlessHost::Click(menu, BPoint(item.left + 10, item.top + item.Height() / 2));
		Settle();
	}
	std::string Stored(const char* key) { return theSettings->GetString(key, "(none)"); }

	Recorder* fRecorder = nullptr;
	// Set by a derived fixture's constructor: start on-line, and let the
	// changes reach the application instead of the recorder.
	bool fOffline = true;
	bool fRecord = true;
};

} // namespace zzapp
