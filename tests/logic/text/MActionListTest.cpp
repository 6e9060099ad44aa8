#include "MActionList.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

namespace {

TEST(MActionList, FindsRangesWithBothEndsIncluded)
{
	MActionList list;
	EXPECT_EQ(list.ItemTo(0), nullptr);
	ASSERT_TRUE(list.AddAction(new action_info(10, 3, "../5", 4)));
	for (int32 offset = 10; offset <= 13; offset++)
		EXPECT_EQ(list.ItemTo(offset), list.ItemAt(0)) << offset;
	EXPECT_EQ(list.ItemTo(9), nullptr);
	EXPECT_EQ(list.ItemTo(14), nullptr);
}

TEST(MActionList, TriesTheLastHitFirst)
{
	MActionList list;
	list.AddAction(new action_info(10, 3, "first", 5));
	list.AddAction(new action_info(13, 2, "second", 6));
	list.AddAction(new action_info(40, 5, "third", 5));
	action_info* first = list.ItemAt(0);
	action_info* second = list.ItemAt(1);

	// 13 ends the first range and starts the second: in order, the first wins...
	EXPECT_EQ(list.ItemTo(13), first);
	EXPECT_EQ(list.ItemTo(15), second);
	// ...but once the second was hit, it answers for 13 as well.
	EXPECT_EQ(list.ItemTo(13), second);
	EXPECT_EQ(list.Current(), second);

	// A miss answers null and leaves the last range examined current.
	EXPECT_EQ(list.ItemTo(30), nullptr);
	EXPECT_EQ(list.Current(), list.ItemAt(2));
}

TEST(MActionList, ClearForgetsRangesAndTheLastHit)
{
	MActionList list;
	list.AddAction(new action_info(0, 4, "sage", 4));
	ASSERT_NE(list.ItemTo(2), nullptr);
	list.Clear();
	EXPECT_EQ(list.CountItems(), 0);
	EXPECT_EQ(list.Current(), nullptr);
	EXPECT_EQ(list.ItemTo(2), nullptr);

	list.AddAction(new action_info(5, 1, "../1", 4));
	EXPECT_EQ(list.ItemTo(6), list.ItemAt(0));
	EXPECT_FALSE(list.AddAction(nullptr));
	EXPECT_EQ(list.CountItems(), 1);
}

TEST(MActionList, RangeKeepsItsOwnZeroTerminatedName)
{
	char source[] = "http://a.b/ trailing";
	action_info info(0, 11, source, 11);
	source[0] = 'X';
	EXPECT_STREQ(info.name, "http://a.b/");
	EXPECT_EQ(info.size, 11);

	action_info empty(0, 0, nullptr, 5);
	EXPECT_STREQ(empty.name, "");
	EXPECT_EQ(empty.size, 0);

	// A length reaching past INT32_MAX neither wraps nor misses.
	action_info wide(10, INT32_MAX, "x", 1);
	EXPECT_TRUE(wide.Covers(INT32_MAX));
	EXPECT_FALSE(wide.Covers(9));
}

} // namespace

TEST(MActionList, ManyRangesAnswerAsAScanInOrderWouldAlsoOutOfOrder)
{
	// Ranges every 10 bytes, some touching their neighbour; then the same
	// ranges recorded out of order. Every offset answers the first range in
	// order that covers it.
	for (bool shuffled : {false, true}) {
		MActionList list;
		std::vector<std::pair<int32, int32>> ranges;
		for (int32 k = 0; k < 500; k++)
			ranges.emplace_back(k * 10, k % 3 == 0 ? 10 : 4);
		if (shuffled)
			std::swap(ranges[10], ranges[400]);
		for (const auto& [offset, length] : ranges)
			list.AddAction(new action_info(offset, length, "x", 1));
		for (int32 offset = -1; offset < 5010; offset += 7) {
			action_info* expected = nullptr;
			for (int32 k = 0; k < list.CountItems() && expected == nullptr; k++)
				if (list.ItemAt(k)->Covers(offset))
					expected = list.ItemAt(k);
			// The last hit is tried first: make it the first range, which
			// comes first in order anyway.
			list.ItemTo(0);
			EXPECT_EQ(list.ItemTo(offset), expected) << offset << (shuffled ? " shuffled" : "");
		}
	}
}
