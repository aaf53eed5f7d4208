// XGuiApp on JUCE: start-up, idle work, window positions, keys, custom fonts, joystick.
#include "juce/views/XGuiApp.h"

#include <fcntl.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <strings.h>
#include <mutex>
#include <thread>

#include "core/XCommand.h"
#include "models/XCustomFonts.h"
#include "core/XDocument.h"
#include "core/XFileUtils.h"
#include "core/XFolderScan.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XPort.h"
#include "models/XTemplateParser.h"
#include "models/XWindowSwitches.h"
#include "juce/views/XControl.h"
#include "juce/views/XControlRegistry.h"
#include "juce/base/XFileOps.h"
#include "juce/views/XFont.h"
#include "juce/views/XKeys.h"
#include "juce/base/XRegistryValues.h"
#include "juce/views/XResourceManager.h"
#include "juce/views/XTopLevelWindow.h"
#include "juce/views/XView.h"
#include "juce/base/XVirtualBlockPool.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "editions/XJuceEdition.h"

inline namespace juce_edition {

namespace {

XGuiApp* gGuiApp = nullptr;

// The registry key of a window's position, held for one save or restore.
struct PositionKey {
    XString path;
};

void WritePositionValue(void* store, const char* name, int32 value) {
    WriteRegistryDword(static_cast<PositionKey*>(store)->path.CStr(), name, value);
}

int32 ReadPositionValue(void* store, const char* name, int32 fallback) {
    return ReadRegistryDword(static_cast<PositionKey*>(store)->path.CStr(), name, fallback);
}

}  // namespace

// ---- the key listener of the main window ------------------------------------------------------

class XGuiApp::KeyRouter : public juce::KeyListener {
public:
    explicit KeyRouter(XGuiApp& app) : app_(app) {}
    // A window that is a view routes its keys itself, ending in the same key handler (once
    // per key): the listener answers only for other components.
    bool keyPressed(const juce::KeyPress& key, juce::Component* component) override {
        if (dynamic_cast<XView*>(component)) return false;
        return app_.KeyPressed(key);
    }

private:
    XGuiApp& app_;
};

// ---- the idle timer ---------------------------------------------------------------------------

// Each tick hands the round to a message of its own: JUCE does not call its timers again
// until a timer callback has returned, so a round that runs a modal loop (a dialog) from
// inside the callback would stop every timer for that long. From a message, the round may
// nest: the ticks go on inside the modal loop and run the nested rounds.
//
// JUCE's loop handles its queued messages until none is left before it reads the display
// or ends a modal loop, and the next tick's message is posted while a round sleeps: left
// alone, the queue would seldom be empty. A tick right after a round therefore starts none
// (timerCallback), and each round ends by handling the display's waiting events itself: once
// the display library has read an event off the connection (while it waited for a reply),
// nothing wakes JUCE's loop for it until more input comes.
class XGuiApp::IdleTimer : public juce::Timer,
                           private juce::AsyncUpdater,
                           private juce::LinuxEventLoopInternal::Listener {
public:
    explicit IdleTimer(XGuiApp& app) : app_(app) {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
    }
    ~IdleTimer() override {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
        cancelPendingUpdate();
    }
    void Stop() {
        stopTimer();
        cancelPendingUpdate();
    }
    // A tick that comes within 1 ms of the last round's end starts none: the tick was
    // posted while that round slept, and JUCE goes back to its loop (the display, the end
    // of a modal loop) only once its queue is empty.
    void timerCallback() override {
        if (std::chrono::steady_clock::now() - roundEnded_ >= std::chrono::milliseconds(1)) triggerAsyncUpdate();
    }

private:
    void handleAsyncUpdate() override {
        ++app_.idleTicks_;
        app_.IdleLoop();
        // The display connections are looked up again only when JUCE's set of descriptors
        // has changed, not in every round.
        if (displaysChanged_.exchange(false)) displays_ = XGuiApp::DisplayDescriptors();
        XGuiApp::HandleDisplayEvents(displays_);
        roundEnded_ = std::chrono::steady_clock::now();
    }
    void fdCallbacksChanged() override { displaysChanged_ = true; }

    XGuiApp& app_;
    std::chrono::steady_clock::time_point roundEnded_;
    std::atomic<bool> displaysChanged_{true};
    std::vector<int> displays_;
};

// ---- joystick buttons -------------------------------------------------------------------------

// Reads Linux joystick events (8 bytes each: time, value, type, number) from the device on a
// thread of its own and posts each change of the first two buttons to the application.
class XGuiApp::Joystick {
public:
    Joystick(XGuiApp& app, const std::string& path) : app_(app) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) return;
        thread_ = std::thread([this] { Read(); });
    }
    ~Joystick() {
        if (thread_.joinable()) {
            const char stop = 1;
            (void)!::write(wake_[1], &stop, 1);
            thread_.join();
        }
        for (int fd : {fd_, wake_[0], wake_[1]})
            if (fd >= 0) ::close(fd);
    }

private:
    void Read() {
        unsigned char pending[8];
        size_t have = 0;
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            const ssize_t n = ::read(fd_, pending + have, sizeof pending - have);
            if (n == 0) return;  // unplugged, or the writer of a pipe went away
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                return;
            }
            have += static_cast<size_t>(n);
            if (have < sizeof pending) continue;
            have = 0;
            const int16 value = static_cast<int16>(pending[4] | (pending[5] << 8));
            const uint8 type = pending[6];
            const uint8 number = pending[7];
            // Buttons only, not the device's report of their state when it is opened.
            if (type != 0x01 || number > 1) continue;
            const bool down = value != 0;
            LogPrintf("Joystick Button %d %s", number + 1, down ? "Down" : "Up");
            XMessage message(down ? kXMsgJoystickDown : kXMsgJoystickUp);
            message.AddInt32("buttonIndex", number);
            if (app_.PostMessage(&message) != kXOk) LogPrintf("Joystick Button %d could not be posted", number + 1);
        }
    }

    XGuiApp& app_;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// ---- XGuiApp ----------------------------------------------------------------------------------

XGuiApp* GetGuiApp() {
    return gGuiApp;
}

XGuiApp::XGuiApp(int argc, char** argv, const char* name)
    : XApplication(argc, argv, name), keyRouter_(std::make_unique<KeyRouter>(*this)) {
    // Made before main already; the call keeps it linked into every GUI program.
    VirtualBlockPool();
    replyPort_ = CreatePort(kXAppReplyPortName, kXAppReplyPortCapacity);
    gGuiApp = this;
}

XGuiApp::~XGuiApp() {
    gGuiApp = nullptr;
    idleTimer_.reset();
    joystick_.reset();
    SetShortcutWindow(nullptr);
    for (XCommand* command : commands_) delete command;
    commands_.clear();
    // Gone already when the framework stopped: then nothing happens.
    if (replyPort_ >= 0) DeletePort(replyPort_);
}

void XGuiApp::InitFramework() {
    XApplication::InitFramework();
    InitGuiModule();
}

bool XGuiApp::InitInstance() {
    XApplication::InitInstance();
    XResourceManager& resources = XResourceManager::Global();
    resources.SetApplication(Name(), "");
    resources.OpenArchive();
    // Templates can bind a control to these messages; a constant defined before stays.
    (void)DefineTemplateConstant("X_TOGGLE_FULLSCREEN", kXMsgToggleFullScreen);
    (void)DefineTemplateConstant("X_CLOSE_REQUESTED", kXMsgCloseRequested);
    LoadColors();
    InstallCustomFonts();
    const std::string joystick = platform::JoystickDevicePath();
    if (!joystick.empty()) joystick_ = std::make_unique<Joystick>(*this, joystick);
    return true;
}

void XGuiApp::ExitInstance() {
    LogPrintf("Exiting THGui...");
    if (idleTimer_) idleTimer_->Stop();
    joystick_.reset();
    XResourceManager::Global().FlushCaches();
    LogPrintf("Exiting THCore...");
    XApplication::ExitInstance();
}

void XGuiApp::Quit() {
    XApplication::Quit();
    if (idleTimer_) idleTimer_->Stop();
    if (juce::JUCEApplicationBase::getInstance()) juce::JUCEApplicationBase::quit();
}

XResult XGuiApp::SaveSystemPrefs() {
    if (positionsChanged_) {
        SaveAllWindowPositions();
        positionsChanged_ = false;
    }
    // The preferences are written whether or not a window moved.
    return XApplication::SaveSystemPrefs();
}

void XGuiApp::StartIdleTimer() {
    if (!idleTimer_) idleTimer_ = std::make_unique<IdleTimer>(*this);
    idleTimer_->startTimer(1);
}

std::vector<int> XGuiApp::DisplayDescriptors() {
    std::vector<int> found;
    if (!juce::MessageManager::getInstanceWithoutCreating()) return found;
    // Connected sockets only, and not JUCE's message queue: a socket pair, whose peer has no
    // address.
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds()) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
        if (peer.ss_family == AF_UNIX && length <= sizeof(sa_family_t)) continue;
        found.push_back(fd);
    }
    return found;
}

void XGuiApp::HandleDisplayEvents(const std::vector<int>& displays) {
    // JUCE's handler of a display asks the display library for what is pending (already
    // read or on the connection) and returns at once when nothing is.
    for (const int fd : displays) juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
}

void XGuiApp::Translate(XString& out, XParam* param, float value) {
    if (!param) return;
    out = TranslateText("MainMenu", param->ValueText(value));
    if (out.IsEmpty() && param->Unit() == kXUnitOnOff) out = TranslateText("MainMenu", param->ValueText(0.0));
}

XString XGuiApp::TranslateText(const char*, const char* text) {
    return XString(text ? text : "");
}

// ---- the main looper --------------------------------------------------------------------------

void XGuiApp::MessageReceived(XMessage* message) {
    if (message) {
        switch (message->What()) {
            case kXMsgToggleFullScreen: return;
            case kXMsgCloseWindow: {
                void* pointer = nullptr;
                if (message->FindPointer("_window", &pointer) != kXOk) return;
                // Only a window that is still one of ours: a second request for the same
                // window finds it gone and does nothing.
                XTopLevelWindow* window = FindTopLevelWindow(pointer);
                if (!window) return;
                XView& view = window->WindowView();
                view.Hide();
                delete &view;
                return;
            }
            case kXMsgQuit:
                if (QuitRequested()) Quit();
                return;
            case kXMsgDocumentOpen:
            case kXMsgDocumentNew:
            case kXMsgDocumentOpenUntitled: AnswerDocumentRequest(message); return;
            case kXMsgRunCommand: {
                void* view = nullptr;
                if (message->FindPointer(kJuceWindowField, &view) != kXOk)
                    message->AddPointer(kJuceWindowField, mainWindow_ ? &mainWindow_->WindowView() : nullptr);
                break;
            }
            default: break;
        }
    }
    XApplication::MessageReceived(message);
}

void XGuiApp::AnswerDocumentRequest(XMessage* message) {
    const char* type = nullptr;
    if (message->What() == kXMsgDocumentOpen || message->FindString("docTypeName", &type) != kXOk || !type || !*type)
        type = DefaultDocType();
    const char* path = nullptr;
    (void)message->FindString("docPath", &path);  // no path: the document answers a null one
    XResult result = kXErrFailed;
    if (XDocument* document = DocumentByType(type)) {
        switch (message->What()) {
            case kXMsgDocumentOpen: result = document->Open(path); break;
            case kXMsgDocumentNew: result = document->NewFrom(path); break;
            default: result = document->OpenAsUntitled(path); break;
        }
    }
    if (message->IsReplyPending()) {
        XMessage reply(kXMsgDocumentResult);
        reply.AddInt32("result", result);
        message->SendReply(&reply);
    }
}

bool XGuiApp::Idle() {
    XApplication::Idle();
    const uint32 now = XLooper::Now();
    if (!controlsFlushed_ || now - lastControlFlush_ >= kXControlFlushIntervalMs) {
        controlsFlushed_ = true;
        lastControlFlush_ = now;
        XControl::FlushPendingUpdates();
    }
    return true;
}

// ---- listing rules ----------------------------------------------------------------------------

namespace {

// "*.sys;autoexec.bat": a pattern with "*" or a leading "." matches by extension, any other
// by the whole name; case is ignored.
bool MatchesUnlistedPattern(const std::string& name) {
    static const char* const kPatterns[] = {"*.sys", "autoexec.bat"};
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (const char* pattern : kPatterns) {
        const std::string p(pattern);
        if (p.find('*') != std::string::npos || p[0] == '.') {
            const std::string wanted = p.substr(p.rfind('.') + 1);
            if (dot != std::string::npos && strcasecmp(extension.c_str(), wanted.c_str()) == 0) return true;
        } else if (strcasecmp(name.c_str(), p.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool XGuiApp::IsListablePath(const char* path) {
    if (!path || !*path) return false;
    if (XIsDrivePath(path)) return DriveRule(path);
    if (XIsHidden(path)) return false;
    XString name;
    XString(path).LastPathComponent(name);
    return !MatchesUnlistedPattern(name.CStr());
}

bool XGuiApp::DriveRule(const char*) {
    return true;
}

XString XGuiApp::FileDisplayName(XFolderEntry* row) {
    if (!row) return XString("Error");
    std::string path = row->fPath.CStr();
    if (!path.empty() && path.back() == '\\') path.pop_back();
    XString name;
    XString(path.c_str()).LastPathComponent(name);
    row->fName = name;
    return name;
}

XString XGuiApp::DisplayNameForPath(const char* path) {
    XFolderEntry row;
    row.fPath = path ? path : "";
    return FileDisplayName(&row);
}

// ---- keys and the main window -----------------------------------------------------------------

bool XGuiApp::KeyPressed(const juce::KeyPress& key) {
    return KeyPressed(FrameworkKeyCode(key), FrameworkModifiers(key.getModifiers()));
}

bool XGuiApp::KeyPressed(int32 key, int32 modifiers) {
    return RunShortcut(static_cast<uint8>(key & 0xFF), static_cast<uint8>(modifiers));
}

void XGuiApp::SetShortcutWindow(XTopLevelWindow* window) {
    if (mainWindow_) mainWindow_->WindowView().removeKeyListener(keyRouter_.get());
    mainWindow_ = window;
    if (mainWindow_) mainWindow_->WindowView().addKeyListener(keyRouter_.get());
}

void XGuiApp::ListenForKeys(XView& window, bool on) {
    if (mainWindow_ && &mainWindow_->WindowView() == &window) return;
    if (on)
        window.addKeyListener(keyRouter_.get());
    else
        window.removeKeyListener(keyRouter_.get());
}

// ---- commands ---------------------------------------------------------------------------------

void XGuiApp::AddCommand(XCommand* command, const char* name, const char* shortcut) {
    if (!command) return;
    if (name && *name) command->Register(name, shortcut, false);
    commands_.push_back(command);
}

// ---- window positions -------------------------------------------------------------------------

XString XGuiApp::WindowKeyPath(const char* windowName) const {
    XRegistryPath key("Tarnholt", Name());
    key.AppendSubKey("windows");
    key.AppendSubKey(windowName);
    return XString(key.Path());
}

void XGuiApp::SaveWindowPosition(XTopLevelWindow* window) {
    if (!window || !window->SavesPosition()) return;
    XView& view = window->WindowView();
    PositionKey key{WindowKeyPath(view.Name())};
    XWindowPlacement::Save(window->WindowRect(), window->IsSizable(), view.isVisible(), &WritePositionValue, &key);
}

void XGuiApp::RestoreWindowPosition(XTopLevelWindow* window) {
    if (!window || !window->SavesPosition()) return;
    PositionKey key{WindowKeyPath(window->WindowView().Name())};
    std::vector<XRect> screens;
    for (int32 i = 0; i < XView::ScreenCount(); ++i) screens.push_back(XView::ScreenArea(i));
    XRect frame;
    if (XWindowPlacement::Restore(window->WindowRect(), window->IsSizable(), screens, &ReadPositionValue, &key, frame))
        window->SetWindowFrame(frame);
}

void XGuiApp::SaveAllWindowPositions() {
    for (unsigned i = 0; i < CountTopLevelWindows(); ++i) SaveWindowPosition(TopLevelWindowAt(static_cast<int>(i)));
}

void XGuiApp::SetWindowPositionsChanged() {
    positionsChanged_ = true;
    // The idle work saves changed preferences within two seconds.
    SetPrefsChanged(true);
}

// ---- custom fonts -----------------------------------------------------------------------------

int32 XGuiApp::InstallCustomFonts() {
    return XInstallCustomFonts(&LoadTypefaceFile);
}

}  // namespace juce_edition
