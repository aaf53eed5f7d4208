// How long a message posted from another thread takes to reach the application on the main
// thread, beside JUCE's own MessageManager::callAsync, in one run: 10,000 of each, taken in
// turns (one framework post, then one callAsync, each waited for), with a random pause of up
// to 0.5 ms before each. Prints p50, p99 and max of both and their ratios. Needs a display.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <random>
#include <thread>
#include <vector>

#include <stdlib.h>

#include "JuceAppSupport.h"
#include "core/XMessage.h"
#include "core/XThreads.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32 kProbe = XFourCC("prob");

std::atomic<int64_t> gPostedAt{0};
std::atomic<int64_t> gLatencyNs{-1};

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

class ProbeApp : public XGuiApp {
public:
    ProbeApp(int argc, char** argv) : XGuiApp(argc, argv, "PostLatency") {}
    void MessageReceived(XMessage* message) override {
        if (message && message->What() == kProbe) {
            gLatencyNs = NowNs() - gPostedAt.load();
            return;
        }
        XGuiApp::MessageReceived(message);
    }
};

double Percentile(std::vector<int64_t> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return static_cast<double>(v[at]) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    // A machine root and working folder of its own, removed at the end.
    std::string top = (std::filesystem::temp_directory_path() / "postlatency-XXXXXX").string();
    if (!mkdtemp(top.data())) return 2;
    std::filesystem::create_directories(std::filesystem::path(top) / "machine");
    setenv("TARNHOLT_ROOT", (std::filesystem::path(top) / "machine").c_str(), 1);
    std::filesystem::current_path(top);
    th::test::JuceGui();
    XApplication::SetExitPauses(0, 0);
    static char name[] = "PostLatency";
    static char* args[] = {name, nullptr};
    auto* app = new ProbeApp(1, args);
    app->Run();

    std::vector<int64_t> framework, juceAsync;
    framework.reserve(size_t(count));
    juceAsync.reserve(size_t(count));
    std::atomic<bool> done{false};
    std::thread poster([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pause(0, 500);
        auto wait = [] {
            int64_t got;
            while ((got = gLatencyNs.load()) < 0) std::this_thread::yield();
            return got;
        };
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            gLatencyNs = -1;
            XMessage probe(kProbe);
            gPostedAt = NowNs();
            (void)app->PostMessage(&probe);  // timed here; the tests check the result
            framework.push_back(wait());

            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            gLatencyNs = -1;
            const int64_t at = NowNs();
            juce::MessageManager::callAsync([at] { gLatencyNs = NowNs() - at; });
            juceAsync.push_back(wait());
        }
        done = true;
    });
    while (!done) juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    poster.join();

    const double f50 = Percentile(framework, 0.50), f99 = Percentile(framework, 0.99);
    const double j50 = Percentile(juceAsync, 0.50), j99 = Percentile(juceAsync, 0.99);
    std::printf("posts: %d each\n", count);
    std::printf("framework post -> delivery: p50 %.1f us, p99 %.1f us, max %.1f us\n", f50, f99,
                Percentile(framework, 1.0));
    std::printf("juce callAsync -> call:     p50 %.1f us, p99 %.1f us, max %.1f us\n", j50, j99,
                Percentile(juceAsync, 1.0));
    std::printf("ratio framework / callAsync: p50 %.1fx, p99 %.1fx\n", f50 / j50, f99 / j99);
    SetQuitting(true);
    app->ExitInstance();
    delete app;
    std::error_code error;
    std::filesystem::current_path("/", error);
    std::filesystem::remove_all(top, error);
    return 0;
}
