// Test support: every test program runs inside a fresh temporary folder that holds its
// machine root (TARNHOLT_ROOT), its configuration folder (XDG_CONFIG_HOME) and its
// working folder (the current folder, where "log.txt" goes). Nothing touches the user's.
#pragma once

#include <filesystem>
#include <string>

namespace th::test {

// The temporary folder of this test program.
const std::filesystem::path& TestTempDir();

// A fresh, empty machine root for the lifetime of the object: sets TARNHOLT_ROOT to a new
// folder inside TestTempDir() and restores the previous value when destroyed.
class ScopedMachineRoot {
public:
    ScopedMachineRoot();
    ~ScopedMachineRoot();
    ScopedMachineRoot(const ScopedMachineRoot&) = delete;
    ScopedMachineRoot& operator=(const ScopedMachineRoot&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::string previous_;
};

// stem followed by a part unique to this test program's run ("th_velmar_Ab12Cd"): a name
// for the programs or windows that a test ends or closes by name, so that it never reaches
// those of another test run on the same machine.
std::string RunUniqueName(const std::string& stem);

// A fresh, empty folder inside TestTempDir().
std::filesystem::path MakeTempDir(const std::string& stem = "dir");

// The source tree (for fixtures) and the build tree (for the programs under test).
std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();

}  // namespace th::test
