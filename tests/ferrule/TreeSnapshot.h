// Test support: everything below a folder, links not followed, as a map from relative path
// to what is there ("F:" and the contents, "D", "L:" and the link's target, "?" for other
// kinds), leaving out the folders and files named in skip. Two snapshots compare equal
// exactly when nothing below the folder was made, changed or removed.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <system_error>

namespace ferrule_test {

using Snapshot = std::map<std::string, std::string>;

inline Snapshot TakeSnapshot(const std::filesystem::path& top, const std::set<std::filesystem::path>& skip = {}) {
    namespace fs = std::filesystem;
    Snapshot out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(top, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& p = it->path();
        if (skip.count(p)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) it.disable_recursion_pending();
            continue;
        }
        const std::string rel = p.lexically_relative(top).generic_string();
        const fs::file_status st = it->symlink_status(ec);
        if (fs::is_symlink(st)) {
            out[rel] = "L:" + fs::read_symlink(p, ec).string();
        } else if (fs::is_directory(st)) {
            out[rel] = "D";
        } else if (fs::is_regular_file(st)) {
            std::ifstream in(p, std::ios::binary);
            out[rel] = "F:" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            out[rel] = "?";
        }
    }
    return out;
}

}  // namespace ferrule_test
