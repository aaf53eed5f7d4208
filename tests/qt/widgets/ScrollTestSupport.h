// Test support for the scroll bars and the scroll pane: the control tests' fake looper
// clock, moved by hand with the widget application dispatching what fell due, and the
// names of the vertical bar's skin pictures.
#pragma once

#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"

namespace th::test {

// The looper's pulses run on a fake clock for the life of the guard; To() sets the time
// and runs the given number of dispatch rounds of the widget application.
struct ScrollClock : FakeClock {
    explicit ScrollClock(int rounds = 4) : fRounds(rounds) {}
    void To(uint32 t) {
        Set(t);
        DispatchRounds(WidgetApp(), fRounds);
    }

private:
    int fRounds;
};

// The eight pictures of the vertical bar's picture look: the arrows at the end and the
// start, each plain and lit, the track tile, and the nub's top, bottom and middle tile.
inline const char* const kVerticalBarPictures[8] = {"Widgets\\scrollBars\\vertScroll\\vertScrollBtmArrow.png",
                                                    "Widgets\\scrollBars\\vertScroll\\vertScrollBtmArrowLit.png",
                                                    "Widgets\\scrollBars\\vertScroll\\vertScrollTopArrow.png",
                                                    "Widgets\\scrollBars\\vertScroll\\vertScrollTopArrowLit.png",
                                                    "Widgets\\scrollBars\\vertScroll\\vertScrollMidTile.png",
                                                    "Widgets\\scrollBars\\vertScroll\\verScrollNubTop.png",
                                                    "Widgets\\scrollBars\\vertScroll\\verScrollNubBtm.png",
                                                    "Widgets\\scrollBars\\vertScroll\\verScrollNubMidTiler.png"};

}  // namespace th::test
