// The application's start-up reads the current folder as the framework sees it: a folder on
// a drive of the machine gives a Windows path, and the system folder and "log.txt" follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/XApplication.h"
#include "core/XLog.h"
#include "core/XThreads.h"
#include "platform/MachineRoot.h"

namespace {

namespace fs = std::filesystem;

class FolderApp : public XApplication {
public:
    FolderApp() : XApplication(0, nullptr, "FolderApp") {}
    void AppFolder(XString& out) override { out = "C:\\Unused"; }
};

TEST(ApplicationFolder, CurrentFolderOnDriveCGivesWindowsSystemFolder)
{
    const fs::path before = fs::current_path();
    const fs::path appDir = platform::SystemDriveFolder() / "Program Files" / "FolderApp";
    fs::create_directories(appDir);
    fs::current_path(appDir);
    XApplication::SetExitPauses(0, 0);
    {
        FolderApp app;
        app.Run();
        EXPECT_STREQ(GetSystemFolder(), "C:\\Program Files\\FolderApp\\System");
        app.ExitInstance();
    }
    SetQuitting(false);
    // The framework log went to the same folder, with its banner and closing line.
    std::ifstream in(appDir / "log.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("FolderApp - Version: 0.0.000\r\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Closing Log on "), std::string::npos) << text.str();
    fs::current_path(before);
}

}  // namespace
