// A test that runs install scripts: a fresh machine root, the main log at "C:\log.txt",
// the installer's package, root and temporary folders set, and an interpreter over a host
// of the test's own (HostType).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "FerruleTestSupport.h"
#include "TestRoot.h"
#include "core/XLog.h"
#include "engine/ScriptInterpreter.h"

namespace ferrule_test {

template <typename HostType>
class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        log = OpenLog(false, "C:\\log.txt", true);
        SetCurrentLog(log);
        state.tempFolder = "C:\\THITemp";
        state.packageFolder = "C:\\Pkg";
        state.rootFolder = "C:\\Ferrule";
    }
    void TearDown() override { CloseLog(log); }

    // Writes the script's text to the file and runs it.
    XResult RunText(const std::string& text, const std::string& name = "C:\\Pkg\\Script.txt") {
        WriteHost(Host(name), text);
        return interpreter.RunInstallScript(name.c_str());
    }
    std::string Log() {
        log->WriteOut();
        return ReadHost(Host("C:\\log.txt"));
    }
    bool Logged(const std::string& line) { return Log().find(line + "\r\n") != std::string::npos; }
    bool Exists(const std::string& windowsPath) { return fs::exists(Host(windowsPath)); }

    th::test::ScopedMachineRoot root;
    XLog* log = nullptr;
    InstallerState state;
    HostType host;
    ScriptInterpreter interpreter{state, host};
};

}  // namespace ferrule_test
