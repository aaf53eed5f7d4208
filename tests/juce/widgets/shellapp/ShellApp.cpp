// A program shaped like the installer, for the end-to-end tests of the application layer:
// JUCE's runner, the adapter and an XGuiApp with a main window and a tool window from
// templates, a pulse, messages from another thread, a modal loop, the document requests and
// the quit path. It writes what it sees to "log.txt" with the prefix "ShellApp: ".
//
// Options: --fast-exit (no exit pauses), --quit-after=MS (posts the quit request),
// --thread-posts=N (a thread posts N messages), --modal-ms=MS (a nested message loop in a
// message handler once the first pulse fired, for MS and until two pulses came in it),
// --exit-hook (names the process-wide objects on stdout as they go), --idle (the main window
// alone and nothing to do, for measuring).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/XApplication.h"
#include "core/XGlobalObjects.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XMessenger.h"
#include "models/XTemplateParser.h"
#include "juce/views/XControlRegistry.h"
#include "juce/base/XFileOps.h"
#include "juce/views/XGuiApp.h"
#include "juce/views/XJuceApplication.h"
#include "juce/views/XJuceFile.h"
#include "juce/views/XTemplateReader.h"
#include "juce/views/XQPopupWindow.h"
#include "juce/widgets/XWidgetControls.h"

namespace {

constexpr int32 kThreadMessage = 4711;
constexpr int32 kModalMessage = 4712;
constexpr int32 kPulseCode = 1;
constexpr int32 kQuitPulse = 2;

struct Options {
    int quitAfterMs = 0;
    int threadPosts = 0;
    int modalMs = 0;
    bool fastExit = false;
    bool exitHook = false;
    bool idle = false;
};

Options gOptions;

int NumberOption(const char* arg, const char* name) {
    const size_t n = std::strlen(name);
    return std::strncmp(arg, name, n) == 0 ? std::atoi(arg + n) : -1;
}

bool WindowTemplate(const char* name, XString& out) {
    if (!std::strcmp(name, "ShellMain")) {
        out =
            "view:popupwindow\n"
            "name:Main\n"
            "label:Shell\n"
            "frame:100,100,500,400\n"
            "style:savewindowpos,canmove\n";
        return true;
    }
    if (!std::strcmp(name, "ShellTool")) {
        out =
            "view:popupwindow\n"
            "name:Tool\n"
            "frame:0,0,100,60\n"
            "style:noframe,backmost,centeronparent\n";
        return true;
    }
    return false;
}

void ExitHook(const char* name) {
    std::printf("exit: %s\n", name);
    std::fflush(stdout);
}

// Answers of the document requests.
class ReplyCatcher : public XHandler {
public:
    ReplyCatcher() : XHandler("ShellReplies") {}
    void MessageReceived(XMessage* message) override {
        if (message && message->What() == kXMsgDocumentResult)
            LogPrintf("ShellApp: document reply result=0x%08X", static_cast<uint32>(message->GetInt32("result")));
    }
};

class ShellApp : public XGuiApp {
public:
    ShellApp(int argc, char** argv) : XGuiApp(argc, argv, "ShellApp") {}
    ~ShellApp() override {
        if (thread_.joinable()) thread_.join();
        delete tool_;
        delete main_;
    }

    void InitFramework() override {
        XGuiApp::InitFramework();
        InstallWidgetControls();
        LogPrintf("ShellApp: framework started, %d layout keywords", XControlRegistry::Count());
    }

    bool InitInstance() override {
        XGuiApp::InitInstance();
        int32 close = 0, full = 0;
        FindTemplateConstant("X_CLOSE_REQUESTED", &close);
        FindTemplateConstant("X_TOGGLE_FULLSCREEN", &full);
        LogPrintf("ShellApp: started, X_CLOSE_REQUESTED=%d X_TOGGLE_FULLSCREEN=%d, %d fonts loaded", close, full,
                  CountLoadedTypefaces());
        XTemplateReader::SetTextSource(&WindowTemplate);
        main_ = new XQPopupWindow();
        main_->ApplyTemplate("ShellMain");
        SetShortcutWindow(main_);
        main_->Open();
        if (gOptions.idle) return true;
        tool_ = new XQPopupWindow();
        tool_->ApplyTemplate("ShellTool");
        tool_->Open();
        const XRect m = main_->Frame(), t = tool_->Frame();
        LogPrintf("ShellApp: %u windows, main %d,%d,%d,%d tool %d,%d,%d,%d", CountTopLevelWindows(), m.left, m.top,
                  m.right, m.bottom, t.left, t.top, t.right, t.bottom);
        AddHandler(&replies_);
        AddPulse(this, kPulseCode, 50);
        if (gOptions.quitAfterMs > 0) AddPulse(this, kQuitPulse, uint32(gOptions.quitAfterMs), true);
        if (gOptions.threadPosts > 0) {
            thread_ = std::thread([this] {
                for (int i = 0; i < gOptions.threadPosts; ++i) {
                    XMessage m(kThreadMessage);
                    if (PostMessage(&m) != kXOk) LogPrintf("ShellApp: a thread message could not be posted");
                }
            });
        }
        for (int32 what : {kXMsgDocumentOpen, kXMsgDocumentNew}) {
            XMessage request(what);
            request.AddString("docPath", "C:\\Nothing.doc");
            if (XMessenger(this).SendMessage(&request, &replies_) != kXOk)
                LogPrintf("ShellApp: document request %d could not be sent", int(what));
        }
        return true;
    }

    void ExitInstance() override {
        LogPrintf("ShellApp: %d pulses, %d thread messages, %d pulses in the modal loop", pulses_, threadMessages_,
                  modalPulses_);
        RemoveHandler(&replies_);
        XGuiApp::ExitInstance();
    }

    void HandlePulse(int32 code) override {
        if (code == kQuitPulse) {
            LogPrintf("ShellApp: quit requested");
            XMessage quit(kXMsgQuit);
            if (PostMessage(&quit) != kXOk) LogPrintf("ShellApp: the quit could not be posted");
            return;
        }
        ++pulses_;
        if (inModal_) ++modalPulses_;
        if (pulses_ == 1 && gOptions.modalMs > 0) {
            XMessage modal(kModalMessage);
            if (PostMessage(&modal) != kXOk) LogPrintf("ShellApp: the modal message could not be posted");
        }
    }

    void MessageReceived(XMessage* message) override {
        if (message && message->What() == kModalMessage) {
            inModal_ = true;
            // A nested loop, as a modal dialog runs one: the timer keeps the queue moving.
            // It runs its time, and on a loaded machine on until two pulses have come in it
            // (10 s at most), so that a slow start is not taken for pulses that stopped.
            juce::MessageManager* messages = juce::MessageManager::getInstance();
            const auto start = std::chrono::steady_clock::now();
            messages->runDispatchLoopUntil(gOptions.modalMs);
            while (modalPulses_ < 2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
                messages->runDispatchLoopUntil(20);
            inModal_ = false;
            return;
        }
        if (message && message->What() == kThreadMessage) {
            ++threadMessages_;
            return;
        }
        if (message && (message->What() == kXMsgJoystickDown || message->What() == kXMsgJoystickUp)) {
            LogPrintf("ShellApp: joystick %s buttonIndex=%d", message->What() == kXMsgJoystickDown ? "down" : "up",
                      message->GetInt32("buttonIndex"));
            return;
        }
        XGuiApp::MessageReceived(message);
    }

private:
    XQPopupWindow* main_ = nullptr;
    XQPopupWindow* tool_ = nullptr;
    ReplyCatcher replies_;
    std::thread thread_;
    int pulses_ = 0;
    int modalPulses_ = 0;
    int threadMessages_ = 0;
    bool inModal_ = false;
};

XGuiApp* MakeShellApp(int argc, char** argv) {
    return new ShellApp(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    StartJuceProgram();
    for (int i = 1; i < argc; ++i) {
        int v;
        if ((v = NumberOption(argv[i], "--quit-after=")) >= 0) gOptions.quitAfterMs = v;
        if ((v = NumberOption(argv[i], "--thread-posts=")) >= 0) gOptions.threadPosts = v;
        if ((v = NumberOption(argv[i], "--modal-ms=")) >= 0) gOptions.modalMs = v;
        if (!std::strcmp(argv[i], "--fast-exit")) gOptions.fastExit = true;
        if (!std::strcmp(argv[i], "--exit-hook")) gOptions.exitHook = true;
        if (!std::strcmp(argv[i], "--idle")) gOptions.idle = true;
    }
    if (gOptions.fastExit) XApplication::SetExitPauses(0, 0);
    if (gOptions.exitHook) SetGlobalExitHook(&ExitHook);
    return RunJuceApplication(argc, argv, &MakeShellApp);
}
