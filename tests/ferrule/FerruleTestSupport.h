// Helpers of the installer engine's tests: host files of a fresh machine root, archives
// written with minizip, the Info-ZIP tools, the current folder and recorded dialogs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "FileSupport.h"
#include "TreeSnapshot.h"
#include "TestRoot.h"
#include "core/XLog.h"
#include "engine/InstallerDialogs.h"
#include "engine/InstallerHost.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

namespace ferrule_test {

namespace fs = std::filesystem;

inline fs::path Host(const std::string& windowsPath) {
    return platform::ToHostPath(windowsPath);
}

inline void WriteHost(const fs::path& p, const std::string& text) {
    th::test::WriteFileTextMakingFolders(p, text);
}

inline std::string ReadHost(const fs::path& p) {
    return th::test::ReadFileText(p);
}

// A test in a fresh machine root whose log goes to "C:\log.txt".
class LoggedRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = OpenLog(false, "C:\\log.txt", true);
        SetCurrentLog(log);
    }
    void TearDown() override { CloseLog(log); }

    std::string Log() {
        log->WriteOut();
        return ReadHost(Host("C:\\log.txt"));
    }

    th::test::ScopedMachineRoot root;
    XLog* log = nullptr;
};

// Every regular file below the folder: relative path ("a/b.txt") to contents.
inline std::map<std::string, std::string> TreeOf(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file()) out[fs::relative(it->path(), folder).generic_string()] = ReadHost(it->path());
    }
    return out;
}

// An archive of (name, data) entries written with minizip exactly as named; a name ending
// in "/" or "\" is written as an empty folder entry.
inline bool WriteZip(const fs::path& zip, const std::vector<std::pair<std::string, std::string>>& entries,
                     int method = Z_DEFLATED) {
    zipFile z = zipOpen(zip.c_str(), APPEND_STATUS_CREATE);
    if (!z) return false;
    for (const auto& [name, data] : entries) {
        if (zipOpenNewFileInZip(z, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, method, method ? 6 : 0) !=
            ZIP_OK)
            return false;
        if (!data.empty() && zipWriteInFileInZip(z, data.data(), unsigned(data.size())) != ZIP_OK) return false;
        zipCloseFileInZip(z);
    }
    return zipClose(z, nullptr) == ZIP_OK;
}

struct ZipEntryInfo {
    std::string name;
    unsigned long method;
    unsigned long flag;
    unsigned long size;
};

// The entries of an archive as minizip reads them.
inline std::vector<ZipEntryInfo> ListZip(const fs::path& zip) {
    std::vector<ZipEntryInfo> out;
    unzFile z = unzOpen(zip.c_str());
    if (!z) return out;
    for (int r = unzGoToFirstFile(z); r == UNZ_OK; r = unzGoToNextFile(z)) {
        unz_file_info info;
        char name[1024];
        if (unzGetCurrentFileInfo(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        out.push_back({name, info.compression_method, info.flag, info.uncompressed_size});
    }
    unzClose(z);
    return out;
}

// Makes the folder the current one until the end of the scope.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    ~ScopedCurrentFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

// The installer's questions and messages, recorded; questions get the set answer.
class FakeDialogs : public InstallerDialogs {
public:
    void ShowMessage(const char* title, const char* text, const char* button) override {
        messages.push_back(std::string(title) + "|" + text + "|" + button);
    }
    int32 AskOkCancel(const char* title, const char* text, const char* ok, const char* cancel) override {
        questions.push_back(std::string(title) + "|" + text + "|" + ok + "|" + cancel);
        return answer;
    }

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    int32 answer = 1;
};

// A host that records the progress texts and answers every question with OK.
class ProgressHost : public InstallerHost {
public:
    void SetProgress(const char* text, int32 percent) override {
        if (text) texts.push_back(text);
        if (percent >= 0) lastPercent = percent;
    }
    int32 ShowInstructions(const XString&) override { return 1; }
    XResult InstallDriver(const char*, const char*) override { return kXOk; }

    std::vector<std::string> texts;
    int32 lastPercent = -1;
};

// A string value below HKEY_LOCAL_MACHINE; "" when there is none.
inline std::string RegText(const char* subKey, const char* name) {
    platform::RegKey key = 0;
    std::string value;
    if (platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, subKey, key) != kXOk) return value;
    if (platform::RegQueryString(key, name, value) != kXOk) value.clear();
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
    return value;
}

// The installation record's entry of the package; "" when there is none.
inline std::string RecordedVersion(const char* name) {
    return RegText("SOFTWARE\\Tarnholt\\Packages", name);
}

inline bool HaveTool(const char* name) {
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Runs a shell command line of the test itself (fixed text and test-made paths only).
inline int RunShell(const std::string& cmd) {
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline std::string Quote(const fs::path& p) {
    std::string out = "'";
    for (char c : p.string()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace ferrule_test
