// The fixture of the file tests: a fresh folder on drive C: per test, with its Windows and
// host paths.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileSupport.h"
#include "juce/base/XFileOps.h"
#include "platform/Paths.h"

class JuceFiles : public ::testing::Test {
protected:
    void SetUp() override {
        static int n = 0;
        dir_ = "C:\\Files" + std::to_string(++n);
        ASSERT_EQ(XCreateDirectory(dir_.c_str()), kXOk);
    }

    // A Windows path inside this test's folder, and its host path.
    std::string Win(const std::string& name) const { return dir_ + "\\" + name; }
    std::filesystem::path Host(const std::string& name) const { return platform::ToHostPath(Win(name)); }

    void Put(const std::string& name, const std::string& bytes) const {
        th::test::WriteFileTextMakingFolders(Host(name), bytes);
    }

    std::string Get(const std::string& name) const { return th::test::ReadFileText(Host(name)); }

    std::string dir_;
};
