// The file manager's two figures, each measured side by side in one run, three rounds:
//   copy: a 208 MB tree (two folders of 100 files of 1 MB, four files of 2 MB) taken from one
//         pane into a folder by CopyThread, beside "cp -r" of the same tree on the same file
//         system; the thread's time runs from its first item to its Done, leaving out the
//         200 ms it waits for the progress dialog (printed apart with the whole run).
//   list: a folder of 10,000 files listed into a pane (read, rows, sorted), beside the
//         core's folder scan of the same folder alone.
// Prints min/median/max of each and the ratio of each round. Not a ctest test (it takes a
// while and writes 400 MB): run build/tests/juce/filebrowser/filemanager_bench [copy|list].
#include <juce_gui_basics/juce_gui_basics.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/XFolderScan.h"
#include "core/XObjectList.h"
#include "juce/base/XBroadcaster.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/views/XView.h"
#include "platform/Paths.h"
#include "juce/filebrowser/CopyThread.h"
#include "juce/filebrowser/XQFileBrowser.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 3;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void WriteFile(const fs::path& path, size_t size, std::mt19937& rng) {
    std::vector<char> data(size);
    for (char& c : data) c = char(rng());
    std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(data.size()));
}

void Drop(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    sync();  // each copy starts without the dirty pages of the one before
}

void PrintSpread(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("  %-28s min %9.1f  median %9.1f  max %9.1f ms\n", what, values.front(), values[values.size() / 2],
                values.back());
}

// Times the thread from its first item to its Done.
class CopyClock : public XListener {
public:
    ~CopyClock() override { DisconnectAll(); }
    void First(const char*) {
        if (!started) {
            start = Clock::now();
            started = true;
        }
    }
    void Finished() { end = Clock::now(); }
    std::atomic<bool> started{false};
    Clock::time_point start, end;
};

int CopyFigures(XView& root) {
    std::mt19937 rng(5);
    const fs::path tree = platform::ToHostPath("C:\\bench\\tree");
    for (const char* folder : {"takes", "mixes"}) {
        fs::create_directories(tree / folder);
        for (int i = 0; i < 100; ++i) WriteFile(tree / folder / ("file" + std::to_string(i) + ".wav"), 1 << 20, rng);
    }
    for (int i = 0; i < 4; ++i) WriteFile(tree / ("big" + std::to_string(i) + ".wav"), 2 << 20, rng);
    fs::create_directories(platform::ToHostPath("C:\\panecopy"));

    auto* pane = new XQFileBrowser("Source");
    pane->SetFrame(XRect(0, 0, 400, 400));
    root.AddChild(pane);
    pane->SetPath("C:\\bench\\", true);
    pane->List()->SelectRow(0);  // "tree"

    const fs::path paneCopy = platform::ToHostPath("C:\\panecopy\\tree");
    const fs::path cpCopy = platform::ToHostPath("C:\\cpcopy");
    const std::string command = "cp -r '" + tree.string() + "' '" + cpCopy.string() + "'";
    std::vector<double> thread, whole, cp, ratios;
    for (int round = 0; round < kRounds; ++round) {
        Drop(paneCopy);
        XObjectList rows;
        (void)pane->List()->GetSelectedRows(&rows);  // timed here; the tests check the result
        CopyClock clock;
        const Clock::time_point began = Clock::now();
        {
            CopyThread copy(&rows, "C:\\panecopy\\", false);
            copy.CurrentFile.Connect(&clock, &CopyClock::First);
            copy.Done.Connect(&clock, &CopyClock::Finished);
            copy.Start(3);
            while (!copy.IsFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (copy.GetOutcome() != CopyThread::kDone) {
                std::fprintf(stderr, "the copy thread failed\n");
                return 1;
            }
            copy.CurrentFile.DisconnectAll();
            copy.Done.DisconnectAll();
        }
        whole.push_back(Ms(Clock::now() - began));
        thread.push_back(Ms(clock.end - clock.start));

        Drop(cpCopy);
        const Clock::time_point cpBegan = Clock::now();
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "cp failed\n");
            return 1;
        }
        cp.push_back(Ms(Clock::now() - cpBegan));
        ratios.push_back(thread.back() / cp.back());
        std::printf("copy round %d: CopyThread %.1f ms (whole run %.1f ms), cp -r %.1f ms, ratio %.3f\n", round + 1,
                    thread.back(), whole.back(), cp.back(), ratios.back());
    }
    std::printf("copy of 208 MB, %d rounds:\n", kRounds);
    PrintSpread("CopyThread (items)", thread);
    PrintSpread("CopyThread (whole run)", whole);
    PrintSpread("cp -r", cp);
    std::sort(ratios.begin(), ratios.end());
    std::printf("  ratio CopyThread / cp -r      min %.3f  median %.3f  max %.3f\n", ratios.front(), ratios[1],
                ratios.back());
    Drop(paneCopy);
    Drop(cpCopy);
    root.RemoveChild(pane);
    delete pane;
    return 0;
}

int ListFigures(XView& root) {
    const fs::path folder = platform::ToHostPath("C:\\many");
    fs::create_directories(folder);
    for (int i = 0; i < 10000; ++i) std::ofstream(folder / ("take" + std::to_string((i * 7919) % 10000) + ".wav"));

    auto* pane = new XQFileBrowser("Pane");
    pane->SetFrame(XRect(0, 0, 400, 600));
    root.AddChild(pane);
    std::vector<double> scan, list, ratios;
    for (int round = 0; round < kRounds; ++round) {
        pane->SetPath("C:\\", true);
        const Clock::time_point began = Clock::now();
        pane->SetPath("C:\\many\\", true);
        list.push_back(Ms(Clock::now() - began));
        if (pane->List()->CountRows() != 10000) {
            std::fprintf(stderr, "the pane lists %d rows\n", pane->List()->CountRows());
            return 1;
        }

        const Clock::time_point scanBegan = Clock::now();
        XFolderScan alone("C:\\many\\", true, "*");
        scan.push_back(Ms(Clock::now() - scanBegan));
        ratios.push_back(list.back() / scan.back());
        std::printf("list round %d: pane %.1f ms, folder scan %.1f ms, ratio %.2f (the list's share %.1f ms)\n",
                    round + 1, list.back(), scan.back(), ratios.back(), list.back() - scan.back());
    }
    std::printf("listing 10,000 files, %d rounds:\n", kRounds);
    PrintSpread("pane (read, rows, sort)", list);
    PrintSpread("folder scan alone", scan);
    std::sort(ratios.begin(), ratios.end());
    std::printf("  ratio pane / folder scan      min %.2f  median %.2f  max %.2f\n", ratios.front(), ratios[1],
                ratios.back());
    root.RemoveChild(pane);
    delete pane;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "all";
    std::string top = (fs::temp_directory_path() / "filemanager-bench-XXXXXX").string();
    if (!mkdtemp(top.data())) return 2;
    fs::create_directories(fs::path(top) / "machine");
    setenv("TARNHOLT_ROOT", (fs::path(top) / "machine").c_str(), 1);

    int rc = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        XLookAndFeel look;
        SetDefaultGuiStyle(&look);
        XView root;
        root.SetFrame(XRect(0, 0, 800, 600));
        root.setVisible(true);
        if (which == "all" || which == "copy") rc |= CopyFigures(root);
        if (which == "all" || which == "list") rc |= ListFigures(root);
        SetDefaultGuiStyle(nullptr);
    }
    std::error_code ec;
    fs::remove_all(top, ec);
    return rc;
}
