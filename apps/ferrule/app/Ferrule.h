// Ferrule: the package installer's application object. A GUI application on JUCE that keeps
// the installer's folders and flags (InstallerState), finds its package source from the
// command line or the standard places, chooses its look-and-feel by the first package's
// name, builds its main window from "QuellbayWindow.txt" and lists the packages with their
// states against the installation record. The window's buttons become installer actions in
// MessageReceived.
//
// The start-up runs once, from the one-shot 'init' pulse that InitInstance adds, so that
// the toolkit's loop is running when the first dialog or window appears.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "app/FerruleDialogs.h"
#include "app/InstallerStartup.h"
#include "engine/InstallerDialogs.h"
#include "engine/InstallerHost.h"
#include "engine/PackageRecord.h"
#include "engine/PackageRows.h"
#include "engine/PackageSources.h"
#include "core/XMessageCodes.h"
#include "core/XRect.h"
#include "core/XNumericParam.h"
#include "core/XStringParam.h"
#include "juce/views/XGuiApp.h"

// The shortest time between two passes of the toolkit's loop from the dispatch rounds
// between a script's statements and copies.
constexpr uint32 kEventSliceIntervalMs = 40;

class XNumericParam;
class XStringParam;

inline namespace juce_edition {
class XControl;
class XListView;
class XLookAndFeel;
class XQPopupWindow;
}  // namespace juce_edition

// The installer's own pulse and messages.
constexpr int32 kFerrulePulseInit = XFourCC("init");
constexpr uint32 kFerruleInitDelayMs = 100;
constexpr int32 kFerruleMsgInstall = XFourCC("inst");
constexpr int32 kFerruleMsgInstall2 = XFourCC("ins2");
constexpr int32 kFerruleMsgSettings = XFourCC("sets");
constexpr int32 kFerruleMsgRestart = XFourCC("rebt");

// The main window's template and the names of its views.
constexpr const char* kFerruleWindowTemplate = "QuellbayWindow.txt";
constexpr const char* kViewPackageList = "Package List";
constexpr const char* kViewCloseBox = "CloseBox";
constexpr const char* kViewInstall = "Install";
constexpr const char* kViewInstall2 = "Install 2";
constexpr const char* kViewSettings = "Settings";
constexpr const char* kViewRestart = "Restart";

class Ferrule : public XGuiApp, public InstallerHost {
public:
    // argv[1], when given, is the command line's one switch (a path in it may hold spaces).
    Ferrule(int argc, char** argv);
    ~Ferrule() override;

    // ---- the application's steps ----
    // The widget set's keywords and text-entry start-up, the framework's (which runs that
    // start-up), then "installerwindowframe".
    void InitFramework() override;
    // The base start, the version parameter, the server preferences and the 'init' pulse.
    bool InitInstance() override;
    // Deletes the main window, then the framework's exit.
    void ExitInstance() override;
    // "GlobalColors.dat" of the system folder.
    void LoadColors() override;
    // Every preference the installer keeps is written at once: nothing is saved at quit.
    XResult SaveSystemPrefs() override { return kXOk; }
    // The root folder.
    void AppFolder(XString& out) override;
    const char* VersionText() override;
    // The application's default window rectangle: the main window's full size, left 0, top
    // 0, right 1028, bottom 784, answered false: no window is placed by it, each takes its
    // frame from its template ("QuellbayWindow.txt") and is centred on the display.
    bool DefaultWindowRect(XRect& out) const;

    // ---- the looper ----
    // 'init' runs InitQuellbay; other pulses are ignored.
    void HandlePulse(int32 code) override;
    void MessageReceived(XMessage* message) override;
    // Inside a wait's event passes (RunEventLoop) the application's rounds skip the base's
    // 1 ms pause: the passes keep the wait's length.
    bool DispatchOnce(bool block) override;
    // Ctrl+Shift+S posts 'sets'; no key counts as handled.
    using XGuiApp::KeyPressed;
    bool KeyPressed(int32 key, int32 modifiers) override;

    // ---- the installer ----
    // The start-up: look-and-feel, folders, package source, dispatch, main window, list.
    // Runs once per process.
    void InitQuellbay();
    // The quit (FerruleQuit.cpp): hides the window, deletes the temporary folder (not while
    // the installer updates itself, nor in the relaunched copy), swaps or records the swap of
    // the installer's own folder, starts the copy in the temporary folder when the swap was
    // recorded, restarts or shuts down when asked, then quits the application. Once only.
    void Quit() override;
    // The self-update list (-S) in the single-install window.
    void RunSelfUpdateList();
    // The relaunch step of a self-update: true when the copy quits after it.
    bool RunRelaunch();
    // The program's own folder, held as a descriptor since the start (ProgramFolder), where it
    // lies at the first call, whole, kept for the life of the process.
    const XString& GetRootFolder();
    // Fills the record list and the package list from the package source.
    void LoadPackages();
    // Greys out the window's buttons while an install runs, and restores them.
    void DisableButtons();
    void EnableButtons();
    // Installing (FerruleInstall.cpp): the list's selected rows (repair for the labels
    // "Repair" and "Run Installer"); the single install in its own window; whether an
    // install or a build runs (the settings are refused then, and the list keeps its rows).
    XResult InstallSelectedPackages(bool repair);
    void RunSingleInstall();
    // A run from the command line (single install, self-update list, build) that did not do
    // its job: one line on stderr, whatever the display, and the exit status 1.
    void ReportFailedRun(const char* what);
    // The package build of the command line's build script (the progress in the
    // single-install window): 0, or the temporary folder's failure code.
    XResult RunBuild();
    void OpenSingleInstallWindow(bool show);
    bool Installing() const { return installing_; }
    // The server settings dialog (ServerSettingsDialog.cpp): Connect saves the address,
    // share path and user name, keeps the password in this process and empties the list.
    void ShowServerSettings();

    // ---- InstallerHost ----
    // The progress text and bar, then the main window repainted at once.
    void SetProgress(const char* text, int32 percent) override;
    // The application's queue, then the window's events (input, exposed areas) at most
    // every kEventSliceIntervalMs; a wait's slice handles them for its whole length, so the
    // window keeps answering while a script waits.
    void DispatchRound() override;
    void Sleep(uint32 ms) override;
    int32 ShowInstructions(const XString& text) override;
    // The font file's typeface, made available to this process (FerruleInstall.cpp).
    int32 AddFontResource(const char* fontFile) override;

    // When the program started (for the log line that tells how long showing the list
    // took); the object's construction by default.
    void SetStartTime(std::chrono::steady_clock::time_point started) { started_ = started; }

    InstallerState& State() { return state_; }
    const PackageSource& Source() const { return source_; }
    const PackageRows& Rows() const { return rows_; }
    XQPopupWindow* Window() const { return window_; }
    XListView* PackageList() const { return list_; }
    XControl* InstallButton() const { return install_; }
    XControl* Install2Button() const { return install2_; }
    XLookAndFeel* LookAndFeel() const { return look_.get(); }

protected:
    // Called on the installer's thread whenever an install or a build begins or ends
    // (Installing changes), after the change; nothing by default.
    virtual void InstallingChanged() {}

private:
    // Marks an install or a build as running for as long as it lives (FerruleInstall.cpp).
    class RunningInstall;
    // Sets what Installing answers, then calls InstallingChanged.
    void SetInstalling(bool on);
    // Step 12 to 14 of the start-up: false when the template lacks a required view.
    bool BuildMainWindow();
    // The package list view: one selected row at most; emptied; the rows of the last load
    // shown, sorted by its sort column; a cell of the current row (false without one).
    void SetSingleSelection();
    void ClearList();
    void ShowRows();
    bool CurrentRowCell(int32 cell, XString& out) const;
    // The Install buttons follow the selected row.
    void SelectionChanged();
    void QuitWhenAsked();
    // The shown row of an installed package takes its new state; the Install button says
    // "Repair".
    void RowInstalled(const PackageRow& row);
    void CentreOnDisplay(XView& view);
    // Handles the display's events for ms (0: what is pending), with the application's
    // rounds and the window's repaints; false when it cannot run here (already running
    // below this call, or no toolkit). The toolkit's own message queue is left to its loop,
    // below the install: a nested run of that loop lost its quit message at times, and the
    // program then never ended.
    bool RunEventLoop(uint32 ms);
    // While an install runs: a second install is refused and a quit is held until the
    // install has ended (true: the message is taken).
    bool HeldWhileInstalling(const XMessage& message);

    InstallerState state_;
    PackageSource source_;
    ServerSettings server_;
    PackageRecordList records_;
    PackageRows rows_;
    XString commandLine_;
    XString rootFolder_;
    bool rootFolderRead_ = false;
    bool initRun_ = false;
    bool relaunched_ = false;
    bool quitStarted_ = false;
    std::atomic<bool> installing_{false};  // read by the stop watch of another thread (SetInstalling)
    bool inEventLoop_ = false;
    std::chrono::steady_clock::time_point lastEventSlice_;
    int32 heldQuit_ = 0;  // the quit message held during an install; 0 for none
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();

    std::unique_ptr<FerruleDialogs> dialogs_;
    std::unique_ptr<XLookAndFeel> look_;
    std::unique_ptr<XNumericParam> progress_;
    std::unique_ptr<XStringParam> progressText_;

    XQPopupWindow* window_ = nullptr;
    XListView* list_ = nullptr;
    XControl* closeBox_ = nullptr;
    XControl* install_ = nullptr;
    XControl* install2_ = nullptr;
    XControl* settings_ = nullptr;
    XControl* restart_ = nullptr;
};

// The application object from its construction to its destruction; null otherwise.
Ferrule* GetFerrule();
