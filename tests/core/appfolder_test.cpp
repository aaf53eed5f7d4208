// The application's start-up reads the current folder as the framework sees it: a folder on
// a drive of the machine gives a Windows path, and the system folder and "log.txt" follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FileSupport.h"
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

TEST(ApplicationFolder, CurrentFolderOnDriveCGivesWindowsSystemFolder) {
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
    const std::string text = th::test::ReadFileText(appDir / "log.txt");
    EXPECT_NE(text.find("FolderApp - Version: 0.0.000\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Closing Log on "), std::string::npos) << text;
    fs::current_path(before);
}

// The banner's second line names the application only while an application object exists.
TEST(ApplicationFolder, LogBannerNamesTheApplicationWhileItExists) {
    auto secondLine = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        std::getline(in, line);
        std::getline(in, line);
        return line;
    };
    const fs::path dir = fs::current_path();
    XApplication::SetExitPauses(0, 0);
    {
        FolderApp app;
        CloseLog(OpenLog(false, (dir / "during.txt").c_str(), true));
    }
    SetQuitting(false);
    CloseLog(OpenLog(false, (dir / "after.txt").c_str(), true));
    EXPECT_EQ(secondLine(dir / "during.txt"), "FolderApp - Version: 0.0.000\r");
    EXPECT_EQ(secondLine(dir / "after.txt"), "Application\r");
}

}  // namespace
