// Test support: the lines the framework logs while an object lives, read back from a log
// file of their own in a fresh temporary folder.
#pragma once

#include <filesystem>
#include <string>

#include "FileSupport.h"
#include "TestRoot.h"
#include "core/XLog.h"

namespace th::test {

class LogCapture {
public:
    LogCapture() : path_(MakeTempDir("log") / "log.txt") {
        log_ = OpenLog(false, path_.c_str(), true);
        SetCurrentLog(log_);
    }
    ~LogCapture() {
        SetCurrentLog(nullptr);
        CloseLog(log_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything written so far.
    std::string Text() const { return ReadFileText(path_); }
    // Whether a line holds the text.
    bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }
    // How often the text occurs.
    int Count(const std::string& text) const {
        const std::string all = Text();
        int n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
        return n;
    }

private:
    std::filesystem::path path_;
    XLog* log_ = nullptr;
};

}  // namespace th::test
