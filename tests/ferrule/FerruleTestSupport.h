// Helpers of the installer engine's tests: host files of a fresh machine root, archives
// written with minizip, and the Info-ZIP tools.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "FileSupport.h"
#include "platform/Paths.h"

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

// Every regular file below the folder: relative path ("a/b.txt") to contents.
inline std::map<std::string, std::string> TreeOf(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file()) out[fs::relative(it->path(), folder).generic_string()] = ReadHost(it->path());
    }
    return out;
}

// Everything below the folder, except the one folder left out: relative path to "dir",
// "file:" and the contents, or "link:" and the target. Two snapshots compare equal when
// nothing there was made, changed or deleted.
inline std::map<std::string, std::string> SnapshotOf(const fs::path& folder, const fs::path& leftOut = {}) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!leftOut.empty() && it->path() == leftOut) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string name = fs::relative(it->path(), folder).generic_string();
        if (it->is_symlink())
            out[name] = "link:" + fs::read_symlink(it->path(), ec).string();
        else if (it->is_directory())
            out[name] = "dir";
        else
            out[name] = "file:" + ReadHost(it->path());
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
