// Inkrail's display latency: from the surface's last byte of an LCD text message to the new
// pixels of that text in the window's backing pixmap (where the host's flushes draw), and on
// to the widget (the paint event that copies them out).
//
// The whole program runs in this process: the Inkrail application with its window on the
// platform Qt is given (QT_QPA_PLATFORM=offscreen when nothing is set and there is no
// display), and the bench itself plays the surface on the virtual MIDI backend: it serves
// "USB Audio Device [6]", answers the mode query with the panel mode and sends LCD texts
// for unit 0, row 0, column 0. Every text differs from the one before, so each one changes
// the pixels of the first seven cells. A hook in the host reports each area drawn into the
// backing pixmap and each area painted onto the widget; the probe compares the cells'
// pixels there.
//
// t0 is taken just before the frame is written to the device's socket; "drawn" is the
// first flush whose pixels in the cells differ from the last seen while the grid holds the
// text sent, "painted" the first paint event after it that covers the cells. Messages are
// paced one at a time, each after the previous one was drawn and painted, with a pause
// drawn evenly from 20 to 50 ms (a fixed seed), so no message waits behind another and the
// pauses do not lock onto the host's idle tick. Five warm-up messages are not counted.
//
// Counters: drawn_p50_ms, drawn_p99_ms, drawn_max_ms and painted_* over the messages
// measured; missed (not drawn and painted within 2 s); other_changes (the cells redrawn by
// something else, such as their field dimming).
//
// Run: build/tests/inkrail/lcd_latency_bench (with DISPLAY set and QT_QPA_PLATFORM unset it
// measures the xcb platform, e.g. under Xvfb).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMetaObject>
#include <QPixmap>
#include <QRegion>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "SurfaceProtocol.h"
#include "app/Inkrail.h"
#include "app/InkrailWindow.h"
#include "link/SurfaceLink.h"
#include "platform/Midi.h"
#include "platform/MidiParser.h"
#include "platform/MidiServer.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQView.h"
#include "qt/widgets/XLCDText.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kWarmUp = 5;
constexpr int kCells = 7;  // the first field of a 56-column row
constexpr auto kGiveUp = 2s;

// ---- the surface ------------------------------------------------------------------------------

// Answers the mode query of one connection.
class QueryListener : public platform::MidiReceiver {
public:
    explicit QueryListener(std::function<void()> onQuery) : onQuery_(std::move(onQuery)) {}
    void Feed(const uint8* data, size_t length) { parser_.Feed(data, length, 0); }
    void MidiShortMessage(uint32, uint32) override {}
    void MidiSysExData(const uint8* data, size_t length, bool last, uint32) override {
        if (message_.size() + length <= 64) message_.insert(message_.end(), data, data + length);
        if (!last) return;
        if (surfacesim::IsModeQuery(message_.data(), message_.size())) onQuery_();
        message_.clear();
    }

private:
    std::function<void()> onQuery_;
    platform::MidiStreamParser parser_{this};
    std::vector<uint8> message_;
};

class Surface {
public:
    explicit Surface(uint8 modeByte) {
        server_ = platform::MidiDeviceServer::Create(
            MidiPortName(kInkrailPortNumber),
            [this](int id, const uint8* data, size_t length) {
                std::lock_guard<std::mutex> g(lock_);
                auto it = listeners_.find(id);
                if (it != listeners_.end()) it->second->Feed(data, length);
            },
            [this, modeByte](int id, bool connected) {
                std::lock_guard<std::mutex> g(lock_);
                if (!connected) {
                    listeners_.erase(id);
                    return;
                }
                listeners_[id] = std::make_unique<QueryListener>([this, modeByte] {
                    // The program asks on its output's connection and listens on its
                    // input's: the reply goes to every connection.
                    const surfacesim::Bytes reply = surfacesim::ModeReply(modeByte);
                    if (server_) server_->Send(reply.data(), reply.size());
                });
            });
    }
    ~Surface() {
        if (server_) server_->Close();
    }
    bool Ok() const { return server_ != nullptr; }
    void Send(const surfacesim::Bytes& frame) { server_->Send(frame.data(), frame.size()); }

private:
    std::mutex lock_;
    std::map<int, std::unique_ptr<QueryListener>> listeners_;
    std::unique_ptr<platform::MidiDeviceServer> server_;
};

// ---- the program ------------------------------------------------------------------------------

// A fresh machine root, configuration and working folder with the program's System folder.
void MakeFreshRoot() {
    char pattern[] = "/tmp/th-lcd-latency-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    const fs::path top = pattern;
    for (const char* sub : {"machine", "config", "work"}) fs::create_directories(top / sub);
    setenv("TARNHOLT_ROOT", (top / "machine").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (top / "config").c_str(), 1);
    fs::copy(INKRAIL_SYSTEM_DIR, top / "work" / "System", fs::copy_options::recursive);
    if (chdir((top / "work").c_str()) != 0) std::abort();
    std::atexit([] {
        const char* root = std::getenv("TARNHOLT_ROOT");
        std::error_code ec;
        if (root) fs::remove_all(fs::path(root).parent_path(), ec);
    });
}

struct Program {
    Surface* surface = nullptr;
    Inkrail* app = nullptr;
};

Program* gProgram = nullptr;

// Starts the program on first use.
Program& TheProgram() {
    static Program program = [] {
        Program p;
        if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        MakeFreshRoot();
        p.surface = new Surface(2);  // mode byte 2: panel texts on 56 columns
        if (!p.surface->Ok()) return p;
        static int argc = 1;
        static char name[] = "Inkrail";
        static char* argv[] = {name, nullptr};
        p.app = new Inkrail(argc, argv);
        p.app->Run();
        return p;
    }();
    gProgram = &program;
    return program;
}

// ---- the probe --------------------------------------------------------------------------------

struct Probe {
    std::mutex lock;
    std::condition_variable changed;
    XQView* window = nullptr;
    XLCDView* grid = nullptr;
    QRect cells;  // window coordinates
    QImage last;
    int sent = -1;     // the message on its way
    std::string text;  // its text
    Clock::time_point t0;
    int otherChanges = 0;  // changes of the cells that were not the text on its way
    int drawn = -1;        // the last message whose pixels were drawn into the backing pixmap
    Clock::time_point drawnAt;
    int painted = -1;  // the last message whose pixels were painted onto the widget
    Clock::time_point paintedAt;
};

Probe* gProbe = nullptr;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void OnDrawn(XQView* host, const QRegion& area, bool onWidget) {
    Probe* p = gProbe;
    if (!p || host != p->window || !area.intersects(p->cells)) return;
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> g(p->lock);
    if (onWidget) {
        if (p->drawn > p->painted) {
            p->painted = p->drawn;
            p->paintedAt = now;
            p->changed.notify_all();
        }
        return;
    }
    XGraphicsPort* port = host->WidgetPort();
    QPixmap* pixmap = port ? port->Pixmap() : nullptr;
    if (!pixmap) return;
    QImage cells = pixmap->copy(p->cells).toImage();
    if (cells == p->last) return;
    p->last = std::move(cells);
    if (p->sent > p->drawn) {
        // Something else redrew the cells before the text arrived: the field dims a second
        // after it lit (a lit field is not lit again by further text), whatever came since.
        if (p->grid->RowText(0).substr(0, p->text.size()) != p->text) {
            ++p->otherChanges;
            return;
        }
        p->drawn = p->sent;
        p->drawnAt = now;
        p->changed.notify_all();
    }
}

// The q-quantile of sorted values (nearest rank).
double Quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    const size_t rank = size_t(std::ceil(q * double(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
}

void BM_LcdTextToPixels(benchmark::State& state) {
    const int count = int(state.range(0));
    Program& program = TheProgram();
    if (!program.app || !program.app->MainWindow()) {
        state.SkipWithError("the surface could not be served or the program did not start");
        return;
    }
    InkrailWindow* window = program.app->MainWindow();
    XLCDView* grid = window->LcdView(0);
    if (!grid) {
        state.SkipWithError("no LCD grid");
        return;
    }

    // The surface's answer sets the panel mode; what the mode change redraws and lights has
    // settled (a lit field dims after a second) before the first message.
    const Clock::time_point until = Clock::now() + 30s;
    while (SurfaceTable::Instance()->Mode() != 1 && Clock::now() < until) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
    if (SurfaceTable::Instance()->Mode() != 1) {
        state.SkipWithError("the surface's mode reply never arrived");
        return;
    }

    Probe probe;
    probe.window = window;
    probe.grid = grid;
    const XRect frame = grid->Frame();
    const int left = frame.left + std::max(grid->ColumnLeft(0) - 1, 0);
    const int width = int(std::ceil(double(kCells) * grid->textWidth)) + 2;
    probe.cells = QRect(left, frame.top + grid->RowTop(0), width, grid->CellHeight());
    gProbe = &probe;
    XQView::SetDrawnHook(OnDrawn);

    std::vector<double> drawn, painted;
    int missed = 0;
    for (auto _ : state) {
        std::thread sender([&] {
            std::this_thread::sleep_for(1500ms);
            std::mt19937 random(5150);
            std::uniform_int_distribution<int> pause(20, 50);
            for (int i = 0; i < kWarmUp + count; ++i) {
                std::string text = "T" + std::to_string(1000000 + i).substr(1);
                text.resize(kCells, ' ');
                const surfacesim::Bytes message = surfacesim::PanelText(0, 0, text);
                const std::vector<surfacesim::Bytes> frames = surfacesim::WrapUnit(0, message);
                std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
                {
                    std::lock_guard<std::mutex> g(probe.lock);
                    probe.sent = i;
                    probe.text = text;
                    probe.t0 = Clock::now();
                }
                for (const surfacesim::Bytes& f : frames) program.surface->Send(f);
                std::unique_lock<std::mutex> g(probe.lock);
                const bool seen = probe.changed.wait_for(g, kGiveUp, [&] { return probe.painted >= i; });
                if (i < kWarmUp) continue;
                if (!seen) {
                    ++missed;
                    continue;
                }
                drawn.push_back(Ms(probe.drawnAt - probe.t0));
                painted.push_back(Ms(probe.paintedAt - probe.t0));
            }
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
        QCoreApplication::exec();
        sender.join();
    }
    XQView::SetDrawnHook(nullptr);
    gProbe = nullptr;

    std::sort(drawn.begin(), drawn.end());
    std::sort(painted.begin(), painted.end());
    state.counters["messages"] = double(drawn.size());
    state.counters["missed"] = missed;
    state.counters["other_changes"] = probe.otherChanges;
    state.counters["drawn_p50_ms"] = Quantile(drawn, 0.50);
    state.counters["drawn_p99_ms"] = Quantile(drawn, 0.99);
    state.counters["drawn_max_ms"] = drawn.empty() ? 0 : drawn.back();
    state.counters["painted_p50_ms"] = Quantile(painted, 0.50);
    state.counters["painted_p99_ms"] = Quantile(painted, 0.99);
    state.counters["painted_max_ms"] = painted.empty() ? 0 : painted.back();
    state.SetLabel(QApplication::platformName().toStdString() + ", window " + std::to_string(window->width()) +
                   " px, pauses 20-50 ms");
    if (drawn.empty()) state.SkipWithError("no message reached the window's pixels");
}

BENCHMARK(BM_LcdTextToPixels)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The program quits as the Quit command makes it: the MIDI link stops, the log closes.
    if (Program* program = gProgram) {
        if (program->app) {
            program->app->Quit();
            program->app->ExitInstance();
            delete program->app;
        }
        delete program->surface;
    }
    return 0;
}
