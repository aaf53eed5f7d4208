// libFuzzer target: the install-script interpreter on arbitrary scripts, in a throw-away
// machine root, with the dialogs, drivers, launches, pauses, application quits, external
// installers and displays stubbed. Inputs that could
// reach outside the root are passed over: a '/' could name a host path and a '.' could
// spell "..". Inputs with many copy or zip statements are passed over too, since each of
// those may double the files of the drive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "core/XLog.h"
#include "engine/ScriptInterpreter.h"

namespace fs = std::filesystem;

namespace {

fs::path gTop;

class StubHost : public InstallerHost {
public:
    void Sleep(uint32) override {}
    bool IsXPEmbedded() override { return false; }
    int32 ShowInstructions(const XString& text) override { return text.Length() % 2 ? 2 : 1; }
    XResult InstallDriver(const char* id, const char*) override { return id[0] % 2 ? kXErrFailed : kXOk; }
    XResult LaunchApp(const char*) override { return kXOk; }
    // Nothing outside the root is touched: no process is quit or started, no display
    // changed. Shortcuts and fonts stay real (they write inside the root or not at all).
    XResult QuitApp(const char* module, const char*) override { return module[0] % 2 ? kXErrFailed : kXOk; }
    XResult RunExternalInstaller(const char* path, bool) override { return path[0] % 2 ? kXErrFailed : kXOk; }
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
    std::atexit(RemoveTop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    if (script.find_first_of("/.") != std::string::npos || CountNoCase(script, "copy") > 3 ||
        CountNoCase(script, "zip") > 2)
        return 0;

    // A fresh drive C: and working folder for every input.
    std::error_code ec;
    fs::remove_all(gTop / "machine" / "drives", ec);
    fs::remove_all(gTop / "work", ec);
    fs::create_directories(gTop / "machine" / "drives" / "c" / "Pkg", ec);
    fs::create_directories(gTop / "work", ec);
    // Relative paths of the script resolve inside the root; libFuzzer's own relative paths
    // work again once the input is done.
    const fs::path previous = fs::current_path();
    if (chdir((gTop / "work").c_str()) != 0) std::abort();
    std::ofstream(gTop / "machine" / "drives" / "c" / "Pkg" / "Script.txt", std::ios::binary) << script;
    std::ofstream(gTop / "machine" / "drives" / "c" / "Pkg" / "Readme", std::ios::binary) << "Read me";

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
    return 0;
}
