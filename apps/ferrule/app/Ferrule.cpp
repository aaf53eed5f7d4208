/*
 * Drives the installer from process start to exit as one object that is both the toolkit's
 * application and the host that install scripts call back. A delayed pulse runs the start-up,
 * which settles the package source and then either does one job and quits, or builds the main
 * window and fills its list. From there control arrives as messages: a selection relabels the
 * buttons, and a button press runs an install inside its handler. That install calls back into the
 * dispatch and sleep methods to keep the window answering, so messages can arrive nested within
 * it; the installing flag decides which are refused or held.
 */
#include "app/Ferrule.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/Paths.h"
#include "core/XLog.h"
#include "core/XProgramFolder.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XStringParam.h"
#include "core/XThreads.h"
#include "models/XColorTable.h"
#include "juce/views/XControl.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XKeys.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/views/XQPopupWindow.h"
#include "juce/views/XResourceManager.h"
#include "juce/widgets/XListView.h"
#include "juce/widgets/XWidgetControls.h"
#include "juce/widgets/XWindowFrame.h"
#include "juce/filebrowser/XFileBrowserControls.h"
#include "app/FerruleDialogs.h"
#include "app/InstallerLookAndFeel.h"
#include "engine/InstallerPaths.h"
#include "engine/InstallerSystem.h"
#include "engine/PackageList.h"
#include "engine/ScriptInterpreter.h"
#include "engine/ProductSwap.h"

namespace {

// Set by the constructor and cleared by the destructor, so GetFerrule can answer null outside the
// object's life. It does not own the object.
Ferrule* gFerrule = nullptr;

constexpr const char* kSkinName = "Quellbay";
constexpr const char* kProgressParam = "quellbay\\progressparam";
constexpr const char* kProgressTextParam = "quellbay\\progresstextparam";
constexpr int32 kUnitPercent = 3;
constexpr int32 kProgressSteps = 1001;

// The main window's full size.
constexpr int32 kDefaultWindowWidth = 1028;
constexpr int32 kDefaultWindowHeight = 784;

const XColor kButtonTextDisabled(100, 100, 100, 255);
const XColor kButtonTextEnabled(185, 186, 187, 255);

// The script path of a second action: as it is when it names a drive ("C:" or "C:\..."),
// else in the package folder.
XString SecondScriptPath(const XString& cell, const XString& packageFolder) {
    // With "D:\extra\a.txt" the third character is a backslash and the path stays as it is.
    // "extra\a.txt" is joined to the package folder, and so is "C:a.txt", whose third character is
    // neither the end nor a backslash. The length test comes first, so that reading text[2]
    // reaches the terminator at most.
    const char* text = cell.CStr();
    const bool drive = std::strlen(text) >= 2 && text[1] == ':' && (text[2] == 0 || text[2] == '\\');
    return drive ? cell : ferrule::JoinPath(packageFolder, text);
}

// Null is accepted because a view can be absent, and a view already in the wanted state is left
// alone, so callers may repeat a call without a second Show or Hide.
void SetShown(XView* view, bool shown) {
    if (!view || view->isVisible() == shown) return;
    if (shown)
        view->Show();
    else
        view->Hide();
}

// A button's label colour is its own "textcolor" attribute.
void SetButtonTextColor(XControl* button, const XColor& colour) {
    // The message carries one attribute, the colour. The button must not be null here: both
    // callers test it first.
    XMessage attrs;
    attrs.AddColor("textcolor", colour);
    button->Configure(attrs);
    button->InvalidateBounds();
}

void SetButtonLabel(XControl* button, const char* label) {
    if (!button) return;
    button->SetLabelTranslated(label, -1);
    button->InvalidateBounds();
}

}  // namespace

Ferrule* GetFerrule() {
    return gFerrule;
}

Ferrule::Ferrule(int argc, char** argv) : XGuiApp(argc, argv, "Ferrule"), dialogs_(std::make_unique<FerruleDialogs>()) {
    // The toolkit would join every argument into one text; the switch is the first argument
    // as it was given, spaces and all.
    if (argc > 1 && argv[1]) commandLine_ = argv[1];
    gFerrule = this;
}

Ferrule::~Ferrule() {
    // The pointer is cleared just when it still names this object, so destroying one instance
    // cannot wipe out the registration of another made after it.
    if (gFerrule == this) gFerrule = nullptr;
}

void Ferrule::InitFramework() {
    // The widget set's and the file manager's keywords and the text-entry start-up are
    // installed first: the base's InitGuiModule enters the keywords and runs
    // that start-up (the keyboard parameters, the entry constants) once, and only when it is
    // there.
    InstallWidgetControls();
    InstallFileBrowserControls();
    XGuiApp::InitFramework();
    XControlRegistry::Register("installerwindowframe", &XMakeView<XWindowFrame>);
}

bool Ferrule::InitInstance() {
    // When the base start fails, nothing below has happened yet: no version parameter, no server
    // settings and no pulse, so InitQuellbay is not scheduled.
    if (!XGuiApp::InitInstance()) return false;
    LogPrintf("XGuiApp::InitInstance() done");

    const XString version = InstallerVersionText();
    // A parameter already registered under this name is reused. It must be an XStringParam, since
    // the cast does not check the type.
    XStringParam* versionParam = static_cast<XStringParam*>(FindParam("global\\VersionStr"));
    if (!versionParam) {
        versionParam = new XStringParam();  // registered for the life of the process
        versionParam->Register("global\\VersionStr");
    }
    versionParam->SetString(version.CStr(), false);
    LogPrintf("Package Installer version %s", version.CStr());

    server_ = ReadServerSettings();
    // The pulse is what leads to InitQuellbay, through HandlePulse. Returning first lets the
    // toolkit's loop start before any dialog is shown.
    AddPulse(this, kFerrulePulseInit, kFerruleInitDelayMs, true);
    return true;
}

void Ferrule::ExitInstance() {
    // The window and its views go before the framework stops, the look they are drawn in
    // after them with the application object.
    if (window_) {
        // The shortcut window and the view pointers are dropped before the delete, because they
        // refer to the window or to views inside it and would dangle afterwards. The null tests on
        // these pointers elsewhere then hold during the rest of the exit.
        SetShortcutWindow(nullptr);
        list_ = nullptr;
        closeBox_ = install_ = install2_ = settings_ = restart_ = nullptr;
        delete window_;
        window_ = nullptr;
    }
    XGuiApp::ExitInstance();
}

void Ferrule::LoadColors() {
    XString path;
    path.Format("%s\\GlobalColors.dat", XResourceManager::Global().SystemFolder().CStr());
    // A missing or unreadable colour table keeps the built-in colours.
    (void)GlobalColorTable().LoadFile(path.CStr(), &XResourceManager::ReadTableText);
}

void Ferrule::AppFolder(XString& out) {
    out = GetRootFolder();
}

const char* Ferrule::VersionText() {
    // The text is static because the caller receives a bare pointer into it: a local string would
    // be gone on return. It is worked out at the first call and kept.
    static const XString version = InstallerVersionText();
    return version.CStr();
}

bool Ferrule::DefaultWindowRect(XRect& out) const {
    out = XRect(0, 0, kDefaultWindowWidth, kDefaultWindowHeight);
    return false;
}

const XString& Ferrule::GetRootFolder() {
    // A flag rather than an empty text marks the folder as read, so an empty answer is kept as
    // well and not asked for again.
    if (!rootFolderRead_) {
        // The folder held since the start (ProgramFolder), where it lies now: the program's
        // logs are made beneath it.
        rootFolder_ = ProgramFolderPath().c_str();
        rootFolderRead_ = true;
    }
    return rootFolder_;
}

void Ferrule::HandlePulse(int32 code) {
    if (code == kFerrulePulseInit) InitQuellbay();
}

bool Ferrule::KeyPressed(int32 key, int32 modifiers) {
    // The low byte alone is compared, so higher bits in the key code do not matter, and each mask
    // is compared whole so that both modifiers must be down. Posting the request instead of
    // opening the dialog here sends it through MessageReceived, which refuses it during an
    // install.
    if ((key & 0xFF) == 's' && (modifiers & kXModShift) == kXModShift && (modifiers & kXModControl) == kXModControl)
        if (PostCode(kFerruleMsgSettings) != kXOk) LogPrintf("Ferrule: the settings request could not be posted");
    return false;
}

void Ferrule::InitQuellbay() {
    // The flag is set before any work, so a second pulse or a call nested in a dialog returns at
    // once. A quit that has already begun also keeps the start-up from running.
    if (initRun_ || quitStarted_) return;
    initRun_ = true;
    // This comes before the package source and the root folder are looked up, so both are read
    // after the repair has had its turn.
    RepairInterruptedSwap();

    // The package source decides the look; a message about it waits until the look exists.
    DeferredDialogs deferred(*dialogs_);
    // The search ends at the Windows drive's "Packages" folder.
    state_.windowsFolder = platform::SpecialFolderPath(platform::SpecialFolder::Windows).c_str();
    const SourceOutcome outcome = ResolvePackageSource(commandLine_.CStr(), state_, source_, deferred);
    if (WantsInstallerLook(LookAndFeelPackageName(source_))) {
        LogPrintf("InitQuellbay: Setting default draw style...");
        look_ = std::make_unique<InstallerLookAndFeel>();
    } else {
        look_ = std::make_unique<XLookAndFeel>();
    }
    // The toolkit is handed a plain pointer while look_ keeps the ownership, so look_ must not be
    // replaced or reset while views are still drawn with it.
    SetDefaultGuiStyle(look_.get());
    RegisterGuiStyle(look_.get(), "default");

    const int32 relaunch = GetPrefInt("installUpdateRelaunch", 0);
    LogPrintf("installUpdateRelaunch pref: %d", relaunch);
    // When RunRelaunch answers true the start-up ends here without a Quit of its own. When it
    // answers false, the process goes on as a normal start.
    if (relaunch != 0 && RunRelaunch()) return;

    // The root folder is put into the state before the three folder calls below, which all receive
    // that state.
    state_.rootFolder = GetRootFolder();
    LogPrintf("GetRootFolder: %s", state_.rootFolder.CStr());
    XResourceManager::Global().AddSkin(kSkinName);
    LogPrintf("gResMgr.AddSkin() done");

    FillInstallerFolders(state_);
    DeleteOldTemporaryFolder(state_);
    NoteInstalledLocation(state_);

    // The held messages are shown before the test for a missing source, so the user can read why
    // the program is about to end.
    deferred.ShowHeld();
    if (outcome == SourceOutcome::NoneFound) {
        Quit();
        return;
    }

    // Both progress parameters are made before the one-job modes branch off, because builds and
    // single installs report progress too. The range is 0 to 1, and SetProgress divides its
    // percentage by 100 to fit it: 40 becomes 0.4.
    XParamDesc desc;
    std::strncpy(desc.name, kProgressParam, sizeof desc.name - 1);
    desc.unit = kUnitPercent;
    desc.min = 0.0;
    desc.max = 1.0;
    desc.defaultValue = 0.0;
    desc.steps = kProgressSteps;
    progress_ = std::make_unique<XNumericParam>(&desc);
    progress_->Register("%s", kProgressParam);
    LogPrintf("myProgressParam created and configued");
    progressText_ = std::make_unique<XStringParam>();
    progressText_->SetString("Ready.", false);
    progressText_->Register("%s", kProgressTextParam);
    LogPrintf("myProgressTextParam created and configued");

    // The one-job modes are tried in a fixed order: build script, single install, self-update
    // list. The first that applies runs, quits and returns, so the main window is not built for
    // any of them.
    if (!source_.buildScriptPath.IsEmpty()) {
        if (const XResult built = RunBuild(); built != kXOk)
            LogPrintf("ERROR: build not run: the temporary folder %s could not be made (0x%08X)",
                      state_.tempFolder.CStr(), built.Code());
        Quit();
        return;
    }
    // A single-install file named stays the source when it is missing: the single install
    // says that it cannot read it.
    if (!source_.singleInstallPath.IsEmpty()) {
        RunSingleInstall();
        Quit();
        return;
    }
    if (source_.selfUpdateList) {
        RunSelfUpdateList();
        Quit();
        return;
    }

    // The quiet check stands after the one-job modes, so it concerns just the start that would
    // lead to the package list.
    if (source_.quiet && !QuietCheckGoesOn(source_, *dialogs_)) {
        Quit();
        return;
    }
    // A stop asked during the start-up: no window is built.
    if (quitStarted_ || InstallerStopRequested()) {
        Quit();
        return;
    }

    // On failure the window object already exists though it has not been shown; ExitInstance
    // deletes it.
    if (!BuildMainWindow()) {
        Quit();
        return;
    }
    LoadPackages();
}

bool Ferrule::BuildMainWindow() {
    // The member is set at once, so ExitInstance can delete the window even if a later step gives
    // up. The template must be applied before the views are looked up by name.
    window_ = new XQPopupWindow(nullptr, 0);
    window_->Open();
    window_->ApplyTemplate(kFerruleWindowTemplate);
    SetShortcutWindow(window_);
    LogPrintf("myMainWnd created...");
    window_->SetLabelTranslated("Package Installer", -1);

    struct Wanted {
        const char* name;
        int32 message;
        bool required;
    };
    // The order is fixed: entry 0 is the list, and the positions 1 to 5 are read back below as
    // found[1] to found[5]. A new or moved entry needs the same change in those reads and in the
    // size of the array. The list's message is 0 because the loop leaves it before a message is
    // set.
    const Wanted wanted[] = {
        {kViewPackageList, 0, true},
        {kViewCloseBox, kXMsgCloseRequested, true},
        {kViewInstall, kFerruleMsgInstall, true},
        {kViewInstall2, kFerruleMsgInstall2, true},
        {kViewSettings, kFerruleMsgSettings, false},
        {kViewRestart, kFerruleMsgRestart, true},
    };
    XView* found[6] = {};
    for (size_t i = 0; i < std::size(wanted); ++i) {
        XView* view = window_->FindView(wanted[i].name, true);
        if (!view && wanted[i].required) {
            // Without it the installer cannot work: it says so and quits instead of
            // leaving a process without a window.
            LogPrintf("The main window's template \"%s\" has no view \"%s\": quitting", kFerruleWindowTemplate,
                      wanted[i].name);
            return false;
        }
        // An optional view that is absent stays null here, which is why settings_ is tested
        // wherever it is used.
        found[i] = view;
        if (i == 0) {
            // A view of another type under this name gives a null list, which the list methods
            // accept by doing nothing.
            list_ = dynamic_cast<XListView*>(view);
            SetSingleSelection();
            continue;
        }
        if (auto* control = dynamic_cast<XControl*>(view)) {
            (void)control->SetMessage(new XMessage(wanted[i].message));  // taking a message cannot fail
            (void)control->SetTarget(this, this);                        // the application's port is always open
        }
    }
    closeBox_ = dynamic_cast<XControl*>(found[1]);
    install_ = dynamic_cast<XControl*>(found[2]);
    install2_ = dynamic_cast<XControl*>(found[3]);
    settings_ = dynamic_cast<XControl*>(found[4]);
    restart_ = dynamic_cast<XControl*>(found[5]);
    // No row is selected yet, so there is nothing to install. SelectionChanged shows the buttons
    // once a row is current.
    SetShown(found[2], false);
    SetShown(found[3], false);
    LogPrintf("widgets created...");

    // The frame is set before Show, so the window does not appear in one place and then jump to
    // another.
    CentreOnDisplay(*window_);
    LogPrintf("myMainWnd frame set...");
    window_->Show();
    LogPrintf("myMainWnd shown...");
    return true;
}

void Ferrule::CentreOnDisplay(XView& view) {
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (!display) return;
    const int32 displayWidth = display->totalArea.getWidth();
    const int32 displayHeight = display->totalArea.getHeight();
    const XRect frame = view.Frame();
    const int32 width = frame.right - frame.left, height = frame.bottom - frame.top;
    // A window as large as the display in either direction keeps the frame it has, since centring
    // would give a zero or negative corner. Otherwise the spare room is halved: 1028 by 784 on a
    // 1920 by 1080 display gives left 446 and top 148.
    if (width >= displayWidth || height >= displayHeight) return;
    const int32 left = (displayWidth - width) / 2, top = (displayHeight - height) / 2;
    view.SetFrame(XRect(left, top, left + width, top + height));
}

void Ferrule::LoadPackages() {
    // Not for use during an install: ClearList keeps the rows then, and ShowRows would add the
    // loaded ones after them.
    ClearList();
    ::LoadPackages(state_, source_.scanMode, records_, rows_, *this, *dialogs_);
    ShowRows();
    for (int32 i = 0; i < rows_.Count(); ++i) {
        const PackageRow& row = *rows_.At(i);
        LogPrintf("Package row: %s %s \"%s\"", row.Cell(kCellName).CStr(), row.Cell(kCellVersion).CStr(),
                  row.Cell(kCellState).CStr());
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    LogPrintf("Package list shown: %d rows, %d ms after start", int(rows_.Count()), int(elapsed.count()));
}

// ---- the package list view ----

void Ferrule::SetSingleSelection() {
    if (list_) list_->SetMultipleSelection(false);
}

void Ferrule::ClearList() {
    if (list_ && !installing_) list_->RemoveAllRows();
}

void Ferrule::ShowRows() {
    if (!list_) return;
    for (int32 i = 0; i < rows_.Count(); ++i) {
        const PackageRow& row = *rows_.At(i);
        // The shown row takes the tag of its package row and the cells in the same order, so one
        // set of cell numbers serves both and CurrentRowCell can read the state or the extra
        // script back from the view.
        auto* shown = new XListStringRow(row.tag);
        for (const XString& cell : row.cells) shown->AddCell(cell.CStr());
        list_->AddRow(shown, false);
    }
    // Sorting and refreshing come once after the loop instead of for each added row.
    list_->SortRows();
    list_->Refresh();
}

bool Ferrule::CurrentRowCell(int32 cell, XString& out) const {
    XListRow* row = list_ ? list_->CurrentRow() : nullptr;
    // Without a list or a current row, the caller's text is left untouched.
    if (!row) return false;
    row->GetCellText(cell, out);
    return true;
}

void Ferrule::SetProgress(const char* text, int32 percent) {
    // A null text or a negative percentage leaves that part as it was, so a caller can change one
    // without the other. Calls made before the parameters exist are accepted and skip them.
    if (text && progressText_) progressText_->SetString(text, true);
    if (percent >= 0 && progress_) progress_->SetValue(double(percent) / 100.0, true);
    // The updates are flushed and painted here because the caller may be a running script that
    // does not return to the toolkit's loop for a while. The peer is tested since a window has
    // none until it is on the desktop.
    XControl::FlushPendingUpdates();
    if (window_) {
        window_->repaint();
        if (juce::ComponentPeer* peer = window_->getPeer()) peer->performAnyPendingRepaintsNow();
    }
}

void Ferrule::DispatchRound() {
    // The queue's round alone: the idle tick's 1 ms pause after it would make every token
    // of a script cost a millisecond.
    XLooper::DispatchOnce(false);
    const auto now = std::chrono::steady_clock::now();
    // With a slice at 0 ms, rounds at 10 and 39 ms stop here after the queue, and one at 40 ms
    // handles the window's events again. The time is noted before the slice runs, so the interval
    // counts from its start.
    if (now - lastEventSlice_ < std::chrono::milliseconds(kEventSliceIntervalMs)) return;
    lastEventSlice_ = now;
    RunEventLoop(0);
}

void Ferrule::Sleep(uint32 ms) {
    // The end is fixed before the loop runs. If RunEventLoop refuses because a wait is already
    // active, nearly the whole time is left and is slept below; if it ran, the end has passed and
    // nothing is added.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    RunEventLoop(ms);
    // Noting the time here also counts the wait as an event slice, so the next DispatchRound does
    // not handle the same events again at once.
    lastEventSlice_ = std::chrono::steady_clock::now();
    // Below another wait the pause is a plain one: the wait keeps its length either way.
    if (lastEventSlice_ < end)
        Snooze(uint32(std::chrono::duration_cast<std::chrono::milliseconds>(end - lastEventSlice_).count()));
}

bool Ferrule::DispatchOnce(bool block) {
    // Inside an event pass the block argument is ignored: waiting for a message there could hold
    // the pass beyond its end.
    if (!inEventLoop_) return XGuiApp::DispatchOnce(block);
    XLooper::DispatchOnce(false);
    return true;
}

bool Ferrule::RunEventLoop(uint32 ms) {
    // The flag bars nesting: a message handled in a pass may start something that waits, and that
    // inner wait is told false at once instead of polling the same connections.
    if (inEventLoop_ || !juce::MessageManager::getInstanceWithoutCreating()) return false;
    inEventLoop_ = true;
    const std::vector<int> connections = XGuiApp::DisplayDescriptors();
    std::vector<pollfd> displays;
    for (const int fd : connections) displays.push_back({fd, POLLIN, 0});
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // A wait of 100 ms polls for at most 40, 40 and then 20 ms when nothing arrives, so posted
        // messages and repaints are not delayed by a quiet display. Once the end has passed the
        // remainder is negative and becomes 0, because poll takes a negative timeout as endless.
        const int wait = int(std::clamp<int64_t>(left.count(), 0, kEventSliceIntervalMs));
        // Each pass reads what came and sends what the window asked for (a map, a paint).
        ::poll(displays.data(), displays.size(), wait);
        HandleDisplayEvents(connections);
        // What the events asked for: the application's messages (a key's) and the
        // window's repaints.
        DispatchOnce(false);
        if (window_)
            if (juce::ComponentPeer* peer = window_->getPeer()) peer->performAnyPendingRepaintsNow();
        // The test stands at the bottom so that a wait of 0 ms still makes one full pass.
        if (std::chrono::steady_clock::now() >= end) break;
    }
    inEventLoop_ = false;
    return true;
}

void Ferrule::SetInstalling(bool on) {
    installing_ = on;
    InstallingChanged();
}

bool Ferrule::HeldWhileInstalling(const XMessage& message) {
    switch (message.what) {
        case kFerruleMsgInstall:
        case kFerruleMsgInstall2: LogPrintf("An install is running: another one is not started"); return true;
        case kFerruleMsgRestart:
        case kXMsgCloseRequested:
        case kXMsgQuit:
            LogPrintf("The installer quits when the running install has ended");
            // A held restart is not replaced by a later close or quit, while a restart does
            // replace a held close. Close, restart, close therefore ends as a restart.
            if (heldQuit_ != kFerruleMsgRestart) heldQuit_ = message.what;
            return true;
        default: return false;
    }
}

int32 Ferrule::ShowInstructions(const XString& text) {
    return dialogs_->ShowInstructions(text.CStr());
}

void Ferrule::DisableButtons() {
    for (XControl* button : {install_, install2_, settings_, restart_}) {
        // Install 2 and Restart are left alone while hidden; EnableButtons has no such test, so a
        // button hidden after it was disabled is still restored.
        if (!button || ((button == install2_ || button == restart_) && !button->isVisible())) continue;
        SetButtonTextColor(button, kButtonTextDisabled);
        button->SetEnabled(false);
    }
    if (closeBox_) closeBox_->SetEnabled(false);
}

void Ferrule::EnableButtons() {
    for (XControl* button : {install_, install2_, settings_, restart_}) {
        if (!button) continue;
        SetButtonTextColor(button, kButtonTextEnabled);
        button->SetEnabled(true);
    }
    if (closeBox_) closeBox_->SetEnabled(true);
}

void Ferrule::SelectionChanged() {
    // The labels set below are more than text: MessageReceived reads the Install button's label
    // back to decide whether to run and whether it is a repair. A label changed here must be
    // changed there too.
    if (!list_) return;
    XString state;
    if (!CurrentRowCell(kCellState, state)) {
        SetShown(install_, false);
        SetButtonLabel(install_, "Install");
        SetShown(install2_, false);
        return;
    }
    SetShown(install_, true);
    if (state.Compare(kStateUpToDate, false) == 0 || state.Compare(kStateInstalled, false) == 0) {
        SetButtonLabel(install_, "Repair");
        SetShown(install2_, false);
    } else if (state.Compare(kStateInstaller, false) == 0) {
        SetButtonLabel(install_, "Run Installer");
        SetShown(install2_, false);
    } else if (state.Compare(kStateInstallerExtra, false) == 0) {
        SetButtonLabel(install_, "Run Installer");
        XString label;
        // The result needs no test, because the state was just read from the same current row.
        CurrentRowCell(kCellExtraLabel, label);
        SetButtonLabel(install2_, label.CStr());
        SetShown(install2_, true);
    } else {
        // Any state not named above counts as not yet installed and offers a plain install.
        SetButtonLabel(install_, "Install");
        SetShown(install2_, false);
    }
}

void Ferrule::QuitWhenAsked() {
    // A held restart is turned into a request in the state before Quit runs, since the message
    // itself is forgotten below. Without a held message, the flags a script may have set decide.
    if (heldQuit_ == kFerruleMsgRestart) state_.restartRequested = true;
    if (heldQuit_ != 0) {
        heldQuit_ = 0;
        Quit();
        return;
    }
    if (state_.quitRequested || state_.restartRequested || state_.shutdownRequested) Quit();
}

void Ferrule::MessageReceived(XMessage* message) {
    if (!message) return;
    // The waits of a running install run the window's events, and so its messages.
    if (installing_ && HeldWhileInstalling(*message)) return;
    switch (message->what) {
        case kXMsgListSelection: SelectionChanged(); return;
        case kFerruleMsgInstall: {
            if (!install_) return;
            // "Install" runs with repair false, "Repair" and "Run Installer" with repair true.
            // With another label nothing is installed, but the buttons are still enabled and a
            // pending quit is still looked at.
            const XString label = install_->Label();
            if (label.Compare("Install", true) == 0 || label.Compare("Repair", true) == 0 ||
                label.Compare("Run Installer", true) == 0) {
                // Refused only without a package list: there is nothing to install.
                (void)InstallSelectedPackages(label.Compare("Install", true) != 0);
            }
            EnableButtons();
            QuitWhenAsked();
            return;
        }
        case kFerruleMsgInstall2: {
            XString cell;
            // A missing script leaves before any button is disabled, so there is nothing to
            // restore on this way out.
            if (!install2_ || !list_ || !CurrentRowCell(kCellExtraScript, cell) || cell.IsEmpty()) return;
            DisableButtons();
            // The flag must be up before the interpreter starts: the script's waits deliver
            // messages to this same method, which would otherwise start a second install or quit
            // in the middle of the first. It is lowered again before QuitWhenAsked acts on what
            // was held.
            SetInstalling(true);
            ScriptInterpreter interpreter(state_, *this);
            // The second script's result is not acted on: the script logs its own errors.
            (void)interpreter.RunInstallScript(SecondScriptPath(cell, state_.packageFolder).CStr());
            SetInstalling(false);
            EnableButtons();
            QuitWhenAsked();
            return;
        }
        case kFerruleMsgRestart:
            state_.restartRequested = true;
            Quit();
            return;
        case kXMsgCloseRequested: Quit(); return;
        case kFerruleMsgSettings:
            // HeldWhileInstalling lets this message through, so it is refused here. Unlike a quit
            // it is dropped, not kept for later.
            if (installing_) {
                LogPrintf("The server settings are not opened while an install runs");
                return;
            }
            // Without a main window the request is ignored.
            if (window_) ShowServerSettings();
            return;
        default: XGuiApp::MessageReceived(message); return;
    }
}
