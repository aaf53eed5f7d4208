// The JUCE list view beside JUCE's own TableListBox showing the same rows in the same run:
// sorting 10,000 rows by a column, selecting them all, and a full repaint (a snapshot of
// the list's visible area), then one scroll step with its repaint at 100 and 10,000 rows
// (only the rows shown are drawn, so both should cost the same). Needs a DISPLAY.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "JuceViewSupport.h"
#include "models/XListRow.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/views/XView.h"
#include "juce/widgets/XListView.h"

namespace {

// The cell texts of row i of n, for both lists.
std::string NameOf(int i, int n) {
    // With n of 100, 10,000 or 100,000 no factor is shared with 7919, so each row gets a different
    // number and the rows start out of order: for n = 10,000, row 1 is "item 7919" and row 2 "item
    // 5838". n must not be 0.
    return "item " + std::to_string((int64_t(i) * 7919) % n);
}
std::string ValueOf(int i) {
    // The product is taken in 64 bits because it passes the 32-bit range from row 20,506 on, which
    // the 100,000-row sort reaches. Row 1 gives "4729", row 2 "9458".
    return std::to_string((int64_t(i) * 104729) % 100000);
}

struct Fixture {
    Fixture() {
        SetDefaultGuiStyle(&look);
        root.SetFrame(XRect(0, 0, 420, 320));
    }
    // Configure makes the columns before the rows are filled in, and a single Refresh follows once
    // the list has its rows and its parent. The caller must hand the list back to Drop.
    XListView* MakeList(int n) {
        auto* list = new XListView();
        XMessage m(0);
        m.AddRect("frame", XRect(0, 0, 400, 300));
        m.AddColor("forecolor", XColor(0, 0, 0, 255));
        m.AddColor("backcolor", XColor(255, 255, 255, 255));
        m.AddColor("color3", XColor(235, 235, 240, 255));
        // The two columns take 200 + 180 = 380 of the 400 pixels, which leaves 20 at the right for
        // the vertical bar.
        m.AddString("insertcolumn", "Name,200,left");
        m.AddString("insertcolumn", "Value,180,right");
        list->Configure(m);
        for (int i = 0; i < n; ++i) {
            auto* row = new XListStringRow(i);
            row->AddCell(NameOf(i, n).c_str());
            row->AddCell(ValueOf(i).c_str());
            list->AddRow(row, false);
        }
        root.AddChild(list);
        list->Refresh();
        return list;
    }
    // Detaching comes first so that root holds no pointer to the deleted list and the next
    // benchmark starts with an empty parent. The rows go with the list.
    void Drop(XListView* list) {
        root.RemoveChild(list);
        delete list;
    }

    // Declared first so that JUCE is running before look and root are constructed, and would be
    // shut down after them.
    juce::ScopedJuceInitialiser_GUI gui;
    XLookAndFeel look;
    XView root;
};

Fixture& F() {
    // Built on the first call and never deleted, so JUCE starts only when a benchmark needs it and
    // no component is torn down during static destruction at exit.
    static Fixture* f = new Fixture();
    return *f;
}

// JUCE's table over the same texts, sorted by the header like the framework's list.
class TableModel : public juce::TableListBoxModel {
public:
    explicit TableModel(int n) {
        rows.reserve(size_t(n));
        for (int i = 0; i < n; ++i) rows.push_back({juce::String(NameOf(i, n)), juce::String(ValueOf(i))});
    }
    int getNumRows() override { return int(rows.size()); }
    void paintRowBackground(juce::Graphics& g, int row, int, int, bool selected) override {
        g.fillAll(selected    ? juce::Colour(172, 156, 87)
                  : (row & 1) ? juce::Colour(235, 235, 240)
                              : juce::Colours::white);
    }
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool) override {
        // Keeps the index into rows valid if the table asks for a row that the model does not
        // hold.
        if (row < 0 || row >= int(rows.size())) return;
        g.setColour(juce::Colours::black);
        g.drawText(column == 1 ? rows[size_t(row)].name : rows[size_t(row)].value, 5, 0, width - 5, height,
                   column == 1 ? juce::Justification::centredLeft : juce::Justification::centredRight, true);
    }
    void sortOrderChanged(int column, bool forwards) override {
        std::sort(rows.begin(), rows.end(), [column, forwards](const Row& a, const Row& b) {
            const int c = column == 1 ? a.name.compareIgnoreCase(b.name) : a.value.compareIgnoreCase(b.value);
            // Both directions compare strictly, so equal texts give false either way. Negating the
            // ascending test for the descending case would give true for equals and break the
            // ordering std::sort requires.
            return forwards ? c < 0 : c > 0;
        });
    }
    struct Row {
        juce::String name, value;
    };
    std::vector<Row> rows;
};

struct Table {
    explicit Table(int n) : model(n), box("table", &model) {
        // The ids 1 and 2 are what paintCell and sortOrderChanged test to choose between name and
        // value; JUCE column ids cannot be 0.
        box.getHeader().addColumn("Name", 1, 200);
        box.getHeader().addColumn("Value", 2, 180);
        box.setMultipleSelectionEnabled(true);
        box.setRowHeight(15);
        box.setBounds(0, 0, 400, 300);
        F().root.addAndMakeVisible(box);
    }
    ~Table() { F().root.removeChildComponent(&box); }
    // Must stay ahead of box, which is constructed with its address and is destroyed before it.
    TableModel model;
    juce::TableListBox box;
};

void BM_Sort_List(benchmark::State& state) {
    XListView* list = F().MakeList(int(state.range(0)));
    int column = 0;
    for (auto _ : state) {
        list->SortByColumn(column, false);
        // Switches between columns 0 and 1, so each pass sorts rows left in the other column's
        // order and not rows already sorted.
        column ^= 1;
    }
    F().Drop(list);
}
BENCHMARK(BM_Sort_List)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Sort_JuceTable(benchmark::State& state) {
    // A local, so its destructor takes the box off root when the function returns; the list
    // versions need an explicit Drop.
    Table table(int(state.range(0)));
    int column = 1;
    for (auto _ : state) {
        // What the table does when its header's sort column changes.
        table.model.sortOrderChanged(column, true);
        table.box.updateContent();
        // Swaps the ids: 3 - 1 = 2, then 3 - 2 = 1.
        column = 3 - column;
    }
}
BENCHMARK(BM_Sort_JuceTable)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SelectAll_List(benchmark::State& state) {
    XListView* list = F().MakeList(int(state.range(0)));
    for (auto _ : state) {
        // The range includes both ends, hence the count less one.
        list->SelectRange(0, list->CountRows() - 1, true);
        // Clearing the selection is left out of the time, but it must happen: otherwise later
        // passes would select rows that are already selected.
        state.PauseTiming();
        list->RowsContainer()->DeselectAll();
        state.ResumeTiming();
    }
    F().Drop(list);
}
BENCHMARK(BM_SelectAll_List)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SelectAll_JuceTable(benchmark::State& state) {
    Table table(int(state.range(0)));
    for (auto _ : state) {
        table.box.selectRangeOfRows(0, table.box.getNumRows() - 1);
        state.PauseTiming();
        table.box.deselectAllRows();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectAll_JuceTable)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FullRepaint_List(benchmark::State& state) {
    XListView* list = F().MakeList(int(state.range(0)));
    // DoNotOptimize keeps the returned image in use, so the compiler cannot discard the work as
    // unused.
    for (auto _ : state) benchmark::DoNotOptimize(list->createComponentSnapshot(list->getLocalBounds()));
    F().Drop(list);
}
BENCHMARK(BM_FullRepaint_List)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FullRepaint_JuceTable(benchmark::State& state) {
    Table table(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(table.box.createComponentSnapshot(table.box.getLocalBounds()));
}
BENCHMARK(BM_FullRepaint_JuceTable)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ScrollStep_List(benchmark::State& state) {
    XListView* list = F().MakeList(int(state.range(0)));
    XListScrollContainer* c = list->RowsContainer();
    bool down = true;
    for (auto _ : state) {
        // The first argument true steps back and the second false means vertical. Going down and
        // up in turn keeps the list within one step of the top, so it never runs into the end
        // however many passes are made.
        c->Step(!down, false);
        benchmark::DoNotOptimize(list->createComponentSnapshot(list->getLocalBounds()));
        down = !down;
    }
    F().Drop(list);
}
BENCHMARK(BM_ScrollStep_List)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ScrollStep_JuceTable(benchmark::State& state) {
    Table table(int(state.range(0)));
    auto& bar = table.box.getVerticalScrollBar();
    bool down = true;
    for (auto _ : state) {
        bar.setCurrentRangeStart(bar.getCurrentRangeStart() + (down ? 15 : -15));
        benchmark::DoNotOptimize(table.box.createComponentSnapshot(table.box.getLocalBounds()));
        down = !down;
    }
}
BENCHMARK(BM_ScrollStep_JuceTable)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

// Stands outside the unnamed namespace because it defines main, which must be global.
BENCHMARK_MAIN();
