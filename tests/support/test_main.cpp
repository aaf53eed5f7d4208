// The main of every test program: a fresh temporary folder per program run, holding the
// machine root, the configuration folder and the working folder; removed afterwards
// unless TH_KEEP_TEST_ROOT is set. The installer's test programs install its edition
// first, once, as its main does before any thread starts (TH_TEST_JUCE_EDITION: 1 headless,
// 2 with JUCE's file streams).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#if defined(TH_TEST_JUCE_EDITION)
#include "juce/base/XInstallJuceEdition.h"
#if TH_TEST_JUCE_EDITION == 2
#include "juce/views/XJuceFile.h"
#endif
#endif

namespace th::test {
void SetTestTempDir(const std::filesystem::path& dir);
}

int main(int argc, char** argv) {
#if defined(TH_TEST_JUCE_EDITION) && TH_TEST_JUCE_EDITION == 2
    InstallJuceEdition(&MakeJuceFileStreams);
#elif defined(TH_TEST_JUCE_EDITION)
    InstallJuceEdition();
#endif
    ::testing::InitGoogleTest(&argc, argv);

    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/th-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path top = pattern;
    th::test::SetTestTempDir(top);
    fs::create_directories(top / "machine");
    fs::create_directories(top / "config");
    fs::create_directories(top / "data");
    fs::create_directories(top / "work");
    setenv("TARNHOLT_ROOT", (top / "machine").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (top / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (top / "data").c_str(), 1);
    if (chdir((top / "work").c_str()) != 0) {
        std::perror("chdir");
        return 2;
    }

    const int rc = RUN_ALL_TESTS();

    if (!std::getenv("TH_KEEP_TEST_ROOT")) {
        std::error_code ec;
        fs::current_path("/", ec);
        fs::remove_all(top, ec);
    } else {
        std::printf("test root kept: %s\n", top.c_str());
    }
    return rc;
}
