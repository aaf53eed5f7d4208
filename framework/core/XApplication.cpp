#include "core/XApplication.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/XCommand.h"
#include "core/XDirectory.h"
#include "core/XDocument.h"
#include "core/XFramework.h"
#include "core/XItemList.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XMessenger.h"
#include "core/XParam.h"
#include "core/XParamSet.h"
#include "core/XPrintableText.h"
#include "core/PrefDoc.h"
#include "core/XThreads.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Time.h"

namespace {

std::atomic<XApplication*> gApplication{nullptr};
std::atomic<bool> gStarted{false};
std::atomic<uint32> gQuitPauseMs{2000};
std::atomic<uint32> gDestroyPauseMs{1000};

// The directory of parameter sets: two sets cannot take the same path.
XDirectory& ParamSetDirectory() {
    static XDirectory* directory = new XDirectory;
    return *directory;
}

// A change of a saved parameter marks the application's current document modified.
void MarkCurrentDocumentModified(XParam*) {
    if (XApplication* app = gApplication.load()) {
        if (XDocument* document = app->CurrentDocument()) document->SetModified(true);
    }
}

// Splits "ROOT\sub\key" into the root handle and the sub key; false for an unknown root.
bool SplitRegistryPath(const char* path, platform::RegKey& root, std::string& subKey) {
    if (!path) return false;
    std::string full(path);
    size_t slash = full.find('\\');
    std::string rootName = slash == std::string::npos ? full : full.substr(0, slash);
    subKey = slash == std::string::npos ? std::string() : full.substr(slash + 1);
    root = RegistryRootFromName(rootName.c_str());
    return root != 0;
}

// Reads a value's type and bytes; false when the root is unknown or anything fails.
bool QueryRegistryValue(const char* path, const char* valueName, uint32& type, std::vector<uint8>& data) {
    platform::RegKey root = 0;
    std::string subKey;
    if (!SplitRegistryPath(path, root, subKey)) return false;
    platform::RegKey key = 0;
    if (platform::RegOpenKey(root, subKey, key) != kXOk) return false;
    XResult r = platform::RegQueryValue(key, valueName ? valueName : "", type, data);
    (void)platform::RegCloseKey(key);  // our own open handle: closing it cannot fail
    return r == kXOk;
}

// A value's bytes as text, up to the first NUL.
std::string TextUpToNul(const std::vector<uint8>& data) {
    std::string text(data.begin(), data.end());
    size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

// The text of a REG_SZ or REG_EXPAND_SZ value, up to its first NUL.
bool ValueText(uint32 type, const std::vector<uint8>& data, std::string& out) {
    if (type != platform::REG_SZ && type != platform::REG_EXPAND_SZ) return false;
    out = TextUpToNul(data);
    return true;
}

// A REG_DWORD value (little-endian) as a signed number; false for any other value.
bool DwordValue(uint32 type, const std::vector<uint8>& data, int32& out) {
    if (type != platform::REG_DWORD || data.size() < 4) return false;
    out = static_cast<int32>(uint32(data[0]) | (uint32(data[1]) << 8) | (uint32(data[2]) << 16) |
                             (uint32(data[3]) << 24));
    return true;
}

// A value as the number readers see it: missing, a DWORD with its number, or another kind
// with its type and bytes.
struct NumberValue {
    bool found = false;
    bool isDword = false;
    int32 number = 0;
    uint32 type = 0;
    std::vector<uint8> data;
};

NumberValue ReadNumberValue(const char* path, const char* valueName) {
    NumberValue value;
    value.found = QueryRegistryValue(path, valueName, value.type, value.data);
    value.isDword = value.found && DwordValue(value.type, value.data, value.number);
    return value;
}

// A value read as a string preference: its text, or the default when it is missing, empty
// or not text.
XString StringPref(bool found, uint32 type, const std::vector<uint8>& data, const char* defaultText) {
    std::string text;
    if (found && ValueText(type, data, text) && !text.empty()) return XString(text.c_str());
    return XString(defaultText ? defaultText : "");
}

// A value read as a number preference: a DWORD's number, else the text read with atof;
// the default when it is missing.
double DoublePref(const NumberValue& value, double defaultValue) {
    if (!value.found) return defaultValue;
    if (value.isDword) return value.number;
    return std::atof(TextUpToNul(value.data).c_str());
}

// A number as preferences store it: "%.4f".
std::string DoublePrefText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

}  // namespace

// --- registry access by full path ---

platform::RegKey RegistryRootFromName(const char* name) {
    if (!name) return 0;
    static const struct {
        const char* name;
        platform::RegKey key;
    } kRoots[] = {
        {"HKEY_CLASSES_ROOT", platform::HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_CONFIG", platform::HKEY_CURRENT_CONFIG},
        {"HKEY_CURRENT_USER", platform::HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", platform::HKEY_LOCAL_MACHINE},
        {"HKEY_USERS", platform::HKEY_USERS},
    };
    for (const auto& root : kRoots) {
        if (std::string(name) == root.name) return root.key;
    }
    // HKEY_PERFORMANCE_DATA and HKEY_DYN_DATA name roots that this store does not keep.
    return 0;
}

XString ReadRegistryString(const char* path, const char* valueName, const char* defaultText) {
    uint32 type = 0;
    std::vector<uint8> data;
    const bool found = QueryRegistryValue(path, valueName, type, data);
    return StringPref(found, type, data, defaultText);
}

int32 ReadRegistryDword(const char* path, const char* valueName, int32 defaultValue) {
    const NumberValue value = ReadNumberValue(path, valueName);
    if (!value.found) return defaultValue;
    if (value.isDword) return value.number;
    // Preferences are written as text ("%.4f"); read them back as numbers too.
    std::string text;
    if (ValueText(value.type, value.data, text) && !text.empty()) {
        char* end = nullptr;
        double number = std::strtod(text.c_str(), &end);
        if (end != text.c_str() && number >= -2147483648.0 && number <= 2147483647.0) return static_cast<int32>(number);
    }
    return defaultValue;
}

double ReadRegistryDouble(const char* path, const char* valueName, double defaultValue) {
    return DoublePref(ReadNumberValue(path, valueName), defaultValue);
}

platform::RegKey CreateRegistryKey(platform::RegKey root, const char* subKey) {
    platform::RegKey key = 0;
    if (platform::RegCreateKey(root, subKey ? subKey : "", key) != kXOk) return 0;
    return key;
}

XResult WriteRegistryString(const char* path, const char* valueName, const char* text) {
    platform::RegKey root = 0;
    std::string subKey;
    if (!SplitRegistryPath(path, root, subKey)) return kXErrFailed;
    platform::RegKey key = 0;
    if (platform::RegOpenKey(root, subKey, key) != kXOk) {
        key = CreateRegistryKey(root, subKey.c_str());
        if (!key) return kXErrFailed;
    }
    XResult r = platform::RegSetString(key, valueName ? valueName : "", text ? text : "");
    (void)platform::RegCloseKey(key);  // our own open handle: closing it cannot fail
    return r;
}

// --- many preferences in one transaction ---

XPrefsTransaction::XPrefsTransaction(XApplication* app, bool write)
    : fPath(app ? app->PrefsPath() : XString()), fWrite(write) {}

XPrefsTransaction::~XPrefsTransaction() {
    if (fKey) (void)platform::RegCloseKey(fKey);  // our own open handle
    // fTransaction rolls back what was not committed.
}

bool XPrefsTransaction::Open() {
    if (fOpened) return fKey != 0;
    fOpened = true;
    platform::RegKey root = 0;
    std::string subKey;
    if (!SplitRegistryPath(fPath.CStr(), root, subKey) || fTransaction.Begin(fWrite) != kXOk) return false;
    if (platform::RegOpenKey(root, subKey, fKey) != kXOk) fKey = fWrite ? CreateRegistryKey(root, subKey.c_str()) : 0;
    return fKey != 0;
}

XString XPrefsTransaction::GetPrefString(const char* name, const char* defaultText) {
    uint32 type = 0;
    std::vector<uint8> data;
    const bool found = Open() && platform::RegQueryValue(fKey, name ? name : "", type, data) == kXOk;
    return StringPref(found, type, data, defaultText);
}

double XPrefsTransaction::GetPrefDouble(const char* name, double defaultValue) {
    NumberValue value;
    value.found = Open() && platform::RegQueryValue(fKey, name ? name : "", value.type, value.data) == kXOk;
    value.isDword = value.found && DwordValue(value.type, value.data, value.number);
    return DoublePref(value, defaultValue);
}

XResult XPrefsTransaction::SetPrefString(const char* name, const char* text) {
    XResult r = kXErrFailed;
    if (fWrite && fFailure == kXOk && Open()) r = platform::RegSetString(fKey, name ? name : "", text ? text : "");
    if (r != kXOk && fFailure == kXOk) fFailure = r;
    return r;
}

XResult XPrefsTransaction::SetPrefDouble(const char* name, double value) {
    return SetPrefString(name, DoublePrefText(value).c_str());
}

XResult XPrefsTransaction::Commit() {
    if (fFailure != kXOk) {
        fTransaction.Rollback();
        return fFailure;
    }
    if (!fTransaction.Active()) return fOpened ? kXErrFailed : kXOk;
    return fTransaction.Commit();
}

// --- the application ---

XApplication* GetApplication() {
    return gApplication.load();
}

void XApplication::SetExitPauses(uint32 quitPauseMs, uint32 destroyPauseMs) {
    gQuitPauseMs = quitPauseMs;
    gDestroyPauseMs = destroyPauseMs;
}

XApplication::XApplication(int argc, char** argv, const char* name)
    : XLooper(name, kThreadLevelMain), fArgc(argc), fArgv(argv), fAppName(name ? name : "") {
    RegisterMainThread();
    // The main looper's thread is the constructing thread.
    XLooper::ThreadInit();
    fLastPrefsCheck = XLooper::Now();
    fPrefDoc = new PrefDoc();
    AddHandler(fPrefDoc);
    gStarted = false;
    gApplication = this;
    // The log banner names the application while one exists; InitFramework gives the
    // program's own version text once the object is complete.
    SetLogApplicationInfo(fAppName.CStr(), XApplication::VersionText());
    SetParamModifiedHook(&MarkCurrentDocumentModified);
}

XApplication::~XApplication() {
    SetQuitting(true);
    if (uint32 pause = gDestroyPauseMs.load()) Snooze(pause);
    Lock();
    QuitAllLoopers(this);
    if (gApplication.load() == this) {
        gApplication = nullptr;
        SetLogApplicationInfo(nullptr, nullptr);
    }
    gStarted = false;
    Unlock();
    for (const XString& path : fParamSetPaths) ParamSetDirectory().Remove(path.CStr());
    fHandlersByCode.clear();
    RemoveHandler(fPrefDoc);
    delete fPrefDoc;
    fPrefDoc = nullptr;
}

bool XApplication::HasGui() {
    return false;
}

void XApplication::InitFramework() {
    SetLogApplicationInfo(Name(), VersionText());
    CreatePrefsKey();
    StartFramework();
}

bool XApplication::InitInstance() {
    XLooper::ThreadInit();
    return true;
}

void XApplication::ExitInstance() {
    if (fStartFailed) return;  // nothing was started
    // Ask every other looper to end its thread, then give each thread the framework started
    // two join timeouts of 50 ms. No thread is ended from outside.
    QuitAllLoopers(this);
    std::vector<uint32> ids;
    {
        XItemList& table = ThreadTable();
        XAutolock hold(&table);
        int32 cursor = 0;
        while (void* item = table.NextItem(cursor)) {
            auto* record = static_cast<XThreadRecord*>(item);
            if (record->threadId != 0 && !IsCurrentThread(record->threadId)) ids.push_back(record->threadId);
        }
    }
    for (uint32 id : ids) {
        if (!WaitForThreadExit(id, 50) && !WaitForThreadExit(id, 50))
            LogPrintf("Thread still running at exit: id=%u", id);
    }
    StopFramework();
}

void XApplication::LoadColors() {}

void XApplication::DispatchNow() {
    DispatchOnce(false);
}

XHandler* XApplication::HandlerForCode(int32 what) {
    for (const auto& entry : fHandlersByCode) {
        if (entry.first == what) return entry.second;
    }
    return nullptr;
}

void XApplication::RegisterHandlerForCode(int32 what, XHandler* handler) {
    for (auto it = fHandlersByCode.begin(); it != fHandlersByCode.end(); ++it) {
        if (it->first == what) {
            if (handler)
                it->second = handler;
            else
                fHandlersByCode.erase(it);
            return;
        }
    }
    if (handler) fHandlersByCode.emplace_back(what, handler);
}

bool XApplication::RunShortcut(uint8 key, uint8 modifiers) {
    XString text = ShortcutToText(key, modifiers);
    XCommand* command = FindCommandByShortcut(text.CStr());
    if (!command) return false;
    XMessage run(kXMsgRunCommand);
    run.AddString("commandname", command->Name());
    XMessenger messenger(this);
    if (messenger.SendMessage(&run) != kXOk) LogPrintf("XApplication: command %s could not be sent", command->Name());
    return true;
}

void XApplication::Translate(XString& out, XParam* param, float value) {
    if (!param) return;
    out = param->ShortValueText(value);
    if (out.IsEmpty() && param->Unit() == kXUnitOnOff) out = param->Name();
}

XString XApplication::PrefsPath() const {
    XString path;
    path.Format(
        "HKEY_LOCAL_MACHINE\\"
        "SOFTWARE\\Tarnholt\\%s\\Prefs",
        Name());
    return path;
}

void XApplication::CreatePrefsKey() {
    XString subKey;
    subKey.Format(kXPrefsKeyFormat, Name());
    platform::RegKey key = CreateRegistryKey(platform::HKEY_LOCAL_MACHINE, subKey.CStr());
    if (key) (void)platform::RegCloseKey(key);  // our own open handle
}

const char* XApplication::Name() const {
    return fAppName.CStr();
}

const char* XApplication::DefaultDocType() {
    return "";
}

void XApplication::AppFolder(XString& out) {
    out = "";
}

const char* XApplication::VersionText() {
    return "0.0.000";
}

XDocument* XApplication::CurrentDocument() {
    return nullptr;
}

XDocument* XApplication::DocumentByType(const char*) {
    return nullptr;
}

void XApplication::StartIdleTimer() {}

bool XApplication::IsStarted() const {
    return gStarted.load() && gApplication.load() == this;
}

void XApplication::MessageReceived(XMessage* message) {
    if (!message) return;
    if (message->What() == kXMsgRunCommand) {
        XCommand* command = FindCommand(message->GetString("commandname"));
        if (command && command->CanExecute(message)) command->Execute(message);
        return;
    }
    XLooper::MessageReceived(message);
}

bool XApplication::AcceptMessage(XMessage* message) {
    if (!message) return false;
    if (message->GetBool("isEcho")) return true;
    XHandler* handler = HandlerForCode(message->What());
    if (handler && handler->Looper() != this) {
        // Handed to the registered handler; queued here only when that post fails.
        return handler->PostMessage(message) != kXOk;
    }
    return true;
}

XResult XApplication::SaveSystemPrefs() {
    XResult result = SavePreferenceSets();
    fPrefsChanged = false;
    return result;
}

void XApplication::Quit() {
    XResult saved = SaveSystemPrefs();
    if (saved == kXOk)
        LogPrintf("XApplication::SaveSystemPrefs Success");
    else
        LogPrintf("XApplication::SaveSystemPrefs Failed (0x%08X)", saved.Code());
    SetQuitting(true);
    if (uint32 pause = gQuitPauseMs.load()) Snooze(pause);
}

void XApplication::Run() {
    CalibrateCpuClock();
    if (IsXPEmbedded()) LogPrintf("--- Running on XP Embedded ---");
    GetHostName();

    XString folder;
    AppFolder(folder);
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    if (!error) {
        // The framework keeps Windows paths: a current folder on a drive reads as "C:\...".
        const std::string windows = platform::ToWindowsPath(current);
        if (!windows.empty() && windows.size() <= 255) folder = windows.c_str();
    }
    XString system(folder);
    system += "\\System";
    SetSystemFolder(system.CStr());

    // Nothing may open a store that is no regular file: a FIFO would block the program
    // before its first window, a link would lead its writes elsewhere. The store is judged
    // as it is opened, and that connection serves the program's calls.
    if (const std::string problem = platform::RegOpenStore(); !problem.empty()) {
        const std::string line = std::string(Name()) + " cannot start: the registry store " + problem;
        std::fprintf(stderr, "%s\n", XPrintableText(line).c_str());
        std::fflush(stderr);
        SetLogApplicationInfo(Name(), VersionText());
        OpenFrameworkLog();
        LogPrintf("%s", line.c_str());
        CloseFrameworkLog();
        fStartFailed = true;
        return;
    }
    InitFramework();
    if (InitInstance()) RunLooper();
    gStarted = true;
    StartIdleTimer();
}

void XApplication::RunLooper() {
    Lock();
    XLooper::ThreadInit();
    Unlock();
}

void XApplication::IdleLoop() {
    if (!IsQuitting()) DispatchOnce(false);
}

bool XApplication::Idle() {
    uint32 now = XLooper::Now();
    if (now - fLastPrefsCheck > 2000) {
        if (fPrefsChanged) {
            if (const XResult saved = SaveSystemPrefs(); saved != kXOk)
                LogPrintf("XApplication::SaveSystemPrefs Failed (0x%08X)", saved.Code());
        }
        fLastPrefsCheck = now;
    }
    return true;
}

void XApplication::DispatchMessage(XMessage* message, XHandler* target) {
    if (!message) return;
    if (!message->GetBool("isEcho") && (!target || target == this)) {
        if (XHandler* handler = HandlerForCode(message->What())) {
            if (handler->Looper() != this) {
                if (handler->PostMessage(message) != kXOk)
                    LogPrintf("XApplication: message %d could not be passed to its handler's looper",
                              int(message->What()));
                return;
            }
            target = handler;
        }
    }
    XLooper::DispatchMessage(message, target);
}

bool XApplication::DispatchOnce(bool) {
    XLooper::DispatchOnce(false);
    Snooze(1);
    return true;
}

XResult XApplication::PostToRegisteredHandler(XMessage* message) {
    if (!message) return kXErrFailed;
    XHandler* handler = HandlerForCode(message->What());
    if (!handler) return kXErrFailed;
    return handler->PostMessage(message);
}

XResult XApplication::RegisterParamSet(XParamSet* set, const char* format, ...) {
    if (!set || !format) return kXErrFailed;
    char path[XDirectory::kMaxPath + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(path, sizeof path, format, args);
    va_end(args);
    XString lower(path);
    lower.ToLower();
    // The set is the application's whatever the directory says: its preferences are
    // watched and saved; only a path that was taken is not the set's to remove later.
    const bool registered = ParamSetDirectory().Register(set, "%s", lower.CStr()) == kXOk;
    if (registered) fParamSetPaths.push_back(lower);
    fParamSets.push_back(set);
    fPrefDoc->AddParams(set);
    return registered ? kXOk : kXErrFailed;
}

XResult XApplication::SavePreferenceSets() {
    // Every set is saved even when an earlier one fails; the first failure is answered.
    XResult result = kXOk;
    for (XParamSet* set : fParamSets) {
        const XResult saved = set->SaveToRegistry();
        if (saved != kXOk && result == kXOk) result = saved;
    }
    // The text form exists only for a document that has a target path.
    if (fPrefDoc && *fPrefDoc->TargetPath()) {
        const XResult written = fPrefDoc->WritePrefs();
        if (result == kXOk) result = written;
    }
    return result;
}

XString XApplication::GetPrefString(const char* name, const char* defaultText) {
    return ReadRegistryString(PrefsPath().CStr(), name, defaultText);
}

int32 XApplication::GetPrefInt(const char* name, int32 defaultValue) {
    return ReadRegistryDword(PrefsPath().CStr(), name, defaultValue);
}

double XApplication::GetPrefDouble(const char* name, double defaultValue) {
    return ReadRegistryDouble(PrefsPath().CStr(), name, defaultValue);
}

XResult XApplication::SetPrefString(const char* name, const char* text) {
    return WriteRegistryString(PrefsPath().CStr(), name, text);
}

void XApplication::WritePrefDword(const char* name, int32 value) {
    char subKey[512];
    std::snprintf(subKey, sizeof subKey, kXPrefsKeyFormat, fAppName.CStr());
    const platform::RegKey key = CreateRegistryKey(platform::HKEY_LOCAL_MACHINE, subKey);
    if (!key) return;
    if (platform::RegSetDword(key, name ? name : "", uint32(value)) != kXOk)
        LogPrintf("XApplication: preference %s could not be written", name ? name : "");
    (void)platform::RegCloseKey(key);  // our own open handle
}

XResult XApplication::SetPrefDouble(const char* name, double value) {
    return SetPrefString(name, DoublePrefText(value).c_str());
}
