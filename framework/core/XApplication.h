// XApplication: the application object of a framework program and its main looper, driven
// on the main thread. It owns the start-up sequence (Run), the idle tick that runs the
// looper's dispatch rounds, the preferences in the registry, the table of handlers by what
// code, the command message 20000025 and the quit and exit path.
//
// The toolkit-independent part lives here; a toolkit layer derives from it, starts the idle
// timer (StartIdleTimer) and ends its event loop from its own Quit.
//
// Exit is ordered: Quit saves the preferences and sets the quitting flag; the program then
// calls ExitInstance, which asks the framework's own threads to stop and joins them, then
// stops the framework (closing the log with its last line); main returns and the global
// objects are destroyed in reverse order. Nothing here ends a thread or the process.
#pragma once

#include <vector>

#include "core/XLooper.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "platform/Registry.h"

class XDocument;
class XParam;
class XParamSet;
class PrefDoc;

// The preference key below HKEY_LOCAL_MACHINE; %s is the application's name.
constexpr const char* kXPrefsKeyFormat = "SOFTWARE\\Tarnholt\\%s\\Prefs";
// A GUI application's idle work refreshes the waiting controls at most this often.
constexpr uint32 kXControlFlushIntervalMs = 100;

// Threads: made, run, quit and destroyed on the main thread; other threads only post to it and call GetApplication().
class XApplication : public XLooper {
public:
    // name: the application's name (also the main looper's name). The main looper's thread
    // is the constructing thread.
    XApplication(int argc, char** argv, const char* name);
    // Sets the quitting flag, quits every other looper and destroys the parts. Never ends
    // the thread or the process.
    ~XApplication() override;

    // --- operations a program overrides ---
    virtual bool HasGui();
    // CreatePrefsKey, then StartFramework.
    virtual void InitFramework();
    // Records the calling thread as the main looper's thread; true. Subclasses call it first.
    virtual bool InitInstance();
    // Stops and joins the framework's other threads, then stops the framework (the log
    // closes with its last line).
    virtual void ExitInstance();
    virtual void LoadColors();
    // One non-blocking dispatch round of the main looper (then a 1 ms sleep).
    virtual void DispatchNow();
    virtual XHandler* HandlerForCode(int32 what);
    // Enters (or replaces) the handler for what; null removes the entry.
    virtual void RegisterHandlerForCode(int32 what, XHandler* handler);
    // The command registered under the key's shortcut text runs through a 20000025 message
    // to the main looper; false when no command has that shortcut.
    virtual bool RunShortcut(uint8 key, uint8 modifiers);
    // out = the short text of value of param (its name for an on/off parameter whose short
    // text is empty), translated with the context "MainMenu". Without a parameter out is
    // left alone.
    virtual void Translate(XString& out, XParam* param, float value);
    // Creates the preference key.
    virtual void CreatePrefsKey();
    // Writes the preferences: the saved parameters of the registered sets go to the
    // preference key, and the preference document writes its text when it has a target.
    // Clears the preferences-changed flag. 0, or the first failure.
    virtual XResult SaveSystemPrefs();
    // The application's name (the name given to the constructor unless overridden).
    const char* Name() const override;
    virtual const char* DefaultDocType();
    // The application folder; the current folder replaces it at start when readable.
    virtual void AppFolder(XString& out);
    // "0.0.000".
    virtual const char* VersionText();
    virtual XDocument* CurrentDocument();
    virtual XDocument* DocumentByType(const char* type);
    // Toolkit layer: start the idle timer that calls IdleLoop as often as the event loop
    // allows. Nothing here.
    virtual void StartIdleTimer();

    // --- the main looper ---
    // 20000025 runs the command named by "commandname" when it agrees; the rest goes to the
    // handler's default.
    void MessageReceived(XMessage* message) override;
    // Echoes are taken; a message whose what code has a handler of another looper is posted
    // to that handler instead and not queued here (queued here only when that post fails).
    bool AcceptMessage(XMessage* message) override;
    // Saves the preferences (logging the result), sets the quitting flag and pauses.
    void Quit() override;
    // The start-up sequence (calibration, system folder, InitFramework, InitInstance, the
    // looper bound to this thread, the started flag, the idle timer). A registry store that
    // cannot be used (no regular file: a FIFO, a folder, a link) stops it before
    // InitFramework: the reason goes to stderr and to the log, and StartFailed answers true.
    void Run() override;
    // True when Run stopped at the start: the program ends with status 1, and ExitInstance
    // has nothing to end.
    bool StartFailed() const { return fStartFailed; }
    // Saves the preferences at most every 2000 ms when they changed; true.
    bool Idle() override;
    void DispatchMessage(XMessage* message, XHandler* target) override;
    // The looper's round, then a 1 ms sleep; always true.
    bool DispatchOnce(bool block) override;

    // Binds the main looper to the calling thread (thread id, ThreadInit).
    void RunLooper();
    // The idle tick: one non-blocking round unless quitting.
    void IdleLoop();
    // Posts message to the handler registered for its what code; kXErrFailed without one.
    XResult PostToRegisteredHandler(XMessage* message);
    // Registers set in the directory of parameter sets under the printf-formatted path
    // (lower-cased) and hands it to the preference document, which watches its preferences
    // even when the path is taken. kXErrFailed for a null set or when the path is taken.
    XResult RegisterParamSet(XParamSet* set, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int32 CountParamSets() const { return static_cast<int32>(fParamSets.size()); }

    // --- preferences (HKEY_LOCAL_MACHINE\SOFTWARE\Tarnholt\<name>\Prefs) ---
    // The stored text, or the default when the value is missing, empty or not text.
    XString GetPrefString(const char* name, const char* defaultText);
    // A REG_DWORD value, or a text value read as an integer; the default otherwise.
    int32 GetPrefInt(const char* name, int32 defaultValue);
    // A text value read with atof; the default when missing.
    double GetPrefDouble(const char* name, double defaultValue);
    // Written as REG_SZ; the key is created when needed. 0 or the failure.
    XResult SetPrefString(const char* name, const char* text);
    // "%.4f" as REG_SZ.
    XResult SetPrefDouble(const char* name, double value);
    // Written as REG_DWORD; the key is created when needed.
    void WritePrefDword(const char* name, int32 value);
    // "HKEY_LOCAL_MACHINE\SOFTWARE\Tarnholt\<name>\Prefs".
    XString PrefsPath() const;

    bool PrefsChanged() const { return fPrefsChanged; }
    void SetPrefsChanged(bool changed = true) { fPrefsChanged = changed; }
    PrefDoc* Prefs() const { return fPrefDoc; }
    bool IsStarted() const;
    int Argc() const { return fArgc; }
    char** Argv() const { return fArgv; }

    // Pauses of the exit path (Quit: 2000 ms; the destructor: 1000 ms).
    static void SetExitPauses(uint32 quitPauseMs, uint32 destroyPauseMs);

private:
    // Saves the registered sets to the registry and lets the preference document write.
    XResult SavePreferenceSets();

    int fArgc;
    char** fArgv;
    XString fAppName;
    PrefDoc* fPrefDoc = nullptr;
    std::vector<std::pair<int32, XHandler*>> fHandlersByCode;
    std::vector<XParamSet*> fParamSets;
    std::vector<XString> fParamSetPaths;
    bool fPrefsChanged = false;
    bool fStartFailed = false;
    uint32 fLastPrefsCheck = 0;
};

// The application object from the end of its construction until its destructor starts.
XApplication* GetApplication();

// --- registry access by full path ("HKEY_LOCAL_MACHINE\SOFTWARE\...") ---
// The root named exactly (case-sensitive); 0 for anything else.
platform::RegKey RegistryRootFromName(const char* name);
// The default when the root is unknown or anything fails. ReadRegistryString answers an
// owned copy of the text (any length); the empty text reads as the default.
XString ReadRegistryString(const char* path, const char* valueName, const char* defaultText);
// REG_DWORD, or REG_SZ text read as an integer.
int32 ReadRegistryDword(const char* path, const char* valueName, int32 defaultValue);
double ReadRegistryDouble(const char* path, const char* valueName, double defaultValue);
// REG_SZ with its NUL; the key is created when missing. 0, or the failure.
XResult WriteRegistryString(const char* path, const char* valueName, const char* text);
// Creates or opens the key; 0 on failure. The caller closes it.
platform::RegKey CreateRegistryKey(platform::RegKey root, const char* subKey);

// Many preferences of an application read or written at once: one registry transaction
// with the preference key kept open, both begun at the first read or write. Reads answer
// what GetPrefString and GetPrefDouble answer; writes store what SetPrefString and
// SetPrefDouble store and land together at Commit, or not at all (what is not committed
// is rolled back). Nothing is created when nothing is written.
class XPrefsTransaction {
public:
    // write false: for reads only.
    XPrefsTransaction(XApplication* app, bool write);
    ~XPrefsTransaction();
    XPrefsTransaction(const XPrefsTransaction&) = delete;
    XPrefsTransaction& operator=(const XPrefsTransaction&) = delete;

    XString GetPrefString(const char* name, const char* defaultText);
    double GetPrefDouble(const char* name, double defaultValue);
    // 0, or the failure; after a failure Commit fails and nothing is written.
    XResult SetPrefString(const char* name, const char* text);
    XResult SetPrefDouble(const char* name, double value);
    // Ends it: 0 when every write has landed (or none was made).
    XResult Commit();

private:
    // Begins the transaction and opens the key at the first call; false when that failed
    // (for reads: when the key does not exist).
    bool Open();

    XString fPath;
    bool fWrite;
    bool fOpened = false;
    XResult fFailure = kXOk;
    platform::RegTransaction fTransaction;
    platform::RegKey fKey = 0;
};
