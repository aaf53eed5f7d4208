// The application object on Qt 6: an XApplication that owns the QApplication, runs one
// non-blocking dispatch round of the main looper from a 0 ms idle timer and after each pass
// of Qt's event loop over its own events, translates texts with the context "MainMenu" and
// ends Qt's event loop when it quits.
//
// A program derives its application class from XQtApplication, constructs it in main, calls
// Run(), then Exec() (Qt's event loop until Quit), then ExitInstance(), and returns.
#pragma once

#include <memory>

#include "core/XApplication.h"

class QApplication;
class QTimer;
class QObject;

class XQtApplication : public XApplication {
public:
    // Creates the QApplication unless one exists, then sets LC_NUMERIC to "C" so that numbers
    // read and write as "0.5000" whatever the user's locale.
    XQtApplication(int& argc, char** argv, const char* name);
    ~XQtApplication() override;

    bool HasGui() override { return true; }
    // 10000005 hides every top-level widget, then asks QuitRequested and calls Quit.
    void MessageReceived(XMessage* message) override;
    // The core's quit (preferences, log line, quitting flag, pause), then Qt's loop ends.
    void Quit() override;
    // The short text of the value or the parameter's name, through Qt's translation.
    void Translate(XString& out, XParam* param, float value) override;
    // The 0 ms idle timer and the round after every pass of the event loop.
    void StartIdleTimer() override;

    // Qt's event loop; answers its exit code, or 1 at once when the start failed.
    int Exec();
    // The number of idle ticks so far (for diagnostics).
    uint64 IdleTicks() const { return fIdleTicks; }

private:
    std::unique_ptr<QApplication> fOwnedQt;
    std::unique_ptr<QObject> fGlue;  // owns the idle timer and the event-loop hook
    QTimer* fIdleTimer = nullptr;
    uint64 fIdleTicks = 0;
};

// Translation of text in the context "MainMenu" (the text itself without a translator).
XString TranslateMainMenu(const char* text);
