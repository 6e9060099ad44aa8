/*
 * Checks that a board entry survives being written to a BMessage and rebuilt from it, with an
 * address and without one. A null address is not stored at all and comes back as null, not as an
 * empty string. The second test covers an item built from an empty message, the setters and
 * copying.
 */
#include "BoardData.h"

#include <Message.h>

#include <gtest/gtest.h>

namespace {

TEST(BoardDataTest, ArchiveRoundTrip)
{
	struct Case {
		const char* label;
		const char* uri;
		int32 type;
	};
	const Case cases[] = {
		{"ニュース", nullptr, BOARD_CATEGORY},
		{"ニュー速VIP", "h.example/news4vip/", BOARD_NORMAL},
		{"選択中", "h.example/prog/", BOARD_SELECTED},
	};
	for (const auto& [label, uri, type] : cases) {
		BoardData item(label, uri, type);
		BMessage archive;
		ASSERT_EQ(item.ArchiveData(&archive), B_OK);
		const char* stored = nullptr;
		EXPECT_EQ(archive.FindString("_uri", &stored) == B_OK, uri != nullptr);

		BoardData restored(&archive);
		EXPECT_STREQ(restored.Text(), label);
		if (uri == nullptr)
			EXPECT_EQ(restored.Uri(), nullptr);
		else
			EXPECT_STREQ(restored.Uri(), uri);
		EXPECT_EQ(restored.Type(), type);
	}
}

TEST(BoardDataTest, EmptyArchiveAndSetters)
{
	BMessage empty;
	BoardData item(&empty);
	EXPECT_EQ(item.Text(), nullptr);
	EXPECT_EQ(item.Uri(), nullptr);
	EXPECT_EQ(item.Type(), 0);

	char label[] = "板";
	item.SetLabel(label);
	label[0] = 'x'; // the item keeps its own copy
	EXPECT_STREQ(item.Text(), "板");
	item.SetUri("h/b/");
	item.SetUri(nullptr);
	EXPECT_EQ(item.Uri(), nullptr);
	item.SetType(BOARD_SELECTED);
	EXPECT_EQ(item.Type(), BOARD_SELECTED);

	BoardData copy(item);
	EXPECT_STREQ(copy.Text(), "板");
	// Different pointers show that the copy holds its own text.
	EXPECT_NE(copy.Text(), item.Text());
}

} // namespace
