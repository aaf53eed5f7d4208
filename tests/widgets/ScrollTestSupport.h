// Test support for the scroll bars and the scroll pane: the control tests' fake looper
// clock, moved by hand with the widget application dispatching what fell due.
#pragma once

#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"

namespace th::test {

// The looper's pulses run on a fake clock for the life of the guard; To() sets the time
// and runs the given number of dispatch rounds of the widget application.
struct ScrollClock : FakeClock {
    explicit ScrollClock(int rounds = 4) : fRounds(rounds) {}
    void To(uint32 t) {
        gFakeTick = t;
        DispatchRounds(WidgetApp(), fRounds);
    }

private:
    int fRounds;
};

}  // namespace th::test
