// The framework's quicksort over 1-based positions.
#pragma once

#include "core/XTypes.h"

typedef int16 (*XSortCompare)(int32 i, int32 j);
typedef void (*XSortSwap)(int32 i, int32 j);

// Sorts positions 1..n through the callbacks: compare(i, j) < 0 when the item at i sorts
// before the item at j. Not stable; recursion only into the smaller part.
void QuickSort(int32 n, XSortCompare compare, XSortSwap swap);

// An object that sorts its own items through Compare and Swap.
class XSorter {
public:
    virtual ~XSorter() = default;
    virtual void Swap(int32 i, int32 j) = 0;
    // Negative when the item at i sorts before the item at j, positive when after.
    virtual int16 Compare(int32 i, int32 j) = 0;
    // Called once before each sort's first comparison (for state that holds for a whole sort).
    virtual void WillSort() {}

    // Sorts positions first .. end - 1.
    void Sort(int32 first, int32 end);
    // Sort(1, n + 1).
    void SortAll(int32 n);
};
