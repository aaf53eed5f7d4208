// JUCE's application object for a framework program.
//
// JUCE's runner owns this adapter and the adapter owns the program's XGuiApp: one owner
// each. JUCE's initialise hook stores the command line in the application and runs it
// (XApplication::Run: the framework's start, the program's start, the 1 ms idle timer);
// JUCE's shutdown hook sets the quitting flag, runs ExitInstance, logs "All Modules
// Exited." and closes the framework log with its last line; the adapter's destructor
// deletes the application. The application's Quit ends JUCE's message loop.
//
// Without a display the program does not start: one line on stderr and in "log.txt", and
// the process answers 1.
//
// main is StartJuceProgram(), then RunJuceApplication(argc, argv, &MakeMyApp).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

inline namespace juce_edition {

class XGuiApp;

// The line written when there is no display.
constexpr const char* kXNoDisplayText = "No display: cannot open a window (is DISPLAY set to a running X server?)";

class XJuceApplication : public juce::JUCEApplication {
public:
    // Makes the program's application object (on the main thread, JUCE initialised).
    using Maker = XGuiApp* (*)(int argc, char** argv);

    XJuceApplication(Maker make, int argc, char** argv);
    // Deletes the application object.
    ~XJuceApplication() override;

    // The application's name (its class name for the installer).
    const juce::String getApplicationName() override;
    // Empty: the program has no version of JUCE's.
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}
    // The command line into the application, then XApplication::Run and the message loop
    // until the quit; without a display the failure line and the end.
    void initialise(const juce::String& commandLine) override;
    // The quitting flag, ExitInstance, "All Modules Exited.", the log closed.
    void shutdown() override;

    XGuiApp* Application() const { return app_.get(); }

private:
    // Longest stretch of the loop between two looks at JUCE's quit flag besides the ones after
    // each round.
    static constexpr int kLoopSliceMs = 100;
    void RunUntilQuit();

    std::unique_ptr<XGuiApp> app_;
    bool started_ = false;
};

// What every JUCE program needs before anything else runs: the installer's edition of the
// core (its rules, JUCE's file streams, its framework start and stop). Call it first thing
// in main, before any thread and before the toolkit starts; RunJuceApplication calls it
// too, so a program started through it cannot run half-configured.
void StartJuceProgram();

// Runs the program under JUCE's runner (StartJuceProgram first); answers the process's
// exit code.
int RunJuceApplication(int argc, char** argv, XJuceApplication::Maker make);

// Whether JUCE sees a display to open windows on.
bool HasDisplay();

}  // namespace juce_edition
