// Building a window-sized view tree from layout-template text: 16 channel strips, each a
// panel with a pushed parent holding arrays of 8 texts, 8 colour pickers and 4 plain
// views, plus a header row of 16 texts (353 views in all), built into a 1280 x 720 host and
// thrown away. "us_per_view" is the CPU time per view built, in microseconds (shown with
// an "s" suffix by the counter's format); the template text comes from the resource
// manager's cache, as at run time.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <string>

#include "qt/views/XControlRegistry.h"
#include "qt/views/XQView.h"
#include "qt/views/XResourceManager.h"
#include "qt/views/XTemplateReader.h"
#include "qt/views/XView.h"

namespace {

std::string WindowTemplate(int& views) {
    std::string t = "view:basic\nframe:0,0,1280,720\nlabel:Mixer\n\n";
    views = 0;
    t += "view:basic\nname:Header\nframe:0,0,1280,40\nbackcolor:40,40,40\n\npushparent:\n\n";
    ++views;
    t += "view:text\narraysize:16\narraywidth:80\nframe:0,0,76,40\nlabel:Ch %i\ntextjustify:center\n\n";
    views += 16;
    t += "popparent:\n\n";
    for (int s = 0; s < 16; ++s) {
        const int x = s * 80;
        t += "view:basic\nname:Strip" + std::to_string(s) + "\nframe:" + std::to_string(x) + ",40," +
             std::to_string(x + 80) + ",720\nbackcolor:30,30," + std::to_string(30 + s) + "\n\npushparent:\n\n";
        ++views;
        t += "view:text\narraysize:8\narrayheight:24\nframe:2,2,78,22\nname:Send\nlabel:Send %i\n"
             "style:touchable\nparam:mixer\\ch" +
             std::to_string(s) + "\\send%d\n\n";
        t += "view:colorpicker\narraysize:8\narrayheight:24\nframe:2,200,40,222\nname:Colour\n\n";
        t += "view:basic\narraysize:4\narrayheight:30\nframe:2,400,78,428\nresizemask:left,right\n\n";
        views += 20;
        t += "popparent:\n\n";
    }
    return t;
}

void BM_BuildWindowFromTemplate(benchmark::State& state) {
    int views = 0;
    const std::string text = WindowTemplate(views);
    XResourceManager::Global().AddPackedTemplate("Bench\\Mixer.txt", text.data(), int(text.size()));
    for (auto _ : state) {
        XView::ResetTemplateDefaults();
        auto* host = new XQView();
        host->resize(1280, 720);
        host->ApplyTemplate("Bench\\Mixer.txt");
        state.PauseTiming();
        if (host->FindView("Strip15", false) == nullptr) state.SkipWithError("template not built");
        while (XView* v = host->FirstView()) {
            host->RemoveView(v);
            delete v;
        }
        delete host;
        state.ResumeTiming();
    }
    state.counters["views"] = views;
    state.counters["us_per_view"] = benchmark::Counter(double(views) * double(state.iterations()) / 1e6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildWindowFromTemplate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    InitGuiModule();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
