// The window manager's atoms on the test display. A bare display server (Xvfb without a
// window manager) knows them only once some client names them, and JUCE sets a window's
// protocols only through atoms that already exist. Held for a whole test program: a server
// that loses its last client forgets every atom.
#pragma once

namespace th::test {

class DisplayAtoms {
public:
    // Opens a connection to DISPLAY and names the atoms; false when there is no display.
    bool Open();
    ~DisplayAtoms();

private:
    void* display_ = nullptr;
};

}  // namespace th::test
