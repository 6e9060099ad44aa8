// K2chTextView: the context menu, the clipboard and the anchor pop-ups.

#include "K2chTextView.h"

#include "K2chTipTextView.h"
#include "MSticker.h"
#include "messages.h"

#include <Clipboard.h>
#include <Message.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <Window.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr char kMenuName[] = "Zozo Poper";
// The menu opens a little left of and above the pointer.
constexpr float kMenuOffsetX = 5;
constexpr float kMenuOffsetY = 10;

// The text view a pop-up's response is laid out in: lines wrap at 2000.
const BRect kMeasureFrame(0, 0, 2006, 2006);
constexpr float kMeasureInset = 3;
constexpr float kLineExtra = 6;
const rgb_color kTipBackground = {255, 253, 251, 255};

BMenuItem* Item(
	const char* label, uint32 what, const char* text = nullptr, const char* field = nullptr)
{
	BMessage* message = new BMessage(what);
	if (text != nullptr)
		message->AddString(field, text);
	return new BMenuItem(label, message);
}

} // namespace

void K2chTextView::MouseDown(BPoint where)
{
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	int32 buttons = message != nullptr ? message->GetInt32("buttons", 0) : 0;
	if (buttons == B_SECONDARY_MOUSE_BUTTON) {
		// The menu may open after the button is up again: that release
		// still belongs to the menu's press.
		fMenuPress = true;
		ShowContextMenu(where);
		return;
	}
	fMenuPress = false;
	Base2chTextView::MouseDown(where);
}

void K2chTextView::MouseUp(BPoint where)
{
	if (fMenuPress) {
		fMenuPress = false;
		return;
	}
	Base2chTextView::MouseUp(where);
}

void K2chTextView::ShowContextMenu(BPoint where)
{
	BPopUpMenu menu(kMenuName, false, false);
	AddMenuItems(&menu, where);
	menu.SetTargetForItems(this);
	BPoint screen = ConvertToScreen(where) - BPoint(kMenuOffsetX, kMenuOffsetY);
	menu.Go(screen, true, false);
}

void K2chTextView::AddMenuItems(BPopUpMenu* menu, BPoint where)
{
	int32 start, finish;
	GetSelection(&start, &finish);
	if (start < finish) {
		std::string selected(Text() + start, size_t(finish - start));
		menu->AddItem(Item("Googleで検索。", kMSG_GOOGLE, selected.c_str(), kFIELD_SELECTED));
		menu->AddItem(Item("Copy", B_COPY));
		menu->AddSeparatorItem();
	}
	menu->AddItem(Item("最新100スレ表示。", kMENU_THREAD_GO_LAST100));
	menu->AddItem(Item("最初から100スレ表示。", kMENU_THREAD_GO_TOP100));
	if (fDispmode == DISP_PARTIAL_THREAD) {
		menu->AddItem(Item("前100スレ表示。", kMENU_THREAD_GO_PREV100));
		menu->AddItem(Item("次100スレ表示。", kMENU_THREAD_GO_NEXT100));
	}
	menu->AddItem(Item("全スレ表示。", kMENU_THREAD_SHOW_All));

	int32 responseStart, responseEnd;
	ThreadSelection(where, responseStart, responseEnd);
	if (responseStart < responseEnd) {
		std::string response(Text() + responseStart, size_t(responseEnd - responseStart));
		menu->AddItem(Item("Copy Thread", kMSG_COPY_THREAD, response.c_str(), kFIELD_TEXT));
	}
	if (action_info* action = ActionUnder(where))
		menu->AddItem(Item("Copy Link Location", kMSG_COPY_LOCATION, action->name, kFIELD_TEXT));
}

void K2chTextView::ThreadSelection(BPoint where, int32& start, int32& end) const
{
	start = end = 0;
	int32 offset = OffsetAt(where);
	int32 length = BTextView::TextLength();
	// The first [r(k-1), r(k)) that holds the offset; past the last start,
	// the last response runs to the end of the text.
	auto next = std::upper_bound(fThread.begin(), fThread.end(), offset);
	if (next != fThread.begin() && next != fThread.end()) {
		start = *(next - 1);
		end = *next;
		return;
	}
	if (offset < length) {
		start = fThread.size() >= 2 ? fThread.back() : 0;
		end = length;
	}
}

void K2chTextView::Clipboard_To(const char* data)
{
	if (data == nullptr || be_clipboard == nullptr || !be_clipboard->Lock())
		return;
	be_clipboard->Clear();
	be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, data, ssize_t(std::strlen(data)));
	be_clipboard->Commit();
	be_clipboard->Unlock();
}

// #pragma mark - pop-ups

void K2chTextView::Clone(int32 threadNo)
{
	if (threadNo < 1 || threadNo > fDat.CountItems())
		return;
	CloseSticker();

	BRect textRect = kMeasureFrame;
	textRect.InsetBy(kMeasureInset, kMeasureInset);
	K2chTipTextView* view =
		new K2chTipTextView(kMeasureFrame, "", textRect, ResizingMode(), Flags());
	InsertThread(threadNo - 1, view);

	// Every line up to the empty one after the closing line break.
	float width = 0;
	float height = 0;
	int32 lastLine = view->LineAt(view->TextLength());
	for (int32 line = 0; line < lastLine; line++) {
		height += view->LineHeight(line);
		float lineWidth = view->LineWidth(line);
		if (lineWidth > width)
			width = lineWidth + kLineExtra;
	}
	// A response the layout skips shows only the frame and the shadow.
	view->ResizeTo(std::max(width - 1, 0.0f), std::max(height - 1, 0.0f));
	view->SetViewColor(kTipBackground);

	fTipStiker =
		new MSticker(BRect(0, 0, std::max(width - 1, 0.0f), std::max(height - 1, 0.0f)), view);
	fTipMessenger = BMessenger(fTipStiker);
	fTipStiker->ShowSticker(ConvertToScreen(fStatic_where));
}

void K2chTextView::CloseSticker()
{
	if (fTipStiker == nullptr)
		return;
	// Never its lock: its thread may be waiting for ours.
	fTipMessenger.SendMessage(B_QUIT_REQUESTED);
	fTipStiker = nullptr;
	fTipMessenger = BMessenger();
}
