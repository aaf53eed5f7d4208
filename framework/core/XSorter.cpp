#include "core/XSorter.h"

namespace {

// Sorts positions [start, end): the pivot is the median of the first, middle and last
// items, moved to start, so sorted and reversed input split evenly; the smaller part is
// sorted recursively and the loop goes on with the larger, so the depth stays
// logarithmic.
template <class Compare, class Swap>
void SortRange(int32 start, int32 end, Compare& compare, Swap& swap) {
    while (end - start > 1) {
        if (end - start > 2) {
            const int32 mid = start + (end - start) / 2;
            const int32 last = end - 1;
            if (compare(mid, start) < 0) swap(mid, start);
            if (compare(last, start) < 0) swap(last, start);
            if (compare(last, mid) < 0) swap(last, mid);
            swap(start, mid);
        }
        int32 i = start + 1;
        int32 j = end - 1;
        for (;;) {
            while (i < end && compare(i, start) < 0) ++i;
            while (j > start && compare(j, start) > 0) --j;
            if (i < j) {
                swap(i, j);
                ++i;
                --j;
            } else {
                break;
            }
        }
        if (j != start) swap(start, j);
        if (j - start < end - (j + 1)) {
            SortRange(start, j, compare, swap);
            start = j + 1;
        } else {
            SortRange(j + 1, end, compare, swap);
            end = j;
        }
    }
}

}  // namespace

void QuickSort(int32 n, XSortCompare compare, XSortSwap swap) {
    if (n < 2 || !compare || !swap) return;
    auto c = [compare](int32 i, int32 j) { return compare(i, j); };
    auto s = [swap](int32 i, int32 j) { swap(i, j); };
    SortRange(1, n + 1, c, s);
}

void XSorter::Sort(int32 first, int32 end) {
    WillSort();
    auto c = [this](int32 i, int32 j) { return Compare(i, j); };
    auto s = [this](int32 i, int32 j) { Swap(i, j); };
    SortRange(first, end, c, s);
}

void XSorter::SortAll(int32 n) {
    Sort(1, n + 1);
}
