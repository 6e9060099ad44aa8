#pragma once
// The fixture of the link, context menu and pop-up tests: a thread written
// straight into a cache file (no network), pointer input through the
// headless host at text offsets, and the virtual pulse clock.

#include "ThreadPaneTestSupport.h"

#include "K2chTextView.h"
#include "K2chTipTextView.h"
#include "MSticker.h"
#include "messages.h"

#include <File.h>
#include <HeadlessHost.h>
#include <Messenger.h>
#include <UTF8.h>

#include <fstream>
#include <string>
#include <vector>

class LinkTest : public ThreadPaneTest {
public:
	// One dat line of UTF-8 fields, as a board writes it.
	static std::string Line(
		const std::string& name, const std::string& mail, const std::string& body)
	{
		return name + "<>" + mail + "<>2006/06/01(木) 12:00:00 ID:abc<>" + body + "<>\n";
	}

protected:
	static constexpr bigtime_t kPulse = 500000;

	void SetUp() override
	{
		ThreadPaneTest::SetUp();
		HeadlessHost::ClearLaunched();
	}

	void TearDown() override
	{
		HeadlessHost::PointerLeft(fWindow);
		HeadlessHost::WaitIdle();
		ThreadPaneTest::TearDown();
	}

	// Shows a thread made of these dat lines (UTF-8, stored as Shift_JIS).
	void LoadLines(const std::vector<std::string>& lines)
	{
		size_t ends = fWindow->Received(kMSG_THREAD_END).size();
		StartLoading(lines);
		ASSERT_TRUE(fWindow->WaitFor(kMSG_THREAD_END, ends + 1));
		ASSERT_TRUE(HeadlessHost::WaitIdle());
	}

	// The same without waiting: the loader is rendering on return.
	void StartLoading(const std::vector<std::string>& lines)
	{
		std::string utf8;
		for (const std::string& line : lines)
			utf8 += line;
		std::string sjis(utf8.size() * 2 + 16, '\0');
		int32 sourceLength = int32(utf8.size());
		int32 sjisLength = int32(sjis.size());
		int32 state = 0;
		ASSERT_EQ(convert_from_utf8(B_SJIS_CONVERSION, utf8.data(), &sourceLength, sjis.data(),
					  &sjisLength, &state),
			B_OK);
		sjis.resize(size_t(sjisLength));
		std::string path = fHome.Root() + "/thread.dat";
		{
			std::ofstream out(path, std::ios::binary | std::ios::trunc);
			out << sjis;
			ASSERT_TRUE(out.good()) << path;
		}
		WithLock([&] { fWindow->Text()->LoadFile(new BFile(path.c_str(), B_READ_WRITE), false); });
	}

	K2chTextView* View() const { return fWindow->Text(); }

	// The byte offset of the n-th (0-based) occurrence of text in the view.
	int32 OffsetOf(const std::string& text, int n = 0)
	{
		std::string all = ViewText();
		size_t at = all.find(text);
		while (at != std::string::npos && n-- > 0)
			at = all.find(text, at + 1);
		return at == std::string::npos ? -1 : int32(at);
	}

	// A point over the first character at offset (view coordinates).
	BPoint PointOver(int32 offset, float dx = 1)
	{
		BPoint point;
		WithLock([&] {
			float height = 0;
			point = View()->PointAt(offset, &height);
			point.x += dx;
			point.y += height / 2;
		});
		return point;
	}

	void Pulses(int count)
	{
		for (int k = 0; k < count; k++) {
			HeadlessHost::AdvanceClock(kPulse);
			ASSERT_TRUE(HeadlessHost::WaitIdle());
		}
	}

	void MoveTo(BPoint where)
	{
		HeadlessHost::MouseMove(View(), where);
		ASSERT_TRUE(HeadlessHost::WaitIdle());
	}

	// The current pop-up window and a messenger to it (invalid when none).
	MSticker* Sticker()
	{
		MSticker* sticker = nullptr;
		WithLock([&] { sticker = View()->TipSticker(); });
		return sticker;
	}

	// The text of the current pop-up, "" when there is none.
	std::string TipText()
	{
		MSticker* sticker = Sticker();
		if (sticker == nullptr || !sticker->Lock())
			return "";
		std::string text = sticker->TextView()->Text();
		sticker->Unlock();
		return text;
	}

	// Every shown or hidden pop-up window that still exists.
	static int CountStickers()
	{
		int count = 0;
		for (const auto& window : HeadlessHost::Windows())
			if (std::string(window->Title()) == "TipWindow")
				count++;
		return count;
	}
};
