// Saving and loading a parameter set of 500 preferences: one registry transaction per
// set with the key kept open (XParamSet::SaveToRegistry, LoadFromRegistry) beside one
// transaction and one key opening per value through the application's helpers, as sets
// were saved and loaded before. Runs in a temporary machine root of its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../support/BenchTempFolder.h"
#include "../support/ParamTestSupport.h"
#include "core/XApplication.h"
#include "core/XParamSet.h"
#include "core/XStringParam.h"
#include "platform/Registry.h"

namespace {

constexpr int kParams = 500;

// The application and a set of kParams preferences: every tenth a text, the rest numbers.
struct Fixture {
    Fixture() : app(0, nullptr, "PrefsBench"), set("bench") {
        for (int i = 0; i < kParams; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Param%03d", i);
            rows.push_back(
                th::test::ParamRow(name, i % 10 == 0 ? kXUnitText : 0, 0, 1000, 0.0, 1001, kXParamPreference));
        }
        rows.push_back(XParamDesc());
        set.RegisterAll(rows.data(), "bench");
        for (int i = 0; i < set.CountParams(); ++i) {
            XParam* p = set.ParamAt(i);
            if (p->ValueKind() == kXValueText)
                static_cast<XStringParam*>(p)->SetString(("text " + std::to_string(i)).c_str(), false);
            else
                p->SetValue(i % 1000, false);
        }
        (void)set.SaveToRegistry();  // timed here; the tests check the result
    }

    std::vector<XParamDesc> rows;
    XApplication app;
    XParamSet set;
};

Fixture& TheFixture() {
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void PerParam(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * kParams);
}

// Before: every value written with its own transaction, the key opened and closed for it.
void BM_SaveOneByOne(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        for (int i = 0; i < f.set.CountParams(); ++i) {
            XParam* p = f.set.ParamAt(i);
            if (p->ValueKind() == kXValueText)
                (void)f.app.SetPrefString(p->Path(), p->Text());  // timed here; the tests check the result
            else
                (void)f.app.SetPrefDouble(p->Path(), p->Value());  // timed here; the tests check the result
        }
    }
    PerParam(state);
}
BENCHMARK(BM_SaveOneByOne)->Unit(benchmark::kMillisecond);

void BM_SaveInOneTransaction(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state)
        if (f.set.SaveToRegistry() != kXOk) state.SkipWithError("save failed");
    PerParam(state);
}
BENCHMARK(BM_SaveInOneTransaction)->Unit(benchmark::kMillisecond);

// Before: every value read with the key opened and closed for it.
void BM_LoadOneByOne(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        for (int i = 0; i < f.set.CountParams(); ++i) {
            XParam* p = f.set.ParamAt(i);
            if (p->ValueKind() == kXValueText) {
                const XString fallback(p->ValueText(p->DefaultValue()));
                const XString text = f.app.GetPrefString(p->Path(), fallback.CStr());
                static_cast<XStringParam*>(p)->SetString(text.CStr(), true);
            } else {
                p->SetValue(f.app.GetPrefDouble(p->Path(), p->DefaultValue()), true);
            }
        }
    }
    PerParam(state);
}
BENCHMARK(BM_LoadOneByOne)->Unit(benchmark::kMillisecond);

void BM_LoadInOneTransaction(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) f.set.LoadFromRegistry();
    PerParam(state);
}
BENCHMARK(BM_LoadInOneTransaction)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    XApplication::SetExitPauses(0, 0);
    return th::bench::RunInTempFolder(argc, argv, "prefs-bench", &platform::RegShutdown);
}
