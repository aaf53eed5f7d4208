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

#include <chrono>
#include <memory>

#include "app/FerruleDialogs.h"
#include "app/InstallerStartup.h"
#include "engine/InstallerDialogs.h"
#include "engine/InstallerHost.h"
#include "engine/PackageRecord.h"
#include "engine/PackageRows.h"
#include "engine/PackageSources.h"
#include "juce/XGuiApp.h"

class XNumericParam;
class XStringParam;

inline namespace juce_edition {
class XControl;
class XListView;
class XLookAndFeel;
class XQPopupWindow;
}  // namespace juce_edition

// A four-character message or pulse code ('init').
constexpr int32 FourCharCode(const char (&text)[5]) {
    return int32(uint32(uint8(text[0])) << 24 | uint32(uint8(text[1])) << 16 | uint32(uint8(text[2])) << 8 |
                 uint32(uint8(text[3])));
}

constexpr int32 kFerrulePulseInit = FourCharCode("init");
constexpr uint32 kFerruleInitDelayMs = 100;
constexpr int32 kFerruleMsgInstall = FourCharCode("inst");
constexpr int32 kFerruleMsgInstall2 = FourCharCode("ins2");
constexpr int32 kFerruleMsgSettings = FourCharCode("sets");
constexpr int32 kFerruleMsgRestart = FourCharCode("rebt");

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
    // The framework's keywords, then "installerwindowframe".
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

    // ---- the looper ----
    // 'init' runs InitQuellbay; other pulses are ignored.
    void HandlePulse(int32 code) override;
    void MessageReceived(XMessage* message) override;
    // Ctrl+Shift+S posts 'sets'; no key counts as handled.
    using XGuiApp::KeyPressed;
    bool KeyPressed(int32 key, int32 modifiers) override;

    // ---- the installer ----
    // The start-up: look-and-feel, folders, package source, dispatch, main window, list.
    // Runs once per process.
    void InitQuellbay();
    // The current folder at the first call, whole, kept for the life of the process.
    const XString& GetRootFolder();
    // Fills the record list and the package list from the package source.
    void LoadPackages();
    // Greys out the window's buttons while an install runs, and restores them.
    void DisableButtons();
    void EnableButtons();
    // Installing (FerruleInstall.cpp): the list's selected rows (repair for the labels
    // "Repair" and "Run Installer"); the single install in its own window; whether an
    // install runs (the settings are refused then, and the list keeps its rows).
    XResult InstallSelectedPackages(bool repair);
    void RunSingleInstall();
    void OpenSingleInstallWindow(bool show);
    bool Installing() const { return installing_; }
    // The server settings dialog (ServerSettingsDialog.cpp): Connect saves the address,
    // share path and user name, keeps the password in this process and empties the list.
    void ShowServerSettings();

    // ---- InstallerHost ----
    // The progress text and bar, then the main window repainted at once.
    void SetProgress(const char* text, int32 percent) override;
    void DispatchRound() override;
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

private:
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
    bool installing_ = false;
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
