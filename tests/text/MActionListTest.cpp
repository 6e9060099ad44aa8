#include "MActionList.h"

#include <gtest/gtest.h>

#include <climits>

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

}	// namespace
