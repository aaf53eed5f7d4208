// XGuiApp: the application object of a program with a user interface.
//
// An XQtApplication that also keeps the list of framework windows (window views), stores
// and restores the positions of the top-level windows through QSettings (INI format, user
// scope, organisation "Tarnholt", the application's name; one group "/windows/<name>" per
// window), owns the commands the program adds, installs the program's custom fonts at
// start-up and runs the GUI's idle work after every dispatch round: the preference check,
// the windows' idle updates, every 100 ms the pending control updates, then the hosts'
// idle flush.
//
// A program derives its application class from XGuiApp and creates exactly one.
#pragma once

#include <vector>

#include "models/XCustomFonts.h"
#include "core/XRect.h"
#include "qt/views/XQtAppGlue.h"

class QWidget;
class XCommand;
class XQPopupWindow;
class XWindowBase;

class XGuiApp : public XQtApplication {
public:
    XGuiApp(int& argc, char** argv, const char* name);
    // Deletes the commands of the command list, then the lists.
    ~XGuiApp() override;

    // ---- overrides of the application ----
    bool HasGui() override { return true; }
    // XApplication::InitFramework, then the GUI module (InitGuiModule) with the window
    // module in its turn.
    void InitFramework() override;
    // The base, the resource packs, ResourcesLoaded, "X_TOGGLE_FULLSCREEN", the colours and
    // the custom fonts; true.
    bool InitInstance() override;
    // Flushes the resource caches, then the base.
    void ExitInstance() override;
    // Only when the preferences changed: every window position, then the base.
    XResult SaveSystemPrefs() override;

    // ---- own virtual operations ----
    // Called after the resource packs are loaded; nothing.
    virtual void ResourcesLoaded();
    // out = (0, 0, 600, 800); false.
    virtual bool DisplayArea(XRect& out);
    // The program's main window: "pWidget" of the command messages; null.
    virtual QWidget* MainWidget();

    // ---- the main looper ----
    // 10000025 toggles full screen; 10000045 hides and deletes the window view in "_window"
    // (only when it is one of this application's windows); 20000025 gets "pWidget".
    void MessageReceived(XMessage* message) override;
    // The preference check, the windows' idle updates, the pending control updates and the
    // queued text lines (more than 100 ms apart) and the hosts' idle flush; true.
    bool Idle() override;

    // ---- window list (window views, in order of creation, not owned) ----
    void AddWindow(XWindowBase* window);
    void RemoveWindow(XWindowBase* window);
    int32 CountWindows() const { return static_cast<int32>(windows_.size()); }
    // Null past the end.
    XWindowBase* WindowAt(int32 index) const;
    bool HasWindow(const XWindowBase* window) const;
    // A window view of the frame, shown; the template name is not used.
    XWindowBase* NewWindow(const XRect& frame, const char* templateName);

    // ---- commands ----
    // Registers the command under name (when given) and keeps it until the application goes.
    void AddCommand(XCommand* command, const char* name, const char* shortcut);
    int32 CountCommands() const { return static_cast<int32>(commands_.size()); }

    // ---- window positions ----
    // Only windows with "savewindowpos" and a name: "left", "top", for resizable windows
    // "right" and "bottom", and "visible".
    void SaveWindowPosition(XQPopupWindow* window);
    // Applies the stored frame when it meets one of the screens.
    void RestoreWindowPosition(XQPopupWindow* window);
    // SaveWindowPosition for every top-level window.
    void SaveAllWindowPositions();
    // The settings group of a window name: "/windows/" + name with "\" turned into "/".
    static XString WindowGroup(const char* name);

    // ---- custom fonts ----
    // Every "*.ttf" of "<system folder>\Custom Fonts" not yet in "<Windows>\Fonts" is copied
    // there, entered in the registry and loaded for the session. One already there is left
    // as it is and loaded for the session, or, when that copy cannot be loaded, the System
    // folder's own file is (logged). Answers how many were installed.
    int32 InstallCustomFonts();

private:
    std::vector<XWindowBase*> windows_;
    std::vector<XCommand*> commands_;
    uint32 lastControlFlush_ = 0;
    bool controlFlushed_ = false;
};

// The GUI application from the end of its construction until its destructor starts.
XGuiApp* GetGuiApp();
