#pragma once
// StatusBarView: the strip along the bottom of the main window. From left
// to right: the on-line/off-line switch, the write button and one line of
// status text. It keeps the switch, the "オフライン" menu mark and the
// "OffLine" setting together.
//
// Lives on the main window's thread; status texts from other threads reach
// it as messages through the window.

#include <String.h>
#include <View.h>

class BPicture;
class BPictureButton;

class StatusBarView : public BView {
public:
	// frame: the lowest 14 pixels of the window, leaving its resize corner.
	explicit StatusBarView(BRect frame);
	~StatusBarView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MessageReceived(BMessage* message) override;

	// Flips "OffLine" and sets the menu mark to match; setButton also sets
	// the switch (a click on the switch has already changed it).
	void DoOnOff(bool setButton);
	// Brings the menu mark and the switch in line with "OffLine" after
	// something else changed the setting.
	void SyncOnOff();

	// A picture of a B_CMAP8 bitmap of view's bounds filled from data.
	// view must be attached to a window.
	static BPicture* MakePicture(BView* view, const unsigned char* data, size_t size);

	const char* Text() const { return fText.String(); }
	BPictureButton* OnOffButton() const { return fOnOffButton; }
	BPictureButton* WriteButton() const { return fWriteButton; }

	// Where the status text starts: right of both buttons.
	static constexpr float kTextLeft = 57;

private:
	void ShowStatusText(BMessage* message);
	void SetOffLineMark(bool offline);

	BString fText;
	BPictureButton* fOnOffButton = nullptr;
	BPictureButton* fWriteButton = nullptr;
};
