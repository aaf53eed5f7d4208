// The shape of the thumb-edge tables that both editions' bitmap scroll bar tests run on a
// 20 x 200 bar over 0 .. 1000 with a small step of 1: for a value, the thumb's first and
// last pixels along the bar, and presses on them and one pixel outside them with what each
// press does.
#pragma once

#include <algorithm>
#include <vector>

namespace th::test {

enum class BarPress { kDrag, kPageBack, kPageOn, kStartArrow, kEndArrow };

struct ThumbEdges {
    struct Press {
        int along;
        BarPress part;
    };
    int value;
    int first, last;
    std::vector<Press> presses;

    // The bar's value right after the press: a page moves it by ten small steps.
    int ValueAfter(const Press& p) const {
        const int paged = p.part == BarPress::kPageBack ? value - 10 : p.part == BarPress::kPageOn ? value + 10 : value;
        return std::clamp(paged, 0, 1000);
    }
    static bool Pages(const Press& p) { return p.part == BarPress::kPageBack || p.part == BarPress::kPageOn; }
};

}  // namespace th::test
