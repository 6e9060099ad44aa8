/*
 * Exercises BList as an ordered array of untyped pointers: adding, looking up and removing by item
 * or index, then sorting, moving, swapping and joining. The items are addresses of the file's own
 * ints, so the list is compared by identity and owns nothing here.
 */
#include <List.h>

#include <gtest/gtest.h>

namespace {

int a, b, c, d;

int CompareInts(const void* left, const void* right)
{
	// The sort passes the address of each slot, and the slot holds a pointer to the int, hence two
	// dereferences.
	int l = **static_cast<int* const*>(left);
	int r = **static_cast<int* const*>(right);
	// Gives -1, 0 or 1; a plain subtraction could overflow.
	return (l > r) - (l < r);
}

} // namespace

TEST(ListTest, KeepsOrderAndChecksIndexes)
{
	BList list;
	EXPECT_TRUE(list.AddItem(&a));
	EXPECT_TRUE(list.AddItem(&c));
	EXPECT_TRUE(list.AddItem(&b, 1));
	EXPECT_FALSE(list.AddItem(&d, 5));
	ASSERT_EQ(list.CountItems(), 3);
	EXPECT_EQ(list.ItemAt(0), &a);
	EXPECT_EQ(list.ItemAt(1), &b);
	EXPECT_EQ(list.ItemAt(2), &c);
	EXPECT_EQ(list.ItemAt(3), nullptr);
	EXPECT_EQ(list.ItemAt(-1), nullptr);
	EXPECT_EQ(list.IndexOf(&c), 2);
	EXPECT_EQ(list.IndexOf(&d), -1);
	EXPECT_EQ(list.FirstItem(), &a);
	EXPECT_EQ(list.LastItem(), &c);

	EXPECT_TRUE(list.RemoveItem(&b));
	EXPECT_FALSE(list.RemoveItem(&b));
	// The int32 cast selects removal by index, which returns the item instead of a bool.
	EXPECT_EQ(list.RemoveItem(int32(0)), &a);
	EXPECT_EQ(list.RemoveItem(int32(7)), nullptr);
	EXPECT_EQ(list.CountItems(), 1);

	BList copy(list);
	list.MakeEmpty();
	EXPECT_TRUE(list.IsEmpty());
	EXPECT_EQ(copy.CountItems(), 1); // a copy does not share the array
}

TEST(ListTest, RearrangingAndSorting)
{
	int values[] = {3, 1, 2};
	BList list;
	for (int& v : values)
		list.AddItem(&v);
	list.SortItems(CompareInts);
	EXPECT_EQ(*static_cast<int*>(list.ItemAt(0)), 1);
	EXPECT_EQ(*static_cast<int*>(list.ItemAt(2)), 3);

	// 1,2,3 becomes 2,3,1, and the swap below makes it 3,2,1.
	EXPECT_TRUE(list.MoveItem(0, 2));
	EXPECT_EQ(*static_cast<int*>(list.ItemAt(2)), 1);
	EXPECT_TRUE(list.SwapItems(0, 1));
	EXPECT_EQ(*static_cast<int*>(list.ItemAt(0)), 3);
	EXPECT_FALSE(list.SwapItems(0, 3));
	EXPECT_TRUE(list.ReplaceItem(0, &a));
	EXPECT_EQ(list.ItemAt(0), &a);
	EXPECT_TRUE(list.RemoveItems(1, 100));
	EXPECT_EQ(list.CountItems(), 1);
	EXPECT_TRUE(list.AddList(&list));
	EXPECT_EQ(list.CountItems(), 2);
}
