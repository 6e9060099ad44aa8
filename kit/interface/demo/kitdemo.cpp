// kitdemo: every widget of the interface kit in one window, plus a pop-up
// menu and an alert; 表示 → ビューのデモ opens the reading views (text,
// outline, column list, splitters) in a second window. Each event it sees
// is printed as one line on stdout, and the screen positions of the
// widgets as "at NAME X Y" lines, so the smoke test can drive it with
// xdotool and check what happened.
//
// Runs on the GTK host when a display is available (ZZ_HOST=headless runs
// it without one). Ctrl+Q or the close box quits.

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Bitmap.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Picture.h>
#include <PictureButton.h>
#include <PopUpMenu.h>
#include <RadioButton.h>
#include <Screen.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringView.h>
#include <TabView.h>
#include <TextControl.h>
#include <TextInput.h>
#include <View.h>
#include "ViewsDemo.h"
#include <Window.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Codes the window receives in MessageReceived. Menu items and controls send them to the window
// they are in; kReady is posted by the window to itself, and kAlertDone comes from the alert's
// invoker.
enum : uint32 {
	kMenuNew = FourCC("dNEW"),
	kMenuAlert = FourCC("dALR"),
	kMenuSize = FourCC("dSIZ"),
	kMenuViews = FourCC("dVIE"),
	kButtonWrite = FourCC("dWRT"),
	kButtonAlert = FourCC("dBAL"),
	kCheckSage = FourCC("dSAG"),
	kRadioBoard = FourCC("dRAD"),
	kFieldBoard = FourCC("dFLD"),
	kNameConfirmed = FourCC("dNAM"),
	kNameModified = FourCC("dNMM"),
	kSwitch = FourCC("dSWI"),
	kWriteIcon = FourCC("dWIC"),
	kAlertDone = FourCC("dALD"),
	kReady = FourCC("dRDY"),
};

// Flushed line by line, since output to a pipe is otherwise held back and a script waiting for a
// line would stall. It is also the say function of the views window, whose own thread then calls
// it; one printf per call keeps the text of two threads from mixing.
void Say(const std::string& line)
{
	std::printf("%s\n", line.c_str());
	std::fflush(stdout);
}

void SayAt(const char* name, BView* view, BPoint where)
{
	BPoint p = view->ConvertToScreen(where);
	Say(std::string("at ") + name + " " + std::to_string(int(p.x)) + " "
		+ std::to_string(int(p.y)));
}

void SayCenter(const char* name, BView* view)
{
	BRect b = view->Bounds();
	SayAt(name, view, BPoint(b.left + b.Width() / 2, b.top + b.Height() / 2));
}

// A 27x13 switch image over the kit palette: a framed lamp in one colour.
BPicture* MakeLampPicture(BView* canvas, rgb_color lamp)
{
	// Fills an 8-bit bitmap by palette index and records drawing it into a new picture, which the
	// caller must delete. The canvas must already be in a window, as the recording goes through
	// its drawing calls.
	BScreen screen;
	BBitmap bitmap(BRect(0, 0, 26, 12), B_CMAP8);
	auto* bits = static_cast<uint8*>(bitmap.Bits());
	uint8 frame = screen.IndexForColor(make_color(96, 96, 96));
	uint8 face = screen.IndexForColor(make_color(216, 216, 216));
	uint8 light = screen.IndexForColor(lamp);
	for (int y = 0; y < 13; y++) {
		// Runs one past the image: rows are padded to a multiple of four bytes, so 27 pixels take
		// 28. Column 27 is that padding and gets the transparent index. The 28 here and in the
		// offset below must change with the width.
		for (int x = 0; x < 28; x++) {
			uint8 index = face;
			if (x >= 27)
				index = B_TRANSPARENT_MAGIC_CMAP8;
			else if (x == 0 || y == 0 || x == 26 || y == 12)
				index = frame;
			else if (x >= 9 && x <= 17 && y >= 3 && y <= 9)
				index = light;
			bits[y * 28 + x] = index;
		}
	}
	auto* picture = new BPicture;
	// Between BeginPicture and EndPicture the canvas records instead of drawing; EndPicture
	// returns the same picture.
	canvas->BeginPicture(picture);
	canvas->DrawBitmap(&bitmap, BPoint(0, 0));
	return canvas->EndPicture();
}

// A scrollable canvas of numbered lines (the scroll view's target).
class LinesView : public BView {
public:
	LinesView(BRect frame)
		: BView(frame, "lines", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE)
	{}
	void AttachedToWindow() override
	{
		SetViewColor(255, 255, 255);
		UpdateBars();
	}
	void FrameResized(float, float) override { UpdateBars(); }
	void Draw(BRect update) override
	{
		font_height fh;
		GetFontHeight(&fh);
		// Rounded up to whole pixels, by the same sum as in UpdateBars. Both must agree on the
		// line height and on the 40 lines, or the bars would not match the text.
		float line = std::ceil(fh.ascent + fh.descent) + 2;
		SetHighColor(0, 0, 0);
		for (int i = 0; i < 40; i++) {
			float y = 4 + i * line + fh.ascent;
			if (y < update.top - line || y > update.bottom + line)
				continue;
			std::string text = std::to_string(i + 1)
				+ " 名前：名無しさん　投稿日：2006/05/29 テスト行 " + std::to_string(i + 1);
			DrawString(text.c_str(), BPoint(4, y));
		}
		if (IsFocus()) {
			SetHighColor(keyboard_navigation_color());
			StrokeRect(Bounds());
		}
	}
	void MakeFocus(bool focus) override
	{
		BView::MakeFocus(focus);
		// The frame in Draw depends on the focus, so a change has to redraw the view.
		Invalidate();
	}
	void MouseDown(BPoint) override { MakeFocus(true); }

private:
	void UpdateBars()
	{
		font_height fh;
		GetFontHeight(&fh);
		// With a line of 16 the content is 40 * 16 + 8 = 648 high. A view of 200 then scrolls from
		// 0 to 448 with a proportion of about 0.31; a view taller than the content gets the range
		// 0 to 0 and cannot scroll.
		float height = 40 * (std::ceil(fh.ascent + fh.descent) + 2) + 8;
		float width = 620;
		if (BScrollBar* bar = ScrollBar(B_VERTICAL)) {
			bar->SetRange(0, std::max(0.0f, height - Bounds().Height()));
			bar->SetProportion(Bounds().Height() / height);
			bar->SetSteps(12, Bounds().Height());
		}
		if (BScrollBar* bar = ScrollBar(B_HORIZONTAL)) {
			bar->SetRange(0, std::max(0.0f, width - Bounds().Width()));
			bar->SetProportion(Bounds().Width() / width);
			bar->SetSteps(12, Bounds().Width());
		}
	}
};

// A panel that opens a pop-up menu where it is clicked.
class PopUpArea : public BView {
public:
	PopUpArea(BRect frame) : BView(frame, "popup area", B_FOLLOW_NONE, B_WILL_DRAW)
	{
		// Both flags are off: picking an item neither marks it nor changes a label. The menu is
		// not handed to a menu bar or field, so this class deletes it itself.
		fMenu = new BPopUpMenu("context", false, false);
		fMenu->AddItem(new BMenuItem("コピー", new BMessage(B_COPY)));
		fMenu->AddItem(new BMenuItem("リンクを開く", new BMessage(B_OK)));
		fMenu->AddSeparatorItem();
		fMenu->AddItem(new BMenuItem("引用して書き込む", new BMessage(B_OK)));
	}
	~PopUpArea() override { delete fMenu; }
	void Draw(BRect) override
	{
		SetHighColor(255, 253, 251);
		FillRect(Bounds());
		SetHighColor(200, 200, 200);
		StrokeRect(Bounds());
		SetHighColor(0, 0, 0);
		DrawString("ここをクリックするとポップアップメニュー", BPoint(8, 24));
	}
	void MouseDown(BPoint where) override
	{
		// The click count and the buttons are in the message being handled, not in the arguments;
		// without them 1 and 0 are assumed.
		BMessage* current = Window()->CurrentMessage();
		int32 clicks = current ? current->GetInt32("clicks", 1) : 1;
		int32 buttons = current ? current->GetInt32("buttons", 0) : 0;
		Say("mouse down " + std::to_string(int(where.x)) + " " + std::to_string(int(where.y))
			+ " buttons " + std::to_string(buttons) + " clicks " + std::to_string(clicks));
		Say("popup open");
		// Go does not return until the menu closes, hence the line printed before it. With false
		// it gives back the picked item, or null if the menu was dismissed, and does not send the
		// item's message.
		BMenuItem* item = fMenu->Go(ConvertToScreen(where + BPoint(2, 2)), false);
		Say(std::string("popup ") + (item ? item->Label() : "none"));
	}

private:
	BPopUpMenu* fMenu;
};

// Builds its view tree in the constructor and then reports the messages it gets. The view pointers
// it keeps refer to that tree, which the window owns and deletes.
class DemoWindow : public BWindow {
public:
	DemoWindow()
		: BWindow(BRect(40, 40, 679, 519), "kitdemo", B_TITLED_WINDOW,
			B_ASYNCHRONOUS_CONTROLS | B_QUIT_ON_WINDOW_CLOSE)
	{
		BMenuBar* bar = new BMenuBar(Bounds(), "bar");
		BMenu* file = new BMenu("ファイル");
		file->AddItem(new BMenuItem("新規ウインドウ", new BMessage(kMenuNew), 'N'));
		file->AddItem(new BMenuItem("警告を表示", new BMessage(kMenuAlert), 'L'));
		file->AddSeparatorItem();
		file->AddItem(new BMenuItem("終了", new BMessage(B_QUIT_REQUESTED), 'Q'));
		bar->AddItem(file);
		BMenu* edit = new BMenu("編集");
		edit->AddItem(new BMenuItem("切り取り", new BMessage(B_CUT), 'X'));
		edit->AddItem(new BMenuItem("コピー", new BMessage(B_COPY), 'C'));
		edit->AddItem(new BMenuItem("貼り付け", new BMessage(B_PASTE), 'V'));
		edit->AddSeparatorItem();
		edit->AddItem(new BMenuItem("全てを選択", new BMessage(B_SELECT_ALL), 'A'));
		bar->AddItem(edit);
		BMenu* view = new BMenu("表示");
		BMenu* size = new BMenu("文字の大きさ");
		size->SetRadioMode(true);
		for (const char* label : {"小", "中", "大"})
			size->AddItem(new BMenuItem(label, new BMessage(kMenuSize)));
		size->ItemAt(1)->SetMarked(true);
		view->AddItem(size);
		// Sends the same code as the new-window item; the reported label tells them apart.
		// B_SHIFT_KEY adds Shift to the shortcut.
		view->AddItem(new BMenuItem("再読込", new BMessage(kMenuNew), 'R', B_SHIFT_KEY));
		// Last, so the positions of everything above stay as they were.
		view->AddItem(new BMenuItem("ビューのデモ", new BMessage(kMenuViews)));
		bar->AddItem(view);
		AddChild(bar);
		fBar = bar;

		BRect content = Bounds();
		// Read after AddChild, since the bar takes its final height when it joins the window.
		content.top = bar->Frame().bottom + 1;
		BView* panel = new BView(content, "ContentView", B_FOLLOW_ALL, B_WILL_DRAW);
		panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		AddChild(panel);
		fPanel = panel;

		panel->AddChild(new BStringView(BRect(10, 6, 620, 26), "title",
			"Zizarodo のキット — 日本語の表示：あいうえお・漢字・カタカナ"));
		fName = new BTextControl(
			BRect(10, 32, 300, 56), "name", "名前", "名無しさん", new BMessage(kNameConfirmed));
		fName->SetDivider(50);
		fName->SetModificationMessage(new BMessage(kNameModified));
		panel->AddChild(fName);
		BTextControl* mail =
			new BTextControl(BRect(10, 62, 300, 86), "mail", "メール", "sage", nullptr);
		mail->SetDivider(50);
		panel->AddChild(mail);

		fWrite =
			new BButton(BRect(320, 32, 420, 58), "write", "書き込む", new BMessage(kButtonWrite));
		panel->AddChild(fWrite);
		fAlertButton =
			new BButton(BRect(430, 32, 530, 58), "alert", "警告…", new BMessage(kButtonAlert));
		panel->AddChild(fAlertButton);
		BButton* disabled = new BButton(BRect(540, 32, 620, 58), "disabled", "無効", nullptr);
		disabled->SetEnabled(false);
		panel->AddChild(disabled);

		fSage = new BCheckBox(
			BRect(320, 64, 500, 84), "sage", "sageで書き込む", new BMessage(kCheckSage));
		panel->AddChild(fSage);

		BBox* group = new BBox(BRect(10, 94, 300, 190), "board kind");
		group->SetLabel("板の種類");
		const char* boards[] = {"2ch", "BBSPINK", "まちBBS"};
		for (int i = 0; i < 3; i++) {
			// All three share one code, so each message carries its board name. The rows step by
			// 22 and start 22, 44 and 66 below the top of the box.
			BMessage* message = new BMessage(kRadioBoard);
			message->AddString("board", boards[i]);
			fRadios[i] = new BRadioButton(
				BRect(10, 22 + i * 22, 200, 42 + i * 22), boards[i], boards[i], message);
			group->AddChild(fRadios[i]);
		}
		fRadios[0]->SetValue(B_CONTROL_ON);
		panel->AddChild(group);

		// A pop-up menu in its default mode marks the picked item and shows its label in the
		// field, so the first item is marked to give the field a starting label.
		BPopUpMenu* boardMenu = new BPopUpMenu("BBSName");
		for (const char* label : {"ニュース速報", "プログラム", "なんでも実況J"})
			boardMenu->AddItem(new BMenuItem(label, new BMessage(kFieldBoard)));
		boardMenu->ItemAt(0)->SetMarked(true);
		fField = new BMenuField(BRect(320, 94, 620, 118), "board", "板：", boardMenu);
		fField->SetDivider(40);
		panel->AddChild(fField);

		// Two picture buttons, like the status bar's switch and write button.
		BView* canvas = new BView(BRect(0, 0, 26, 12), "canvas", B_FOLLOW_NONE, B_WILL_DRAW);
		panel->AddChild(canvas);
		BPicture* online = MakeLampPicture(canvas, make_color(0, 204, 0));
		BPicture* offline = MakeLampPicture(canvas, make_color(204, 0, 0));
		BPicture* rest = MakeLampPicture(canvas, make_color(51, 102, 255));
		BPicture* pressed = MakeLampPicture(canvas, make_color(255, 255, 0));
		panel->RemoveChild(canvas);
		delete canvas;
		fSwitch = new BPictureButton(BRect(320, 126, 346, 138), "switch", online, offline,
			new BMessage(kSwitch), B_TWO_STATE_BUTTON);
		panel->AddChild(fSwitch);
		BPictureButton* writeIcon = new BPictureButton(BRect(350, 126, 376, 138), "write icon",
			rest, pressed, new BMessage(kWriteIcon), B_ONE_STATE_BUTTON);
		panel->AddChild(writeIcon);
		delete online;
		delete offline;
		delete rest;
		delete pressed;
		panel->AddChild(new BStringView(
			BRect(384, 122, 620, 142), "switch label", "← オンライン切替と書き込みボタン"));

		BBox* line = new BBox(BRect(10, 198, 300, 199), "separator");
		panel->AddChild(line);

		// The scroll view sizes itself around its target, so this frame leaves out the width and
		// height of the two bars.
		LinesView* lines =
			new LinesView(BRect(12, 208, 300 - B_V_SCROLL_BAR_WIDTH, 420 - B_H_SCROLL_BAR_HEIGHT));
		BScrollView* scroll = new BScrollView("scroll", lines, B_FOLLOW_NONE, 0, true, true);
		panel->AddChild(scroll);

		BTabView* tabs =
			new BTabView(BRect(320, 150, 620, 300), "tabs", B_WIDTH_FROM_LABEL, B_FOLLOW_NONE);
		const char* pages[] = {"接続", "表示", "キャッシュ"};
		for (const char* page : pages) {
			BView* contents = new BView(BRect(0, 0, 10, 10), page, B_FOLLOW_ALL, B_WILL_DRAW);
			contents->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
			contents->AddChild(new BStringView(
				BRect(10, 10, 280, 30), "page text", (std::string(page) + "の設定ページ").c_str()));
			tabs->AddTab(contents);
		}
		panel->AddChild(tabs);

		fPopUp = new PopUpArea(BRect(320, 310, 620, 420));
		panel->AddChild(fPopUp);

		fWrite->MakeDefault(true);
		fName->MakeFocus(true);
		// Queued until the window's loop runs, so the positions are announced after Show has
		// started it and not from inside the constructor.
		PostMessage(kReady);
	}

	bool QuitRequested() override
	{
		Say("quit requested");
		return true;
	}

	void WindowActivated(bool active) override
	{
		Say(std::string("activated ") + (active ? "1" : "0"));
	}

	void MenusBeginning() override { Say("menus beginning"); }

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
		case kReady:
			AnnouncePositions();
			Say("ready");
			break;
		case kMenuNew:
		case kMenuAlert:
		case kMenuSize: {
			// A menu item adds itself as source and its position as index when it sends its
			// message; the fallbacks cover a message that came without them.
			auto* item = static_cast<BMenuItem*>(message->GetPointer("source"));
			Say(std::string("menu ") + (item ? item->Label() : "?") + " index "
				+ std::to_string(message->GetInt32("index", -1)));
			if (message->what == kMenuAlert)
				ShowAlert();
			break;
		}
		case kMenuViews:
			ShowViews();
			break;
		case B_CUT:
		case B_COPY:
		case B_PASTE:
		case B_SELECT_ALL:
			Say("edit command");
			if (CurrentFocus() != nullptr)
				PostMessage(message, CurrentFocus());
			break;
		case kButtonWrite:
			Say("button 書き込む");
			break;
		case kButtonAlert:
			Say("button 警告");
			ShowAlert();
			break;
		case kCheckSage:
			Say("check sage=" + std::to_string(fSage->Value()));
			break;
		case kRadioBoard:
			Say(std::string("radio ") + message->GetString("board", "?"));
			break;
		case kFieldBoard: {
			auto* item = static_cast<BMenuItem*>(message->GetPointer("source"));
			Say(std::string("field ") + (item ? item->Label() : "?"));
			break;
		}
		case kNameConfirmed:
			Say(std::string("name confirmed ") + fName->Text());
			break;
		case kNameModified:
			Say(std::string("name ") + fName->Text());
			break;
		case kSwitch:
			Say("switch " + std::to_string(fSwitch->Value()));
			break;
		case kWriteIcon:
			Say("write icon");
			break;
		case kAlertDone:
			// The index of the button pressed: 0 for キャンセル, 1 for 続ける.
			Say("alert " + std::to_string(message->GetInt32("which", -1)));
			break;
		default:
			BWindow::MessageReceived(message);
		}
	}

private:
	void AnnouncePositions()
	{
		// Numbered in bar order, so menu-0 is ファイル and menu-2 is 表示.
		for (int32 i = 0; i < fBar->CountItems(); i++) {
			BRect frame = fBar->ItemAt(i)->Frame();
			SayAt((std::string("menu-") + std::to_string(i)).c_str(), fBar,
				BPoint(frame.left + frame.Width() / 2, frame.top + frame.Height() / 2));
		}
		SayCenter("name", fName->TextView());
		SayCenter("write", fWrite);
		SayCenter("alert", fAlertButton);
		// x = 7 aims at the mark near the left edge, not at the label; the radio buttons below do
		// the same.
		SayAt("sage", fSage, BPoint(7, fSage->Bounds().Height() / 2));
		for (int i = 0; i < 3; i++)
			SayAt((std::string("radio-") + std::to_string(i)).c_str(), fRadios[i],
				BPoint(7, fRadios[i]->Bounds().Height() / 2));
		SayCenter("field", fField);
		SayCenter("switch", fSwitch);
		SayCenter("popup", fPopUp);
	}

	void ShowAlert()
	{
		// Asynchronous: the window keeps running and gets the answer.
		auto* alert = new BAlert("", "これは警告のテストです。書き込みを続けますか？", "キャンセル",
			"続ける", nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
		// The alert is a window with its own lock, which is needed to read its buttons and is
		// given back before Go. Their positions are printed first, so a script has them by the
		// time it reads "alert shown".
		if (alert->Lock()) {
			for (int32 i = 0; i < alert->CountButtons(); i++)
				SayCenter(
					(std::string("alert-button-") + std::to_string(i)).c_str(), alert->ButtonAt(i));
			alert->Unlock();
		}
		// The choice comes back to this window as kAlertDone, with the button's index in "which".
		alert->Go(new BInvoker(new BMessage(kAlertDone), this));
		Say("alert shown");
	}

	void ShowViews()
	{
		// One views window at a time. The messenger stops being valid once that window is gone,
		// which a plain pointer could not tell; the next request then makes a new one.
		if (fViews.IsValid()) {
			// Fails if the window went away since the check above; then nothing is shown until the
			// next request.
			if (fViews.LockTarget()) {
				BLooper* looper;
				// Target gives the looper that LockTarget has locked, so the Unlock below must
				// stay paired with it.
				fViews.Target(&looper);
				static_cast<BWindow*>(looper)->Activate();
				looper->Unlock();
			}
			return;
		}
		BWindow* views = make_views_demo_window(
			BRect(100, 60, 1059, 719), "kitdemo views", SampleViewsDemoContent(), Say);
		fViews = BMessenger(views);
		views->Show();
		Say("views shown");
	}

	BMenuBar* fBar;
	BMessenger fViews;
	BView* fPanel;
	BTextControl* fName;
	BButton* fWrite;
	BButton* fAlertButton;
	BCheckBox* fSage;
	BRadioButton* fRadios[3];
	BMenuField* fField;
	BPictureButton* fSwitch;
	PopUpArea* fPopUp;
};

class DemoApp : public BApplication {
public:
	DemoApp() : BApplication("application/x-vnd.Vavoz-kitdemo") {}
	// Called once the application is running. The window is not deleted by this class, as a
	// BWindow deletes itself when it quits.
	void ReadyToRun() override
	{
		fWindow = new DemoWindow;
		fWindow->Show();
	}
	void MessageReceived(BMessage* message) override { BApplication::MessageReceived(message); }

private:
	DemoWindow* fWindow = nullptr;
};

} // namespace

int main()
{
	DemoApp app;
	// Returns when the application quits, so "bye" marks an orderly end. The application object
	// has to exist before a window is made, which is why DemoApp waits for ReadyToRun.
	app.Run();
	Say("bye");
	return 0;
}
