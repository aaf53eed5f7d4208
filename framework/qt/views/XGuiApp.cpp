// XGuiApp: windows, window positions, commands, custom fonts and the GUI idle work.
#include "qt/views/XGuiApp.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include "core/XCommand.h"
#include "models/XCustomFonts.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "models/XTemplateParser.h"
#include "platform/Paths.h"
#include "qt/views/XControl.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XFont.h"
#include "qt/views/XQPopupWindow.h"
#include "qt/views/XQView.h"
#include "qt/views/XResourceManager.h"
#include "qt/views/XViewGlobalObjects.h"
#include "qt/views/XWindow.h"
#include "editions/XQtEdition.h"

namespace {

XGuiApp* gGuiApp = nullptr;

// The font registry's preference reader: the application's integer preferences.
int32 ReadPrefInt(const char* name, int32 defaultValue) {
    XApplication* app = GetApplication();
    return app ? app->GetPrefInt(name, defaultValue) : defaultValue;
}

bool TakesPart(XQPopupWindow* window) {
    return window && XWindowPlacement::TakesPart(window->Switches(), window->Name());
}

// The window positions' settings: INI format, user scope, organisation "Tarnholt", the
// application's name.
QSettings PositionSettings(const char* appName) {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarnholt"),
                     QString::fromUtf8(appName));
}

// A taking-part window's position into its group of the settings (not yet written out).
void WritePosition(QSettings& settings, XQPopupWindow* window) {
    settings.beginGroup(QString::fromUtf8(XGuiApp::WindowGroup(window->Name()).CStr()));
    XWindowPlacement::Save(
        window->Frame(), window->Switches().sizable, window->isVisible(),
        [](void* store, const char* name, int32 value) {
            auto* s = static_cast<QSettings*>(store);
            // The flag as a boolean, as the settings always held it.
            if (!std::strcmp(name, "visible"))
                s->setValue(QString::fromUtf8(name), value != 0);
            else
                s->setValue(QString::fromUtf8(name), value);
        },
        &settings);
    settings.endGroup();
}

}  // namespace

XGuiApp* GetGuiApp() {
    return gGuiApp;
}

XGuiApp::XGuiApp(int& argc, char** argv, const char* name) : XQtApplication(argc, argv, name) {
    // Made before main already; the call keeps them linked into every GUI program.
    BuildViewGlobalObjects();
    XFontRegistry::SetPrefIntReader(&ReadPrefInt);
    gGuiApp = this;
}

XGuiApp::~XGuiApp() {
    gGuiApp = nullptr;
    XFontRegistry::SetPrefIntReader(nullptr);
    for (XCommand* command : commands_) delete command;
    commands_.clear();
    windows_.clear();
}

// ---- start-up and exit ----------------------------------------------------------------------

void XGuiApp::InitFramework() {
    XApplication::InitFramework();
    // The control registry, the template attributes, the view monitors and the window
    // module, in that order.
    InitGuiModule();
}

bool XGuiApp::InitInstance() {
    XApplication::InitInstance();
    XResourceManager::Global().LoadResourcePacks();
    ResourcesLoaded();
    // Templates can bind a control to the full-screen toggle.
    (void)DefineTemplateConstant("X_TOGGLE_FULLSCREEN", kXMsgToggleFullScreen);  // or defined by an earlier start
    LoadColors();
    InstallCustomFonts();
    return true;
}

void XGuiApp::ExitInstance() {
    XResourceManager::Global().FlushCaches();
    XApplication::ExitInstance();
}

XResult XGuiApp::SaveSystemPrefs() {
    if (PrefsChanged()) SaveAllWindowPositions();
    // The saved parameters are written whatever moved: quitting must not lose them.
    return XApplication::SaveSystemPrefs();
}

void XGuiApp::ResourcesLoaded() {}

bool XGuiApp::DisplayArea(XRect& out) {
    out.Set(0, 0, 600, 800);
    return false;
}

QWidget* XGuiApp::MainWidget() {
    return nullptr;
}

// ---- the main looper ------------------------------------------------------------------------

void XGuiApp::MessageReceived(XMessage* message) {
    if (message) {
        switch (message->What()) {
            case kXMsgToggleFullScreen: ToggleFullScreen(); return;
            case kXMsgCloseWindow: {
                void* pointer = nullptr;
                if (message->FindPointer("_window", &pointer) != kXOk || !pointer) return;
                // Only a window that is still one of ours: a second request for the same
                // window finds it gone and does nothing.
                XWindowBase* window = static_cast<XWindowBase*>(pointer);
                if (!HasWindow(window)) return;
                window->SetVisible(false);
                delete window;
                return;
            }
            case kXMsgRunCommand: {
                void* widget = nullptr;
                if (message->FindPointer(kQtWindowField, &widget) != kXOk)
                    message->AddPointer(kQtWindowField, MainWidget());
                break;
            }
            default: break;
        }
    }
    XQtApplication::MessageReceived(message);
}

bool XGuiApp::Idle() {
    XApplication::Idle();
    XWindowBase::IdleAll();
    const uint32 now = XLooper::Now();
    if (!controlFlushed_ || now - lastControlFlush_ > kXControlFlushIntervalMs) {
        controlFlushed_ = true;
        lastControlFlush_ = now;
        XControl::FlushPendingUpdates();
        FlushQueuedTextLines();
    }
    XQView::IdleUpdateAll();
    return true;
}

// ---- windows --------------------------------------------------------------------------------

void XGuiApp::AddWindow(XWindowBase* window) {
    if (!window) return;
    Lock();
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
    if (!window->Looper()) AddHandler(window);
    Unlock();
}

void XGuiApp::RemoveWindow(XWindowBase* window) {
    if (!window) return;
    Lock();
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    if (window->Looper() == this) RemoveHandler(window);
    Unlock();
}

XWindowBase* XGuiApp::WindowAt(int32 index) const {
    if (index < 0 || index >= CountWindows()) return nullptr;
    return windows_[static_cast<size_t>(index)];
}

bool XGuiApp::HasWindow(const XWindowBase* window) const {
    return window && std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

XWindowBase* XGuiApp::NewWindow(const XRect& frame, const char*) {
    XWindow* window = new XWindow();
    window->SetFrame(frame);
    // A window is built when it is opened; this one opens at once.
    window->Build();
    window->SetVisible(true);
    return window;
}

// ---- commands -------------------------------------------------------------------------------

void XGuiApp::AddCommand(XCommand* command, const char* name, const char* shortcut) {
    if (!command) return;
    if (name && *name) command->Register(name, shortcut, false);
    commands_.push_back(command);
}

// ---- window positions -----------------------------------------------------------------------

XString XGuiApp::WindowGroup(const char* name) {
    XString group("/windows/");
    for (const char* s = name ? name : ""; *s; ++s) {
        group += *s == '\\' ? '/' : *s;
    }
    return group;
}

void XGuiApp::SaveWindowPosition(XQPopupWindow* window) {
    if (!TakesPart(window)) return;
    QSettings settings = PositionSettings(Name());
    WritePosition(settings, window);
    settings.sync();
}

void XGuiApp::RestoreWindowPosition(XQPopupWindow* window) {
    if (!TakesPart(window)) return;
    QSettings settings = PositionSettings(Name());
    settings.beginGroup(QString::fromUtf8(WindowGroup(window->Name()).CStr()));
    std::vector<XRect> screens;
    for (QScreen* screen : QGuiApplication::screens()) screens.push_back(XRect::FromQRect(screen->geometry()));
    XRect frame;
    const bool found = XWindowPlacement::Restore(
        window->Frame(), window->Switches().sizable, screens,
        [](void* store, const char* name, int32 fallback) {
            return static_cast<QSettings*>(store)->value(QString::fromUtf8(name), fallback).toInt();
        },
        &settings, frame);
    settings.endGroup();
    if (found) window->SetFrame(frame);
}

void XGuiApp::SaveAllWindowPositions() {
    // One settings object for all windows: the file is read and written once.
    QSettings settings = PositionSettings(Name());
    for (unsigned i = 0; i < CountTopLevelWindows(); ++i) {
        XQPopupWindow* window = TopLevelWindowAt(static_cast<int>(i));
        if (TakesPart(window)) WritePosition(settings, window);
    }
    settings.sync();
}

// ---- custom fonts ---------------------------------------------------------------------------

namespace {

// Makes a font file (a framework path) available to this process; false when it cannot be
// read as a font.
bool LoadFontFile(const char* path) {
    const std::string host = platform::ToHostPath(path).string();
    return QFontDatabase::addApplicationFont(QString::fromStdString(host)) >= 0;
}

}  // namespace

int32 XGuiApp::InstallCustomFonts() {
    return XInstallCustomFonts(&LoadFontFile);
}
