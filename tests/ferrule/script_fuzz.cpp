// libFuzzer target: the install-script interpreter on arbitrary scripts, in a throw-away
// machine root, with the dialogs, drivers, launches, pauses, application quits, external
// installers and displays stubbed. Scripts may name host
// paths and climb with "..": the target fails on any file or folder made, changed or deleted
// outside the machine's drives. The current folder is a folder of drive C:, so relative paths
// and their ".." start inside the machine, a few levels below the throw-away folder. An "@" in
// a script stands for the host path of a folder beside the machine root, so host paths reach
// a place the target watches. Links to that folder wait on the machine: "C:\Out", "D:\out"
// on a removable drive and "C:\Pkg\ext" in the package folder; the target also fails when a
// file of the drives holds the text of "secret.txt" there, which only a read through a link
// could have copied. Inputs with many copy or zip statements are passed over, since each of
// those may double the files of the drive.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/MachineRoot.h"
#include "core/XLog.h"
#include "juce/base/XFileOps.h"
#include "juce/base/XInstallJuceEdition.h"
#include "engine/ScriptInterpreter.h"

namespace fs = std::filesystem;

namespace {

fs::path gTop;  // the throw-away folder: "machine" (the root) and "outside" beside it
std::map<std::string, std::string> gOutside;
// The text of the outside folder's "secret.txt", known by its hash only, so that the fuzzer's
// comparisons never hand it the text to put into a script.
size_t gSecretHash = 0;

class StubHost : public InstallerHost {
public:
    void Sleep(uint32) override {}
    bool IsXPEmbedded() override { return false; }
    int32 ShowInstructions(const XString& text) override { return text.Length() % 2 ? 2 : 1; }
    XResult InstallDriver(const char* id, const char*) override { return id[0] % 2 ? kXErrFailed : kXOk; }
    XResult LaunchApp(const char*, const platform::DriveAccess*) override { return kXOk; }
    // Nothing outside the root is touched: no process is quit or started, no display
    // changed. Shortcuts and fonts stay real (they write inside the root or not at all).
    XResult QuitApp(const char* module, const char*) override { return module[0] % 2 ? kXErrFailed : kXOk; }
    XResult RunExternalInstaller(const char* path, bool, const platform::DriveAccess*) override {
        return path[0] % 2 ? kXErrFailed : kXOk;
    }
    bool AttachDisplayDevices() override { return false; }
};

size_t CountNoCase(const std::string& text, const char* word) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    size_t n = 0;
    for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) ++n;
    return n;
}

// Everything below the throw-away folder except the machine's drives and its registry
// (which the registry commands write): what a script must leave as it was.
std::map<std::string, std::string> OutsideTheDrives() {
    std::map<std::string, std::string> out;
    const fs::path drives = gTop / "machine" / "drives";
    std::error_code ec;
    for (fs::recursive_directory_iterator it(gTop, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path() == drives) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->path().parent_path() == gTop / "machine" &&
            it->path().filename().string().rfind("registry.sqlite3", 0) == 0)
            continue;
        std::string what = "dir";
        if (it->is_symlink()) {
            what = "link";
        } else if (!it->is_directory()) {
            std::ifstream in(it->path(), std::ios::binary);
            what = "file:" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        out[fs::relative(it->path(), gTop).generic_string()] = what;
    }
    return out;
}

// Whether a file of the drives holds the outside folder's secret text.
bool SecretOnTheDrives() {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(gTop / "machine" / "drives", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!fs::is_regular_file(it->symlink_status(ec))) continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (std::hash<std::string>()(text) == gSecretHash) return true;
    }
    return false;
}

void RemoveTop() {
    std::error_code ec;
    if (!gTop.empty()) fs::remove_all(gTop, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "ferrule-script-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    gTop = pattern;
    fs::create_directories(gTop / "machine");
    setenv("TARNHOLT_ROOT", (gTop / "machine").c_str(), 1);
    platform::MachineRoot();  // made now, so that the first input finds it made
    fs::create_directories(gTop / "outside" / "dir");
    std::ofstream(gTop / "outside" / "keep.txt", std::ios::binary) << "keep";
    std::ofstream(gTop / "outside" / "dir" / "inner.txt", std::ios::binary) << "inner";
    const std::string secret = "outside text " + std::to_string(::getpid()) + " never copied";
    std::ofstream(gTop / "outside" / "secret.txt", std::ios::binary) << secret;
    gSecretHash = std::hash<std::string>()(secret);
    // A removable drive D: whose folder is made afresh with drive C: for every input.
    std::ofstream(gTop / "machine" / "drives.conf", std::ios::binary) << "D = removable drives/d\n";
    std::atexit(RemoveTop);
    InstallJuceEdition();  // the scripts run as the installer runs them
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string script(reinterpret_cast<const char*>(data), size);
    if (CountNoCase(script, "copy") > 3 || CountNoCase(script, "zip") > 2) return 0;
    const std::string outside = (gTop / "outside").string();
    for (size_t at = script.find('@'); at != std::string::npos; at = script.find('@', at + outside.size()))
        script.replace(at, 1, outside);

    // A fresh drive C: for every input.
    std::error_code ec;
    const fs::path c = gTop / "machine" / "drives" / "c";
    fs::remove_all(gTop / "machine" / "drives", ec);
    fs::create_directories(c / "Pkg", ec);
    fs::create_directories(c / "Work" / "Deep", ec);
    const fs::path d = gTop / "machine" / "drives" / "d";
    fs::create_directories(d, ec);
    fs::create_directory_symlink(gTop / "outside", c / "Out", ec);
    fs::create_directory_symlink(gTop / "outside", c / "Pkg" / "ext", ec);
    fs::create_directory_symlink(gTop / "outside", d / "out", ec);
    fs::create_symlink(gTop / "outside" / "secret.txt", d / "secret.txt", ec);
    if (gOutside.empty()) gOutside = OutsideTheDrives();
    // libFuzzer's own relative paths work again once the input is done.
    const fs::path previous = fs::current_path();
    if (chdir((c / "Work" / "Deep").c_str()) != 0) std::abort();
    std::ofstream(c / "Pkg" / "Script.txt", std::ios::binary) << script;
    std::ofstream(c / "Pkg" / "Readme", std::ios::binary) << "Read me";

    InstallerState state;
    state.tempFolder = "C:\\THITemp";
    state.packageFolder = "C:\\Pkg";
    state.rootFolder = "C:\\Ferrule";
    state.windowsFolder = "C:\\Windows";
    StubHost host;
    ScriptInterpreter interpreter(state, host);
    const XResult r = interpreter.RunInstallScript("C:\\Pkg\\Script.txt");
    if (r != kXOk && r != kXErrFailed && r != kXErrMissing && r != kXErrDriver) std::abort();
    if (chdir(previous.c_str()) != 0) std::abort();

    if (OutsideTheDrives() != gOutside) {
        std::fprintf(stderr, "the script changed files outside the machine's drives\n");
        std::abort();
    }
    if (SecretOnTheDrives()) {
        std::fprintf(stderr, "the script copied a file from outside the machine onto a drive\n");
        std::abort();
    }
    return 0;
}
