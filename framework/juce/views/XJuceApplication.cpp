#include "juce/views/XJuceApplication.h"

#include <cstdio>

#include "core/XLog.h"
#include "core/XThreads.h"
#include "juce/base/XFileOps.h"
#include "juce/base/XInstallJuceEdition.h"
#include "juce/views/XGuiApp.h"
#include "juce/views/XJuceFile.h"

inline namespace juce_edition {

namespace {

XJuceApplication::Maker gMaker = nullptr;
int gArgc = 0;
char** gArgv = nullptr;

juce::JUCEApplicationBase* CreateAdapter() {
    return new XJuceApplication(gMaker, gArgc, gArgv);
}

}  // namespace

bool HasDisplay() {
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

XJuceApplication::XJuceApplication(Maker make, int argc, char** argv) : app_(make ? make(argc, argv) : nullptr) {}

XJuceApplication::~XJuceApplication() {
    app_.reset();
}

const juce::String XJuceApplication::getApplicationName() {
    return app_ ? juce::String::fromUTF8(app_->Name()) : juce::String();
}

const juce::String XJuceApplication::getApplicationVersion() {
    return {};
}

void XJuceApplication::initialise(const juce::String& commandLine) {
    if (!app_) {
        setApplicationReturnValue(1);
        quit();
        return;
    }
    if (!HasDisplay()) {
        // JUCE cannot place a window without a display: stop before the first one.
        std::fprintf(stderr, "%s\n", kXNoDisplayText);
        OpenFrameworkLog();
        LogPrintf("%s", kXNoDisplayText);
        CloseFrameworkLog();
        setApplicationReturnValue(1);
        quit();
        return;
    }
    app_->SetCommandLine(commandLine.toRawUTF8());
    app_->Run();
    if (app_->StartFailed()) {
        // Said on stderr and in the log by Run; nothing was started that must end.
        setApplicationReturnValue(1);
        quit();
        return;
    }
    started_ = true;
    RunUntilQuit();
}

void XJuceApplication::RunUntilQuit() {
    // JUCE's own loop looks at its quit flag only after a round in which it handled something
    // itself. When a nested loop (a modal box's) takes the quit message and its last round
    // found nothing, that loop sleeps on, and once quitting nothing wakes it: JUCE posts no
    // more messages, its timers' included. The program's loop therefore runs here, in
    // slices that look at the flag after every round; JUCE's loop, entered once initialise
    // has returned, finds it set and ends at once.
    juce::MessageManager* messages = juce::MessageManager::getInstance();
    while (messages->runDispatchLoopUntil(kLoopSliceMs)) {}
}

void XJuceApplication::shutdown() {
    if (!started_) return;
    SetQuitting(true);
    app_->ExitInstance();
    LogPrintf("All Modules Exited.");
    CloseFrameworkLog();
}

void StartJuceProgram() {
    InstallJuceEdition(&MakeJuceFileStreams);
}

int RunJuceApplication(int argc, char** argv, XJuceApplication::Maker make) {
    // Idempotent, so a main that already called it loses nothing; one that forgot still
    // runs the installer's edition, set before JUCE starts its threads.
    StartJuceProgram();
    gMaker = make;
    gArgc = argc;
    gArgv = argv;
    juce::JUCEApplicationBase::createInstance = &CreateAdapter;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}

}  // namespace juce_edition
