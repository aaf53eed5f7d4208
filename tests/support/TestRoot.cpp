// Makes each test program's temporary folder: its machine root, configuration folder and
// working folder.
#include "TestRoot.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#if defined(TH_EXPECT_TSAN) && !defined(__SANITIZE_THREAD__)
#error "a ThreadSanitizer build (TH_TSAN) compiles the tests without -fsanitize=thread"
#endif

namespace th::test {

namespace fs = std::filesystem;

namespace {
fs::path g_tempDir;
std::atomic<int> g_counter{0};
}  // namespace

void SetTestTempDir(const fs::path& dir) {
    g_tempDir = dir;
}

const fs::path& TestTempDir() {
    return g_tempDir;
}

std::string RunUniqueName(const std::string& stem) {
    // The temporary folder is "th-test-XXXXXX", made by mkdtemp: its last part is unique
    // among the test programs running on this machine.
    const std::string folder = g_tempDir.filename().string();
    const size_t dash = folder.rfind('-');
    return stem + "_" + (dash == std::string::npos ? folder : folder.substr(dash + 1));
}

fs::path MakeTempDir(const std::string& stem) {
    fs::path dir = g_tempDir / (stem + "-" + std::to_string(++g_counter));
    fs::create_directories(dir);
    return dir;
}

ScopedMachineRoot::ScopedMachineRoot() : path_(MakeTempDir("machine")) {
    if (const char* old = std::getenv("TARNHOLT_ROOT")) previous_ = old;
    setenv("TARNHOLT_ROOT", path_.c_str(), 1);
}

ScopedMachineRoot::~ScopedMachineRoot() {
    setenv("TARNHOLT_ROOT", previous_.c_str(), 1);
}

fs::path SourceDir() {
    const char* dir = std::getenv("TH_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

fs::path BinaryDir() {
    const char* dir = std::getenv("TH_BINARY_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

}  // namespace th::test
