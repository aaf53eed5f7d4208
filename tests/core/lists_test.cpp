// Object lists, item lists, linked lists, string lists and the quicksort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/XItemList.h"
#include "core/XLinkedList.h"
#include "core/XObjectList.h"
#include "core/XSorter.h"
#include "core/XStringList.h"
#include "core/XTypedList.h"

namespace {

// Tests the object, linked, typed and string lists and the quicksort through their public calls.
// Small integers cast to pointers serve as items in most list tests; they are compared but never
// dereferenced, and the Items helpers turn a whole list back into integers so its contents compare
// in one step. The quicksort is driven in two ways: through callbacks that work on the shared
// gValues and count themselves in gCalls, and through a sorter subclass that holds its own vector.
// Tests that use these globals set them first, so they do not depend on each other's order.
void* P(uintptr_t v) {
    return reinterpret_cast<void*>(v);
}

// Runs to CountItems() rather than to the first null, because null is a valid item here and
// NextItem() also returns it at the end.
std::vector<uintptr_t> Items(const XObjectList& l) {
    std::vector<uintptr_t> out;
    int32 cursor = 0;
    for (int32 i = 0; i < l.CountItems(); ++i) out.push_back(reinterpret_cast<uintptr_t>(l.NextItem(cursor)));
    return out;
}

// A null node ends the walk, which also shows that the last node's next pointer is kept null.
std::vector<uintptr_t> Items(const XLinkedList& l) {
    std::vector<uintptr_t> out;
    for (XLinkedList::Node* n = l.Head(); n; n = n->next) out.push_back(reinterpret_cast<uintptr_t>(n->item));
    return out;
}

}  // namespace

TEST(ObjectListTest, AddRemoveAndIterate) {
    XObjectList l;
    EXPECT_EQ(l.AddItem(P(1), true), kXOk);
    EXPECT_EQ(l.AddItem(P(1), true), kXErrFailed);
    EXPECT_EQ(l.AddItem(P(2)), kXOk);
    EXPECT_EQ(l.AddItem(P(1)), kXOk);  // duplicates allowed without unique
    EXPECT_EQ(l.AddItem(nullptr, true), kXOk);
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{1, 2, 1, 0}));

    // The last occurrence goes.
    EXPECT_EQ(l.RemoveItem(P(1)), kXOk);
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{1, 2, 0}));
    EXPECT_EQ(l.RemoveItem(P(7)), kXErrFailed);

    EXPECT_EQ(l.AddItemAt(0, P(5)), kXOk);
    // Index 6 lies past the end of the four items 5, 1, 2, 0, so slots 4 and 5 are filled with
    // null and the count becomes 7.
    EXPECT_EQ(l.AddItemAt(6, P(6)), kXOk);
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{5, 1, 2, 0, 0, 0, 6}));
    EXPECT_EQ(l.ReplaceItem(3, P(3)), kXOk);
    // Replacing past the end also grows the list: with seven items, slot 7 becomes null and 8
    // lands in slot 8.
    EXPECT_EQ(l.ReplaceItem(8, P(8)), kXOk);
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{5, 1, 2, 3, 0, 0, 6, 0, 8}));
    // Takes out slots 4 to 6, which hold 0, 0 and 6; the later 0 and 8 move down.
    EXPECT_EQ(l.RemoveItems(4, 3), kXOk);
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{5, 1, 2, 3, 0, 8}));
    EXPECT_EQ(l.LastItem(), P(8));
    EXPECT_EQ(l.ItemAt(3), P(3));
    // Null is the answer for an index out of range as well as for an empty slot, so it cannot tell
    // the two apart.
    EXPECT_EQ(l.ItemAt(6), nullptr);
    EXPECT_EQ(l.ItemAt(-1), nullptr);
    EXPECT_EQ(l.IndexOf(P(2)), 2);
    EXPECT_TRUE(l.HasItem(P(5)));

    l.MakeEmpty();
    EXPECT_EQ(l.CountItems(), 0);
    EXPECT_EQ(l.LastItem(), nullptr);
    int32 cursor = 0;
    EXPECT_EQ(l.NextItem(cursor), nullptr);
}

// The lock is taken through a base reference and must reach the derived list's buffer; the unlock
// through the derived type must release that same lock.
TEST(ObjectListTest, LockForwardsToTheBuffer) {
    XItemList l;
    XObjectList& base = l;
    base.Lock();
    EXPECT_TRUE(l.IsLocked());
    EXPECT_TRUE(l.Buffer()->IsLocked());
    l.Unlock();
    EXPECT_FALSE(base.IsLocked());
}

TEST(ObjectListTest, LargeListsKeepOrderThroughRemovals) {
    XObjectList l;
    std::vector<uintptr_t> model;
    for (uintptr_t v = 1; v <= 500; ++v) {
        EXPECT_EQ(kXOk, l.AddItem(P(v)));
        model.push_back(v);
    }
    // Removes 2, 5, 8 and so on to 500, 167 of the 500 items. The values are distinct, so the list
    // and the model drop the same element.
    for (uintptr_t v = 2; v <= 500; v += 3) {
        ASSERT_EQ(l.RemoveItem(P(v)), kXOk);
        model.erase(std::find(model.begin(), model.end(), v));
    }
    EXPECT_EQ(Items(l), model);
}

TEST(LinkedListTest, AddRemoveKeepHeadAndTail) {
    XLinkedList l;
    EXPECT_EQ(l.AddItem(nullptr), kXErrFailed);
    EXPECT_EQ(l.AddFirst(nullptr), kXErrFailed);
    EXPECT_EQ(l.RemoveItem(P(1)), kXErrFailed);
    // On an empty list the new first node must become the tail as well, or the AddItem() below
    // would have no node to append to.
    EXPECT_EQ(l.AddFirst(P(2)), kXOk);
    EXPECT_EQ(l.Tail()->item, P(2));
    EXPECT_EQ(l.AddItem(P(3)), kXOk);
    EXPECT_EQ(l.AddFirst(P(1)), kXOk);
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{1, 2, 3}));
    EXPECT_EQ(l.CountItems(), 3);

    // Removing the tail makes the node before it the tail.
    EXPECT_EQ(l.RemoveItem(P(3)), kXOk);
    // Appending right after the tail was removed proves that the tail moved back to 2; a stale
    // tail would lose the 4.
    EXPECT_EQ(l.AddItem(P(4)), kXOk);
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{1, 2, 4}));
    EXPECT_EQ(l.RemoveItem(P(1)), kXOk);  // the head
    EXPECT_EQ(l.RemoveItem(P(9)), kXErrFailed);
    EXPECT_EQ(l.RemoveItem(nullptr), kXErrFailed);
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{2, 4}));
    EXPECT_EQ(l.ItemAt(1), P(4));
    EXPECT_EQ(l.ItemAt(2), nullptr);
    EXPECT_TRUE(l.HasItem(P(2)));
    EXPECT_FALSE(l.HasItem(nullptr));

    EXPECT_EQ(l.RemoveItem(P(2)), kXOk);
    EXPECT_EQ(l.RemoveItem(P(4)), kXOk);
    EXPECT_EQ(l.Head(), nullptr);
    EXPECT_EQ(l.Tail(), nullptr);
    // An emptied list must take items again, which fails if either end still refers to a removed
    // node.
    EXPECT_EQ(l.AddItem(P(5)), kXOk);
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{5}));
}

TEST(LinkedListTest, RemovesTheFirstOfDuplicatesAndCopies) {
    XLinkedList l;
    for (uintptr_t v : {1, 2, 1, 3}) EXPECT_EQ(kXOk, l.AddItem(P(v)));
    // The first of equal items goes, unlike XObjectList, which removes the last: 1, 2, 1, 3
    // becomes 2, 1, 3.
    EXPECT_EQ(l.RemoveItem(P(1)), kXOk);
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{2, 1, 3}));

    XLinkedList copy;
    EXPECT_EQ(kXOk, copy.AddItem(P(9)));
    // Copying replaces what the target held, so the 9 is gone afterwards.
    EXPECT_EQ(copy.CopyFrom(&l), kXOk);
    EXPECT_EQ(Items(copy), (std::vector<uintptr_t>{2, 1, 3}));
    EXPECT_EQ(copy.CopyFrom(nullptr), kXErrFailed);
    copy.MakeEmpty();
    EXPECT_EQ(copy.CountItems(), 0);
    EXPECT_EQ(copy.Head(), nullptr);
}

TEST(LinkedListTest, TypedListAnswersItsType) {
    struct Thing {
        int value;
    };
    // The list holds pointers to these locals; they are declared before it and so outlive it.
    Thing a{1}, b{2};
    XTypedList<Thing> l;
    EXPECT_EQ(kXOk, l.AddItem(&a));
    EXPECT_EQ(kXOk, l.AddItem(&b));
    EXPECT_EQ(l.ItemAt(1)->value, 2);
    int sum = 0;
    l.ForEach([&](Thing* t) { sum += t->value; });
    EXPECT_EQ(sum, 3);
    EXPECT_EQ(l.RemoveItem(&a), kXOk);
    EXPECT_FALSE(l.HasItem(&a));
}

TEST(StringListTest, OwnsItsStrings) {
    XStringList l;
    XString* first = l.AddString("one");
    ASSERT_NE(first, nullptr);
    // A null text still adds an entry, which reads back as an empty string.
    l.AddString(nullptr);
    l.AddString("three");
    EXPECT_EQ(l.CountItems(), 3);
    EXPECT_STREQ(l.StringAt(0), "one");
    EXPECT_STREQ(l.StringAt(1), "");
    EXPECT_STREQ(l.StringAt(3), "");
    EXPECT_STREQ(l.StringAt(-1), "");
    l.SetStringAt(1, "two");
    // Setting a string past the end does nothing and does not grow the list, so the count stays at
    // 3.
    l.SetStringAt(7, "none");
    EXPECT_STREQ(l.StringAt(1), "two");
    EXPECT_EQ(l.CountItems(), 3);
    // The string is freed by hand, and its slot is then set to null so that the list no longer
    // holds the dead pointer when MakeEmpty() runs.
    delete l.StringObjectAt(1);
    EXPECT_EQ(kXOk, l.ReplaceItem(1, nullptr));  // an empty slot
    EXPECT_STREQ(l.StringAt(1), "");
    l.MakeEmpty();
    EXPECT_EQ(l.CountItems(), 0);
    l.AddString("again");
    EXPECT_STREQ(l.StringAt(0), "again");
}

namespace {

std::vector<int> gValues;  // 1-based through the callbacks
int gCalls = 0;

// Positions start at 1, so i reads element i - 1. The result is -1, 0 or 1: for 5 against 3 the
// first test fails and the second yields 1.
int16 CompareValues(int32 i, int32 j) {
    ++gCalls;
    return int16(gValues[size_t(i - 1)] < gValues[size_t(j - 1)] ? -1
                                                                 : gValues[size_t(i - 1)] > gValues[size_t(j - 1)]);
}

void SwapValues(int32 i, int32 j) {
    ++gCalls;
    std::swap(gValues[size_t(i - 1)], gValues[size_t(j - 1)]);
}

class VectorSorter : public XSorter {
public:
    std::vector<int> v;  // position p is v[p]; v[0] unused
    void Swap(int32 i, int32 j) override { std::swap(v[size_t(i)], v[size_t(j)]); }
    // The difference of the two tests gives the sign without subtracting the values, which could
    // overflow: 9 against 7 is 1 - 0 = 1.
    int16 Compare(int32 i, int32 j) override {
        return int16((v[size_t(i)] > v[size_t(j)]) - (v[size_t(i)] < v[size_t(j)]));
    }
};

}  // namespace

TEST(QuickSortTest, EmptyAndSingleCallNothing) {
    gValues = {5};
    gCalls = 0;
    QuickSort(0, CompareValues, SwapValues);
    QuickSort(1, CompareValues, SwapValues);
    EXPECT_EQ(gCalls, 0);
}

TEST(QuickSortTest, SortsLikeStdSort) {
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    struct Shape {
        const char* name;
        int n;
        int range;
    };
    const Shape shapes[] = {{"two", 2, 10},          {"small", 9, 100},     {"random", 1000, 1000000},
                            {"duplicates", 1000, 3}, {"all equal", 500, 1}, {"wide", 5000, 50}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        gValues.resize(size_t(s.n));
        for (int& v : gValues) v = int(rng() % unsigned(s.range));
        std::vector<int> expected = gValues;
        std::sort(expected.begin(), expected.end());
        QuickSort(s.n, CompareValues, SwapValues);
        EXPECT_EQ(gValues, expected);
    }
    // Already sorted and reversed input sort in n log n steps, not n squared (a list of
    // 10,000 rows sorted again by a title click must not freeze).
    const int n = 10000;
    gValues.resize(size_t(n));
    for (int i = 0; i < n; ++i) gValues[size_t(i)] = n - i;
    gCalls = 0;
    QuickSort(n, CompareValues, SwapValues);
    EXPECT_TRUE(std::is_sorted(gValues.begin(), gValues.end()));
    // The bound is 400,000 compares and swaps together. n log2 n is about 133,000 for 10,000
    // items, while a quadratic sort would need tens of millions.
    EXPECT_LT(gCalls, 40 * n);
    gCalls = 0;
    // Runs on the output of the first sort, which makes this the already sorted case.
    QuickSort(n, CompareValues, SwapValues);
    EXPECT_TRUE(std::is_sorted(gValues.begin(), gValues.end()));
    EXPECT_LT(gCalls, 40 * n);
}

TEST(QuickSortTest, SorterSortsARangeOnly) {
    VectorSorter s;
    s.v = {0, 9, 8, 7, 6, 5, 4, 3};
    // The end is exclusive: positions 3 to 6 hold 7, 6, 5, 4 and become 4, 5, 6, 7, while the 3 at
    // position 7 stays.
    s.Sort(3, 7);  // positions 3..6
    EXPECT_EQ(s.v, (std::vector<int>{0, 9, 8, 4, 5, 6, 7, 3}));
    s.SortAll(7);
    EXPECT_EQ(s.v, (std::vector<int>{0, 3, 4, 5, 6, 7, 8, 9}));
}
