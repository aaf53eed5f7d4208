// XGuiApp on JUCE: the application object of the installer's GUI.
//
// An XApplication (the main looper, on the message thread) that keeps the program's
// commands, its main window with the key listener that routes unhandled keys to the
// shortcuts, and the positions of the top-level windows in the registry
// (HKEY_LOCAL_MACHINE\SOFTWARE\Tarnholt\<application>\windows\<window>). Its start-up
// registers the layout keywords, opens the resource archive, defines the template constants
// of the window messages, loads the colour table and installs the custom fonts; its idle work
// saves what changed and refreshes the waiting controls every 100 ms.
//
// JUCE drives it: the program runs its application through XJuceApplication
// (juce/XJuceApplication.h), which owns it, starts it from JUCE's initialise and ends it
// from JUCE's shutdown. A 1 ms timer on the message thread runs the looper's dispatch
// rounds; timers keep running inside modal loops. Each round also handles what waits on the
// display connection: the rounds keep JUCE's message queue busy, and its loop reads the
// display only when that queue is empty.
//
// A program derives its application class from XGuiApp and makes exactly one.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "core/XApplication.h"
#include "core/XMessageCodes.h"
#include "core/XRect.h"
#include "juce/views/XFont.h"  // CountLoadedTypefaces, for the programs that report it

class XCommand;
class XFolderEntry;

inline namespace juce_edition {

class XTopLevelWindow;
class XView;

// The application's reply port.
constexpr const char* kXAppReplyPortName = "app_reply";
constexpr int32 kXAppReplyPortCapacity = 255;

class XGuiApp : public XApplication {
public:
    XGuiApp(int argc, char** argv, const char* name);
    // Stops the idle timer and the joystick, deletes the commands of the command list.
    ~XGuiApp() override;

    // ---- start-up and exit ----
    bool HasGui() override { return true; }
    // The preference key and the framework's start, then the layout keywords and the
    // template attributes.
    void InitFramework() override;
    // The looper bound to this thread, the resource archive, "X_TOGGLE_FULLSCREEN" and
    // "X_CLOSE_REQUESTED", the colours (LoadColors), the custom fonts; true.
    bool InitInstance() override;
    // "Exiting THGui...", the resource caches emptied, "Exiting THCore...", then the core's
    // exit (the other threads joined, the framework stopped).
    void ExitInstance() override;
    // The core's quit (preferences, its log line, the quitting flag, the pause), then JUCE's
    // message loop is asked to end.
    void Quit() override;
    // Changed window positions, then the preferences as the core saves them.
    XResult SaveSystemPrefs() override;
    // The 1 ms timer on the message thread that runs IdleLoop.
    void StartIdleTimer() override;
    // The value's text through TranslateText ("MainMenu"); for an on/off parameter whose
    // text is empty, the translated text of 0.
    void Translate(XString& out, XParam* param, float value) override;
    // The text in the language of the program, for the context (a view's, "MainMenu" for
    // menus and values): this edition translates nothing, so the text as it stands.
    virtual XString TranslateText(const char* context, const char* text);
    // The application's class name (the registry keys of its windows and preferences carry
    // its name) and the class's one further text; a program answers its own.
    virtual const char* ClassName() { return Name(); }
    virtual const char* ClassText() { return "???"; }
    // The application's reply port ("app_reply", 255 messages), made with the application;
    // the framework's stop deletes it with the other ports.
    int32 ReplyPort() const { return replyPort_; }

    // ---- the main looper ----
    // 10000025 changes nothing; 10000045 hides and deletes the window in "_window" while it
    // is still a top-level window; 10000005 quits when QuitRequested agrees; the document
    // requests go to the document of their type (none: kXErrFailed), answered with 20000018
    // when a reply is owed; 20000025 without "pView" gets the main window's view; the rest
    // to the core.
    void MessageReceived(XMessage* message) override;
    // The core's preference check, then every 100 ms the waiting controls; true.
    bool Idle() override;

    // ---- listing rules of the file browser ----
    // Whether the file browser may list the path: a drive root answers DriveRule; hidden
    // entries and names matching "*.sys" or "autoexec.bat" (any case) do not.
    virtual bool IsListablePath(const char* path);
    // Whether a drive root is listed; every drive is.
    virtual bool DriveRule(const char* driveRoot);
    // The last component of the row's path (one trailing backslash ignored), stored as the
    // row's name; "Error" for no row.
    virtual XString FileDisplayName(XFolderEntry* row);
    XString DisplayNameForPath(const char* path);

    // ---- keys ----
    // The key as the framework's code and modifier bits (as the views get them) to the key
    // handler below. The main window's key listener calls it for a key that no view routes:
    // a view routes its keys itself (XView::keyPressed) and ends in the same handler.
    bool KeyPressed(const juce::KeyPress& key);
    // The application's key handler, for every key no view takes: RunShortcut for the key's
    // low byte; a program may answer otherwise.
    virtual bool KeyPressed(int32 key, int32 modifiers);

    // ---- main window ----
    // Moves the key listener from the previous main window to this one (null: none).
    void SetShortcutWindow(XTopLevelWindow* window);
    XTopLevelWindow* MainWindow() const { return mainWindow_; }
    // Puts the key listener on another window (a modal dialog) too, or takes it off again;
    // the main window keeps it.
    void ListenForKeys(XView& window, bool on);

    // ---- commands ----
    // Registers the command under name (when given) and keeps it until the application goes.
    void AddCommand(XCommand* command, const char* name, const char* shortcut);
    int32 CountCommands() const { return static_cast<int32>(commands_.size()); }

    // ---- window positions ----
    // Only windows that keep their position: "left", "top", for sizable windows "right"
    // and "bottom", and "visible".
    void SaveWindowPosition(XTopLevelWindow* window);
    // Applies the stored frame when it meets one of the screens; "visible" is not read.
    void RestoreWindowPosition(XTopLevelWindow* window);
    void SaveAllWindowPositions();
    // A window moved or was resized: the positions are saved with the next preferences.
    void SetWindowPositionsChanged();
    bool WindowPositionsChanged() const { return positionsChanged_; }
    // "HKEY_LOCAL_MACHINE\SOFTWARE\Tarnholt\<application>\windows\<window>".
    XString WindowKeyPath(const char* windowName) const;

    // ---- custom fonts ----
    // See XInstallCustomFonts; each font is loaded with LoadTypefaceFile (juce/XFont.h), so
    // views draw in it when they ask for its family.
    int32 InstallCustomFonts();

    // The command line as JUCE's runner gives it (the arguments joined by spaces).
    void SetCommandLine(const char* text) { commandLine_ = text ? text : ""; }
    const XString& CommandLine() const { return commandLine_; }

    // Dispatch rounds the idle timer has run (for diagnostics).
    uint64 IdleTicks() const { return idleTicks_; }

    // ---- the display connection ----
    // The descriptors JUCE's message loop watches but its own message queue's: the display
    // connections, whose events (input, exposed areas) a loop of the program's own handles.
    static std::vector<int> DisplayDescriptors();
    // Handles every event waiting on those display connections (DisplayDescriptors), read or
    // not yet read, as JUCE's loop would; nothing when none waits.
    static void HandleDisplayEvents(const std::vector<int>& displays);

private:
    class KeyRouter;
    void AnswerDocumentRequest(XMessage* message);
    class IdleTimer;
    class Joystick;

    std::unique_ptr<KeyRouter> keyRouter_;
    std::unique_ptr<IdleTimer> idleTimer_;
    std::unique_ptr<Joystick> joystick_;
    std::vector<XCommand*> commands_;
    XString commandLine_;
    XTopLevelWindow* mainWindow_ = nullptr;
    int32 replyPort_ = -1;
    bool positionsChanged_ = false;
    bool controlsFlushed_ = false;
    uint32 lastControlFlush_ = 0;
    uint64 idleTicks_ = 0;
};

// The GUI application from the end of its construction until its destructor starts.
XGuiApp* GetGuiApp();

}  // namespace juce_edition
