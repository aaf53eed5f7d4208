// The surface's port is detected but refuses to open later: the link reports it to the
// application exactly as it reports a port that is not there at all, and opens it normally
// once the surface is back. Detection runs once per process, so this program holds one
// scenario.
#include "link/SurfaceLink.h"

#include "core/XMessage.h"
#include "platform/Midi.h"
#include "platform/MidiServer.h"

#include "LinkTestApp.h"
#include "TestRoot.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using th::test::Port;
using th::test::PostedMessage;
using Posted = std::vector<PostedMessage>;

// A socket file of that name that nobody listens on: connecting to it is refused.
class RefusingSocket {
public:
    explicit RefusingSocket(const std::filesystem::path& path) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string p = path.string();
        if (p.size() >= sizeof(addr.sun_path)) return;
        std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RefusingSocket() {
        if (fd_ >= 0) close(fd_);
    }
    bool Valid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

TEST(SurfacePortRefused, ReportedAsTheMissingPort) {
    if (platform::AlsaMidiAvailable()) GTEST_SKIP() << "this machine has ALSA MIDI ports";
    th::test::ScopedMachineRoot root;
    th::test::LinkTestApp app;
    const std::string name = MidiPortName(6);

    // The surface is there while the devices are detected...
    std::unique_ptr<platform::MidiDeviceServer> surface =
        platform::MidiDeviceServer::Create(name, [](int, const uint8*, size_t) {});
    ASSERT_NE(surface, nullptr);
    XMIDIDeviceManager* manager = XMIDIDeviceManager::Instance();
    manager->DetectDevices();
    ASSERT_NE(manager->FindOutput(name.c_str()), nullptr);
    ASSERT_NE(manager->FindInput(name.c_str()), nullptr);

    // ...and then refuses every connection.
    const std::filesystem::path socketPath = surface->SocketPath();
    surface->Close();
    surface.reset();
    {
        RefusingSocket refusing(socketPath);
        ASSERT_TRUE(refusing.Valid());

        SurfaceTable* table = SurfaceTable::Instance();
        table->OpenOutputPort();
        ASSERT_NE(table->Output(), nullptr);
        EXPECT_FALSE(table->Output()->IsOpen());
        EXPECT_EQ(table->Sender().Device(), table->Output());
        EXPECT_EQ(app.Take(), (Posted{Port(name)}));
        table->SendModeQuery();  // dropped by the closed output

        IR_MIDIEngine engine(name.c_str());
        EXPECT_EQ(engine.OpenInputPort(), kXErrFailed);
        EXPECT_EQ(engine.InputDevice(), nullptr);
        EXPECT_EQ(manager->FindInput(name.c_str())->State(), XMIDIInDevice::kClosed);
        EXPECT_EQ(app.Take(), (Posted{Port(name)}));
    }
    std::filesystem::remove(socketPath);

    // The surface back: both ports open and nothing is reported.
    surface = platform::MidiDeviceServer::Create(name, [](int, const uint8*, size_t) {});
    ASSERT_NE(surface, nullptr);
    SurfaceTable* table = SurfaceTable::Instance();
    table->OpenOutputPort();
    EXPECT_TRUE(table->Output()->IsOpen());
    IR_MIDIEngine engine(name.c_str());
    EXPECT_EQ(engine.OpenInputPort(), kXOk);
    ASSERT_NE(engine.InputDevice(), nullptr);
    EXPECT_EQ(engine.InputDevice()->State(), XMIDIInDevice::kStarted);
    EXPECT_TRUE(app.Take().empty());
    // The quit request closes the input at once, without asking.
    XMIDIInDevice* input = engine.InputDevice();
    XMessage quit(kXMsgQuitRequest);
    engine.MessageReceived(&quit);
    EXPECT_EQ(engine.InputDevice(), nullptr);
    EXPECT_EQ(input->State(), XMIDIInDevice::kClosed);
    table->CloseOutputPort();
    EXPECT_FALSE(table->Output()->IsOpen());
    surface->Close();
}

}  // namespace
