// Test support: what Info-ZIP's unzip makes of an archive, its listing and its test.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace th::test {

// Runs "unzip" with the options on the archive (the path quoted for the shell): its output,
// standard error included, and its exit code (-1 when it could not be run).
inline std::pair<std::string, int> RunUnzip(const char* options, const std::filesystem::path& zip) {
    std::string quoted = "'";
    for (const char c : zip.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const std::string cmd = std::string("unzip ") + options + " " + quoted + " 2>&1";
    std::string out;
    std::FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return {out, -1};
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The entry names "unzip -l" lists, in archive order; empty when it fails.
inline std::vector<std::string> InfoZipNames(const std::filesystem::path& zip) {
    const auto [out, rc] = RunUnzip("-l", zip);
    std::vector<std::string> names;
    if (rc != 0) return names;
    std::istringstream lines(out);
    bool inTable = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("---------", 0) == 0) {
            if (inTable) break;
            inTable = true;
        } else if (inTable && line.size() > 30) {
            names.push_back(line.substr(30));  // after the length, date and time columns
        }
    }
    return names;
}

// Whether "unzip -t" finds every entry whole: exit code 0, or 1 for warnings alone (such as
// a leading separator it drops), and its summary line. The output goes to output if given.
inline bool InfoZipTestsClean(const std::filesystem::path& zip, std::string* output = nullptr) {
    const auto [out, rc] = RunUnzip("-t", zip);
    if (output) *output = out;
    return (rc == 0 || rc == 1) && out.find("No errors detected in compressed data") != std::string::npos;
}

}  // namespace th::test
