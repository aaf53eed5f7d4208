// Outside MIDI bytes through every parser of the link: the platform's stream parser, the
// input device's SysEx buffers (through the same pieces), the surface link's unit frames and
// mode reply, both LCD decoders and the handler's time code and machine control.
#include "link/LcdSysExDecoder.h"
#include "link/SurfaceLink.h"
#include "link/XMIDIHandler.h"

#include "platform/MidiParser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Collects whole SysEx messages (bounded, as the device's buffers are) and short messages.
class Collector : public platform::MidiReceiver {
public:
    XMIDIHandler handler;
    std::vector<std::vector<uint8>> messages;
    std::vector<uint8> current;

    void MidiShortMessage(uint32 packed, uint32 timestamp) override {
        uint8 status = packed & 0xFF;
        const uint8 channel = status & 0x0F;
        if (status < 0xF0) status &= 0xF0;
        handler.HandleMidiEvent(status, channel, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF, timestamp);
    }
    void MidiSysExData(const uint8* data, size_t length, bool last, uint32) override {
        current.insert(current.end(), data, data + length);
        if (current.size() >= 256 || last) {
            messages.push_back(current);
            current.clear();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static IR_MIDIEngine* engine = [] {
        SurfaceTable* table = SurfaceTable::Instance();
        for (int i = 0; i < kSurfaceUnitCount; ++i)
            (void)table->AddItem(new SurfaceUnit(i), true);  // a fresh table takes each
        return new IR_MIDIEngine(MidiPortName(6));
    }();

    Collector collector;
    platform::MidiStreamParser parser(&collector);
    parser.Feed(data, size, 0);
    parser.Finish(0);

    // The raw input is also one message for each reader, in an exact-size copy.
    collector.messages.emplace_back(data, data + size);
    for (const std::vector<uint8>& message : collector.messages) {
        std::unique_ptr<uint8[]> exact(new uint8[message.size() + 1]);
        if (!message.empty()) std::memcpy(exact.get(), message.data(), message.size());
        const uint32 length = uint32(message.size());
        collector.handler.HandleSysEx(exact.get(), length);
        engine->HandleSysEx(exact.get(), length);
        ZoneSysExDecoder zone(0);
        PanelSysExDecoder panel(1);
        zone.Handle(exact.get(), length);
        panel.Handle(exact.get(), length);
    }
    return 0;
}
