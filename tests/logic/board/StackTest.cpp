#include "Stack.h"

#include "BoardData.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(StackTest, GrowsAndPopsLastFirst)
{
	// More than two growth steps of 16.
	std::vector<std::unique_ptr<BoardData>> items;
	Stack stack;
	for (int i = 0; i < 40; i++) {
		items.push_back(std::make_unique<BoardData>("b", "h/b/", BOARD_NORMAL));
		ASSERT_EQ(stack.Push(items.back().get()), B_OK);
	}
	EXPECT_EQ(stack.CountItems(), 40);
	BoardData* item = nullptr;
	for (int i = 39; i >= 0; i--) {
		ASSERT_TRUE(stack.Pop(&item));
		EXPECT_EQ(item, items[size_t(i)].get());
	}
	EXPECT_FALSE(stack.Pop(&item));
	// Pushing again after emptying reuses the array.
	EXPECT_EQ(stack.Push(items[0].get()), B_OK);
	EXPECT_EQ(stack.CountItems(), 1);
}

} // namespace
