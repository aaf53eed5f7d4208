// Device detection on a machine without any MIDI device (no ALSA sequencer, no virtual
// device): only the frame of the detection block is logged and nothing is found.
#include "link/XMIDIDevice.h"

#include "core/XLog.h"
#include "platform/Midi.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(MidiDeviceManager, NothingToDetect) {
    if (platform::AlsaMidiAvailable()) GTEST_SKIP() << "this machine has ALSA MIDI ports";
    OpenFrameworkLog();
    XMIDIDeviceManager* manager = XMIDIDeviceManager::Instance();
    manager->DetectDevices();
    EXPECT_EQ(manager->CountInputs(), 0);
    EXPECT_EQ(manager->CountOutputs(), 0);
    EXPECT_EQ(manager->FindInput("USB Audio Device [6]"), nullptr);
    EXPECT_EQ(manager->FindOutput("USB Audio Device [6]"), nullptr);
    CloseFrameworkLog();

    std::ifstream in("log.txt");
    std::vector<std::string> lines;
    bool inBlock = false;
    const std::string hyphens(67, '-');
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == hyphens) {
            lines.push_back(line);
            inBlock = !inBlock;
        } else if (inBlock) {
            lines.push_back(line);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{hyphens, "  Detecting MIDI Devices...", hyphens}));
}

}  // namespace
