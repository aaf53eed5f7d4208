// The surface's LCD traffic through the link: wrapped unit frames in, LCD texts out through the
// LCD table to the application looper (texts a later one hides are not counted), for both LCD
// protocols. Bytes per second count the
// frame bytes as they come over the MIDI cable (a cable carries 3,125 bytes per second, so
// the figure over 3,125 is the number of fully loaded cables one core keeps up with).
//   posted:    unwrapping, decoding and posting (the port is emptied outside the timing)
//   delivered: the same plus the application's dispatch round that delivers every message
#include <benchmark/benchmark.h>

#include "link/LcdSysExDecoder.h"
#include "link/LcdTextTable.h"
#include "link/SurfaceLink.h"

#include "core/XApplication.h"
#include "core/XMessage.h"

#include "SurfaceProtocol.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;

class CountingApp : public XApplication {
public:
    CountingApp() : XApplication(0, nullptr, "DecodeBench") {}
    void MessageReceived(XMessage* message) override {
        if (message->What() == kXMsgLCDText) ++texts;
        // The LCD table's wake-up: the texts waiting there are what reaches the strips.
        if (message->What() == kMsgLcdPending)
            for (const LcdEntry& entry : LcdTextTable::Instance().TakePending()) texts += entry.what == kXMsgLCDText;
    }
    // One dispatch round of the looper without the application's idle pause.
    void Drain() { XLooper::DispatchOnce(false); }

    int64_t texts = 0;
};

CountingApp& App() {
    static CountingApp* app = new CountingApp;
    return *app;
}

IR_MIDIEngine& Engine() {
    static IR_MIDIEngine* engine = [] {
        SurfaceTable* table = SurfaceTable::Instance();
        while (table->CountItems() < kSurfaceUnitCount)
            (void)table->AddItem(new SurfaceUnit(table->CountItems()), true);  // timed here; the tests check the result
        return new IR_MIDIEngine(MidiPortName(6));
    }();
    return *engine;
}

std::string Strip(int unit, int n, int width) {
    std::string s = "U" + std::to_string(unit) + "S" + std::to_string(n) + " Vol Pan Send";
    s.resize(size_t(width), '.');
    return s;
}

// One screenful per unit: a full two-row text, then eight strip updates on each row.
std::vector<Bytes> PanelTraffic() {
    std::vector<Bytes> frames;
    for (int unit = 0; unit < kSurfaceUnitCount; ++unit) {
        auto add = [&](const Bytes& message) {
            for (Bytes& f : surfacesim::WrapUnit(unit, message)) frames.push_back(std::move(f));
        };
        add(surfacesim::PanelText(0, 0, Strip(unit, 0, 112)));
        for (int row = 0; row < 2; ++row)
            for (int strip = 0; strip < 8; ++strip) add(surfacesim::PanelText(row, strip * 7, Strip(unit, strip, 6)));
    }
    return frames;
}

// One screenful per unit: a full row of eight zones, then eight single-zone updates.
std::vector<Bytes> ZoneTraffic() {
    std::vector<Bytes> frames;
    for (int unit = 0; unit < kSurfaceUnitCount; ++unit) {
        auto add = [&](const Bytes& message) {
            for (Bytes& f : surfacesim::WrapUnit(unit, message)) frames.push_back(std::move(f));
        };
        add(surfacesim::ZoneText(0, Strip(unit, 0, 40)));
        for (int zone = 0; zone < 8; ++zone) add(surfacesim::ZoneText(zone * 5, Strip(unit, zone, 4)));
    }
    return frames;
}

// Mode reply bytes: 1 selects the zone decoders, 2 the panel decoders.
void SelectMode(uint8 modeByte) {
    const Bytes reply = surfacesim::ModeReply(modeByte);
    Engine().HandleSysEx(reply.data(), uint32(reply.size()));
    App().Drain();
}

void RunDecode(benchmark::State& state, uint8 modeByte, const std::vector<Bytes>& frames, bool deliver) {
    CountingApp& app = App();
    IR_MIDIEngine& engine = Engine();
    SelectMode(modeByte);
    int64_t bytes = 0;
    for (const Bytes& f : frames) bytes += int64_t(f.size());
    app.texts = 0;
    for (auto _ : state) {
        for (const Bytes& f : frames) engine.HandleSysEx(f.data(), uint32(f.size()));
        if (deliver) {
            app.Drain();
        } else {
            state.PauseTiming();
            app.Drain();
            state.ResumeTiming();
        }
    }
    if (app.texts == 0) state.SkipWithError("no LCD texts were posted");
    state.SetBytesProcessed(bytes * int64_t(state.iterations()));
    state.counters["texts/s"] = benchmark::Counter(double(app.texts), benchmark::Counter::kIsRate);
    SelectMode(0);
}

void BM_PanelPosted(benchmark::State& state) {
    RunDecode(state, 2, PanelTraffic(), false);
}
void BM_PanelDelivered(benchmark::State& state) {
    RunDecode(state, 2, PanelTraffic(), true);
}
void BM_ZonePosted(benchmark::State& state) {
    RunDecode(state, 1, ZoneTraffic(), false);
}
void BM_ZoneDelivered(benchmark::State& state) {
    RunDecode(state, 1, ZoneTraffic(), true);
}

BENCHMARK(BM_PanelPosted);
BENCHMARK(BM_PanelDelivered);
BENCHMARK(BM_ZonePosted);
BENCHMARK(BM_ZoneDelivered);

}  // namespace

BENCHMARK_MAIN();
