// Benchmarks of the list view with many rows: sorting by a column, again and again and as
// a header click finds a list left alone for a while, and adding rows (10,000 and 100,000
// side by side), building text rows with their cells, selecting every row (10,000 and
// 100,000 side by side; each change sends its selection message, and the messages are
// drained untimed), a full
// repaint, and one scroll step with its repaint, down and sideways (columns wider than the list
// under a horizontal scroll bar). Repaint and scrolling are measured with 100 and 10,000 rows
// side by side: only the rows shown are drawn, so both should cost the same.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../support/QtBenchApp.h"
#include "qt/views/XQView.h"
#include "qt/views/XQtAppGlue.h"
#include "qt/widgets/XListView.h"

namespace {

// The cells of row i of n: "item <k>", every k different, and a number of up to five digits.
std::string NameText(int i, int n) {
    return "item " + std::to_string((int64_t(i) * 7919) % n);
}
std::string ValueText(int i) {
    return std::to_string((int64_t(i) * 104729) % 100000);
}

struct Fixture {
    Fixture() : app(&th::bench::QtBenchApp("listview_bench")), host(th::test::ShowHost(420, 320)) {
        host->FlushUpdate();
    }
    // A list of n rows of two columns, shown in the host: "item <k>" and a number of up to
    // five digits, all texts of a column different for either size; wide: columns of 300
    // and 280 pixels under a horizontal scroll bar.
    XListView* MakeList(int n, bool wide = false) {
        auto* list = new XListView();
        XMessage m(0);
        m.AddRect("frame", XRect(0, 0, 400, 300));
        m.AddColor("forecolor", XColor(0, 0, 0, 255));
        m.AddColor("backcolor", XColor(255, 255, 255, 255));
        m.AddColor("color3", XColor(235, 235, 240, 255));
        m.AddString("insertcolumn", wide ? "Name,300,left" : "Name,200,left");
        m.AddString("insertcolumn", wide ? "Value,280,right" : "Value,180,right");
        if (wide) m.AddString("style", "forceHorizScrollBar");
        list->Configure(m);
        for (int i = 0; i < n; ++i) {
            auto* row = new XListStringRow(i);
            row->AddCell(NameText(i, n).c_str());
            row->AddCell(ValueText(i).c_str());
            list->AddRow(row, false);
        }
        host->AddView(list);
        list->Refresh();
        host->FlushUpdate();
        return list;
    }
    void Drain() {
        for (int i = 0; i < 100000 && app->XLooper::DispatchOnce(false); ++i) {}
    }

    XQtApplication* app = nullptr;
    XQView* host = nullptr;
};

Fixture& F() {
    static Fixture* f = new Fixture();
    return *f;
}

void BM_SortByColumn(benchmark::State& state) {
    Fixture& f = F();
    XListView* list = f.MakeList(static_cast<int>(state.range(0)));
    list->SortByColumn(1, false);  // the sort's own storage grows to the list's size untimed
    int column = 0;
    for (auto _ : state) {
        list->SortByColumn(column, false);
        column ^= 1;  // each round sorts an order the other column left
    }
    delete list;
}
// 10 times the rows may cost at most 13 times as much (n log n): 10,000 and 100,000 side
// by side. Sorted round after round, the 10,000 rows stay in the processor's caches and
// the 100,000 do not.
BENCHMARK(BM_SortByColumn)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A sort as a header click finds the list: its rows out of the caches, as after the user
// worked elsewhere (more memory than the caches hold is written between rounds, untimed).
void BM_SortByColumnCold(benchmark::State& state) {
    Fixture& f = F();
    XListView* list = f.MakeList(static_cast<int>(state.range(0)));
    std::vector<char> elsewhere(size_t(128) << 20);
    list->SortByColumn(1, false);
    int column = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < elsewhere.size(); i += 64) elsewhere[i] = char(elsewhere[i] + 1);
        benchmark::ClobberMemory();
        state.ResumeTiming();
        list->SortByColumn(column, false);
        column ^= 1;
    }
    delete list;
}
BENCHMARK(BM_SortByColumnCold)->Arg(10000)->Arg(100000)->Iterations(40)->Unit(benchmark::kMillisecond);

// Adding rows one by one: each row costs the same whatever the count (10,000 and 100,000
// side by side), as the rows' storage grows geometrically.
void BM_AddRows(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* list = new XListView();
        std::vector<XListRow*> rows;
        rows.reserve(size_t(n));
        for (int i = 0; i < n; ++i) rows.push_back(new XListStringRow(i));
        state.ResumeTiming();
        for (XListRow* row : rows) list->AddRow(row, false);
        state.PauseTiming();
        delete list;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_AddRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Building text rows as a program fills a list: each row made, its two cells set and the
// row added (the texts of the sort benchmarks, made untimed).
void BM_BuildRows(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    std::vector<std::string> values;
    for (int i = 0; i < n; ++i) {
        names.push_back(NameText(i, n));
        values.push_back(ValueText(i));
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto* list = new XListView();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            auto* row = new XListStringRow(i);
            row->AddCell(names[size_t(i)].c_str());
            row->AddCell(values[size_t(i)].c_str());
            list->AddRow(row, false);
        }
        state.PauseTiming();
        delete list;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_BuildRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SelectAll(benchmark::State& state) {
    Fixture& f = F();
    XListView* list = f.MakeList(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        list->SelectRange(0, list->CountRows() - 1, true);
        state.PauseTiming();
        list->SelectRange(-1, -1, true);  // clears again (-1 .. -1 holds no row)
        list->RowsContainer()->DeselectAll();
        f.Drain();
        state.ResumeTiming();
    }
    delete list;
}
// 10 times the rows may cost at most 13 times as much: 10,000 and 100,000 side by side.
BENCHMARK(BM_SelectAll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FullRepaint(benchmark::State& state) {
    Fixture& f = F();
    XListView* list = f.MakeList(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        list->Invalidate();
        f.host->FlushUpdate();
    }
    delete list;
}
BENCHMARK(BM_FullRepaint)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ScrollStep(benchmark::State& state) {
    Fixture& f = F();
    XListView* list = f.MakeList(static_cast<int>(state.range(0)));
    XListScrollContainer* c = list->RowsContainer();
    bool down = true;
    for (auto _ : state) {
        c->StepScroll(!down, false);
        f.host->FlushUpdate();
        down = !down;
    }
    delete list;
}
BENCHMARK(BM_ScrollStep)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SidewaysScrollStep(benchmark::State& state) {
    Fixture& f = F();
    XListView* list = f.MakeList(static_cast<int>(state.range(0)), true);
    XListHeaderView* header = list->Header();
    bool right = true;
    for (auto _ : state) {
        header->StepScroll(!right, true);
        f.host->FlushUpdate();
        right = !right;
    }
    delete list;
}
BENCHMARK(BM_SidewaysScrollStep)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
