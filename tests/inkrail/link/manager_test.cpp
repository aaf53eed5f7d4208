// Device detection and the device layer end to end against the surface simulator. Detection
// runs once per process, so this program holds one scenario.
#include "link/XMIDIDevice.h"
#include "link/XMIDIHandler.h"

#include "core/XLog.h"
#include "platform/Midi.h"
#include "platform/MidiServer.h"

#include "SimProcess.h"
#include "SurfaceProtocol.h"
#include "TestRoot.h"
#include "WaitSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;

using th::test::WaitUntil;

class SysExHandler : public XMIDIHandler {
public:
    bool HandleSysEx(const uint8* data, uint32 length) override {
        std::lock_guard<std::mutex> lock(mutex);
        messages.emplace_back(data, data + length);
        return true;
    }
    std::vector<Bytes> Messages() {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }
    std::mutex mutex;
    std::vector<Bytes> messages;
};

std::vector<std::string> LogLines() {
    std::ifstream in("log.txt");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Whether want appears in lines in this order (other lines may come between).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
    size_t next = 0;
    for (const std::string& line : lines)
        if (next < want.size() && line == want[next]) ++next;
    return next == want.size();
}

TEST(MidiDeviceManager, DetectsFindsAndTalksToTheSurface) {
    if (platform::AlsaMidiAvailable()) GTEST_SKIP() << "this machine has ALSA MIDI ports";
    OpenFrameworkLog();
    th::test::ScopedMachineRoot root;
    th::test::SimProcess sim(
        {"--root", root.Path().string(), "--mode", "5", "--interval", "0", "--text", "0:0:0:Track 1"});
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(th::test::WaitForFile(root.Path() / "midi" / "USB Audio Device [6]"));
    auto other = platform::MidiDeviceServer::Create("Another Device", nullptr);
    ASSERT_TRUE(other);

    XMIDIDeviceManager* manager = XMIDIDeviceManager::Instance();
    ASSERT_EQ(manager, XMIDIDeviceManager::Instance());
    manager->DetectDevices();
    ASSERT_EQ(manager->CountInputs(), 2);
    ASSERT_EQ(manager->CountOutputs(), 2);
    EXPECT_STREQ(manager->InputNames().StringAt(0), "Another Device");
    EXPECT_STREQ(manager->InputNames().StringAt(1), "USB Audio Device [6]");
    EXPECT_STREQ(manager->OutputNames().StringAt(1), "USB Audio Device [6]");

    XMIDIInDevice* in = manager->FindInput("usb audio device [6]");
    XMIDIOutDevice* out = manager->FindOutput("USB AUDIO DEVICE [6]");
    ASSERT_TRUE(in);
    ASSERT_TRUE(out);
    EXPECT_STREQ(in->Name(), "USB Audio Device [6]");
    EXPECT_EQ(in->State(), XMIDIInDevice::kClosed);  // detection closes what it opened
    EXPECT_FALSE(out->IsOpen());
    EXPECT_EQ(manager->FindInput("USB Audio Device [7]"), nullptr);
    EXPECT_EQ(manager->FindOutput(nullptr), nullptr);

    // A device served after detection is not found: detection runs once.
    auto late = platform::MidiDeviceServer::Create("Late Device", nullptr);
    manager->DetectDevices();
    EXPECT_EQ(manager->FindInput("Late Device"), nullptr);
    EXPECT_EQ(manager->CountInputs(), 2);

    // The surface answers the mode query and then plays its LCD text.
    SysExHandler client;
    in->AddClient(&client);
    ASSERT_EQ(in->Open(), kXOk);
    in->Start();
    ASSERT_EQ(out->Open(), kXOk);
    XMIDISender sender(out);
    const uint8 query[] = {0xF0, 0x00, 0x00, 0x00, 0x00, 0xF7};
    // The query goes out on the output's connection (the reply goes back there); once asked,
    // the surface plays its text to every connection, the input's among them.
    sender.SendSysEx(query, sizeof(query));
    const Bytes text = surfacesim::WrapUnit(0, surfacesim::PanelText(0, 0, "Track 1"))[0];
    ASSERT_TRUE(WaitUntil([&] {
        for (const Bytes& m : client.Messages())
            if (m == text) return true;
        return false;
    }));
    EXPECT_EQ(kXOk, in->Close());
    EXPECT_EQ(kXOk, out->Close());
    EXPECT_EQ(in->State(), XMIDIInDevice::kClosed);

    CloseFrameworkLog();
    const std::string hyphens(67, '-');
    const auto lines = LogLines();
    EXPECT_TRUE(
        InOrder(lines, {hyphens, "  Detecting MIDI Devices...", "    Opening MIDI In Device: \"Another Device\"  ",
                        "    Closing MIDI In Device: \"Another Device\"  ", "    MIDI In Device: \"Another Device\"  ",
                        "    MIDI In Device: \"USB Audio Device [6]\"  ", "    MIDI Out Device: \"Another Device\"  ",
                        "    MIDI Out Device: \"USB Audio Device [6]\"  ", hyphens}));
    // The second detection logged nothing.
    int headings = 0;
    for (const auto& l : lines) headings += l == "  Detecting MIDI Devices..." ? 1 : 0;
    EXPECT_EQ(headings, 1);
}

}  // namespace
