// Inkrail: the program's application object. A GUI application that shows the LCD texts of
// the ZR-5150 surface: it builds the surface window and its commands, keeps the "gui"
// parameters, starts the MIDI link, routes the LCD messages the link posts (and the entries
// of its LCD table) to the grid of their unit, repeats the surface's mode query every 10 s,
// looks for a surface that went away every 2 s and says once when the surface's port cannot
// be reached.
#pragma once

#include <memory>

#include "core/XCommand.h"
#include "core/XParamSet.h"
#include "core/XStringParam.h"
#include "qt/views/XGuiApp.h"

class InkrailWindow;
class QObject;
class XQSplashScreen;
class XStringParam;

// The pulse that repeats the surface's mode query.
constexpr int32 kInkrailModePulse = XFourCC("mode");
constexpr uint32 kInkrailModePeriodMs = 10000;
// While the surface is away: the one-shot pulse that looks for it again, re-armed until it is
// back, so that a surface that returns is picked up within this time (a look is one connect
// attempt), not only at the next mode query.
constexpr int32 kInkrailLookPulse = XFourCC("look");
constexpr uint32 kInkrailLookPeriodMs = 2000;
// The surface's port when nothing else is set.
constexpr int kInkrailPortNumber = 6;

// Moves the main window against one edge of the screens: 0 top, 1 bottom, 2 right, 3 left.
class SnapWindowCommand : public XCommand {
public:
    SnapWindowCommand(const char* label, int32 edge, InkrailWindow* window);

    void Execute(XMessage* message) override;
    const char* Label() override { return label_.CStr(); }
    bool CanExecute(XMessage*) override { return window_ != nullptr; }

    int32 Edge() const { return edge_; }

private:
    XString label_;
    int32 edge_;
    InkrailWindow* window_;
};

class Inkrail : public XGuiApp {
public:
    Inkrail(int& argc, char** argv);
    ~Inkrail() override;

    const char* ClassName() const { return "Inkrail"; }

    // ---- the application's steps ----
    bool InitInstance() override;
    void LoadColors() override { (void)LoadGlobalColors(); }  // a missing table keeps the built-in colours
    XResult SaveSystemPrefs() override;
    void AppFolder(XString& out) override;
    const char* VersionText() override;
    QWidget* MainWidget() override;

    // ---- the looper ----
    void HandlePulse(int32 code) override;
    void MessageReceived(XMessage* message) override;
    void Quit() override;

    // ---- own operations ----
    // The "gui" parameters "gui\LockWindow" and "gui\IsTransparent", registered once.
    void CreateGuiParams();
    void BuildMainWindows();
    void RegisterCommands();
    void InitMIDISystem();
    // Once per process; later calls do nothing.
    void StopMIDISystem();
    // "<system folder>\GlobalColors.dat" into the colour table, else four default colours;
    // the window's and LCDs' colours the table then lacks get built-in ones (logged).
    XResult LoadGlobalColors();
    // The toolkit's lastWindowClosed() ends here.
    void QuitSlot() { Quit(); }

    InkrailWindow* MainWindow() const { return mainWindow_; }
    XQSplashScreen* Splash() const { return splash_; }
    XParamSet& GuiParams() { return guiParams_; }
    // How often the port error box was shown (0 or 1).
    int32 PortBoxCount() const { return portBoxShown_ ? 1 : 0; }
    // Whether the surface went away and has not been picked up again.
    bool SurfaceLost() const { return surfaceLost_; }

    // The port error box's text for a port name ("[MIDI Port]" for an empty one).
    static XString PortErrorText(const char* port);

private:
    void ShowPortError(const char* port);
    static void HideAllWindows();
    void ForwardToGrid(XMessage* message);
    // The LCD table's wake-up: every entry waiting goes to its grid, oldest first.
    void ForwardPendingLcd();
    // The surface went away: its strips are emptied and the look pulse (and the mode pulse)
    // try to reconnect.
    void SurfaceGone(const char* port);
    // On the look or mode pulse while the surface is lost: opens its ports again; once they
    // are open the mode is asked for at once.
    void ReconnectSurface();

    InkrailWindow* mainWindow_ = nullptr;
    XQSplashScreen* splash_ = nullptr;
    XParamSet guiParams_;
    std::unique_ptr<QObject> slotHost_;
    bool portBoxShown_ = false;
    bool surfaceLost_ = false;
    int32 failedReconnects_ = 0;  // tries since the surface went away; only the first is logged
    bool quitting_ = false;
};

// The application object from its construction to its destruction; null otherwise.
Inkrail* GetInkrail();

// The version parameter "global\VersionStr" (created on first use).
XStringParam* InkrailVersionParam();
