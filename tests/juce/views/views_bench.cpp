// The JUCE views' costs beside their shares.
//
// BM_BuildWindow builds a window-sized tree of 353 views (16 channel strips, each a panel
// with arrays of texts and plain views, and a header row) from layout-template text;
// BM_ParseOnly runs the core parser alone over the same text, building nothing, so the
// difference is the view building's share. "us_per_view" is the CPU time per view.
//
// BM_FlushPending refreshes 1000 queued controls through the pending list;
// BM_SetValueDirect brings the same 1000 controls to the same values with SetValue
// directly, so the difference is the queue's overhead.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

#include "JuceViewSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "models/XTemplateParser.h"
#include "juce/views/XControl.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XTemplateReader.h"
#include "juce/views/XView.h"

namespace {

constexpr int kControls = 1000;

std::string& WindowText() {
    static std::string text;
    return text;
}

int BuildWindowText() {
    std::string t = "view:basic\nframe:0,0,1280,720\nlabel:Mixer\n\n";
    int views = 0;
    t += "view:basic\nname:Header\nframe:0,0,1280,40\nbackcolor:40,40,40\n\npushparent:\n\n";
    ++views;
    t += "view:basic\narraysize:16\narraywidth:80\nframe:0,0,76,40\nlabel:Ch %i\ntextjustify:center\n\n";
    views += 16;
    t += "popparent:\n\n";
    for (int s = 0; s < 16; ++s) {
        const int x = s * 80;
        t += "view:basic\nname:Strip" + std::to_string(s) + "\nframe:" + std::to_string(x) + ",40," +
             std::to_string(x + 80) + ",720\nbackcolor:30,30," + std::to_string(30 + s) + "\n\npushparent:\n\n";
        ++views;
        t += "view:basic\narraysize:8\narrayheight:24\nframe:2,2,78,22\nname:Send\nlabel:Send %i\n\n";
        t += "view:basic\narraysize:8\narrayheight:24\nframe:2,200,40,222\nname:Colour\nstyle:transparent\n\n";
        t += "view:basic\narraysize:4\narrayheight:30\nframe:2,400,78,428\n\n";
        views += 20;
        t += "popparent:\n\n";
    }
    WindowText() = t;
    return views;
}

bool FromWindowText(const char*, XString& out) {
    out = WindowText().c_str();
    return true;
}

class ParseOnly : public XTemplateParser {
protected:
    bool FetchTemplate(const char* name, XString& out) override { return FromWindowText(name, out); }
    bool BuildView(const char*, const XMessage&, int32) override { return true; }
};

void PerView(benchmark::State& state, int views) {
    state.counters["views"] = views;
    state.counters["us_per_view"] = benchmark::Counter(double(views) * double(state.iterations()) / 1e6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BuildWindow(benchmark::State& state) {
    const int views = BuildWindowText();
    XTemplateReader::SetTextSource(&FromWindowText);
    for (auto _ : state) {
        XView::ResetTemplateDefaults();
        XView root;
        root.ApplyTemplate("mixer");
        state.PauseTiming();
        if (!root.FindView("Strip15", false)) state.SkipWithError("template not built");
        th::test::DeleteViewTree(root);
        state.ResumeTiming();
    }
    PerView(state, views);
}
BENCHMARK(BM_BuildWindow)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state) {
    const int views = BuildWindowText();
    for (auto _ : state) {
        ParseOnly parser;
        parser.Build("mixer");
    }
    PerView(state, views);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

struct Controls {
    Controls() {
        desc.max = 999;
        desc.steps = 1000;
        param = std::make_unique<XNumericParam>(&desc);
        root.SetFrame(XRect(0, 0, 1000, 10));
        for (int i = 0; i < kControls; ++i) {
            auto* c = new XControl();
            c->SetFrame(XRect(0, 0, 1000, 10));
            c->SetParam(param.get());
            root.AddChild(c);
            controls.push_back(c);
        }
    }
    ~Controls() {
        for (XControl* c : controls) delete c;
    }
    XParamDesc desc;
    std::unique_ptr<XNumericParam> param;
    XView root;
    std::vector<XControl*> controls;
};

void BM_FlushPending(benchmark::State& state) {
    Controls set;
    double v = 0;
    for (auto _ : state) {
        state.PauseTiming();
        v = v == 1 ? 2 : 1;
        set.param->SetValueQuietly(v, true);  // queues every control
        if (XControl::PendingCount() != kControls) state.SkipWithError("controls not queued");
        state.ResumeTiming();
        XControl::FlushPendingUpdates();
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_FlushPending)->Unit(benchmark::kMicrosecond);

void BM_SetValueDirect(benchmark::State& state) {
    Controls set;
    double v = 0;
    for (auto _ : state) {
        state.PauseTiming();
        v = v == 1 ? 2 : 1;
        set.param->SetValue(v, false);  // changes the value without telling the controls
        state.ResumeTiming();
        for (XControl* c : set.controls) c->SetValue(c->StepsFromParam(set.param.get()));
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_SetValueDirect)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    juce::ScopedJuceInitialiser_GUI gui;
    InitGuiModule();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
