// The JUCE edition's drawing and picture lookups beside bare JUCE calls doing the same work:
// - a full redraw of the installer's main window (1028 x 784: tiled background, 3-D frames,
//   200 text cells, 20 alpha fills) through XPixmapPort and with bare juce::Graphics calls;
// - 1000 pictures looked up in a "System.rsc" of 1000 entries through the resource manager,
//   uncached and cached, and with a bare juce::ZipFile lookup and decode of each entry.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../support/BenchTempFolder.h"
#include "../../support/JuceSkinSupport.h"
#include "juce/views/XJuce.h"

namespace {

// Two groups of benchmarks run from main in a temporary folder. The redraws take their rectangles,
// tile and texts from the same helpers, so a change to a helper moves the port's version and the
// bare one together. The picture lookups share one archive, written at its first use and only read
// afterwards; the two that go through the resource manager each open their own manager and differ
// in whether its caches are emptied in every pass.
constexpr int kWidth = 1028;
constexpr int kHeight = 784;
constexpr int kPictures = 1000;

// Opaque throughout, with a lighter top row, so a background drawn from it hides whatever the
// previous pass left.
juce::Image Tile() {
    juce::Image tile(juce::Image::ARGB, 16, 16, true);
    tile.clear(tile.getBounds(), juce::Colour(40, 44, 52));
    tile.clear(juce::Rectangle<int>(0, 0, 16, 1), juce::Colour(60, 64, 72));
    return tile;
}

// Cell i of the 20 x 10 text grid.
XRect Cell(int i) {
    // Columns are 98 apart and cells 94 wide, leaving 4 pixels between them. Cell 199 is column 9,
    // row 19: x = 902, y = 690, ending at 996 x 716, inside the window.
    const int x = 20 + (i % 10) * 98, y = 120 + (i / 10) * 30;
    return XRect(x, y, x + 94, y + 26);
}

// Five frames to a row; the twenty used make four rows, the last ending at 1000 x 680. They lie
// under the text grid, so they have to be drawn before the text.
XRect Frame(int i) {
    const int x = 10 + (i % 5) * 200, y = 10 + (i / 5) * 190;
    return XRect(x, y, x + 190, y + 100);
}

// Twenty fills make two rows, at y = 700 and 740. The first overlaps the last text row (690 to
// 716), so part of the blending is done over text.
XRect Fill(int i) {
    const int x = 30 + (i % 10) * 98, y = 700 + (i / 10) * 40;
    return XRect(x, y, x + 90, y + 30);
}

std::string CellText(int i) {
    return "Package " + std::to_string(i);
}

void BM_RedrawThroughPort(benchmark::State& state) {
    XPixmapPort port(kWidth, kHeight, true);
    const XImage tile(Tile());
    XFont* font = XFontRegistry::GetFont("geneva", 10, false, false, false);
    std::vector<std::string> texts;
    // Built before the timed loop, so that making the strings is not measured.
    for (int i = 0; i < 200; ++i) texts.push_back(CellText(i));
    for (auto _ : state) {
        port.DrawImageTiled(&tile, XRect(0, 0, 16, 16), XRect(0, 0, kWidth, kHeight));
        port.SetBackColor(XColor(30, 34, 40));
        for (int i = 0; i < 20; ++i) port.Draw3DFrame(Frame(i), 0);
        port.SetFont(font);
        port.SetForeColor(XColor(220, 220, 220));
        for (int i = 0; i < 200; ++i) port.DrawTextInRect(Cell(i), texts[size_t(i)].c_str(), 1);
        port.SetForeColor(XColor(0, 120, 255));
        for (int i = 0; i < 20; ++i) port.FillRectAlpha(Fill(i), 96);
        benchmark::DoNotOptimize(port.Image().getPixelAt(5, 5));
    }
}

// The same drawing with the calls the port makes, written out against juce::Graphics.
void BM_RedrawBareJuce(benchmark::State& state) {
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true, juce::NativeImageType());
    juce::Graphics g(image);
    const juce::Image tile = Tile();
    // The port's version asks the registry for geneva 10, this one for arial at height 12; the two
    // figures compare only while both requests lead to the same text drawing.
    const juce::Font font(juce::String("arial"), 12.0f, juce::Font::plain);
    std::vector<juce::String> texts;
    for (int i = 0; i < 200; ++i) texts.push_back(juce::String(CellText(i)));
    const juce::Colour halfLight(197, 197, 197), halfDark(71, 71, 71), back(30, 34, 40);
    for (auto _ : state) {
        // Each column is one call that stretches the 16 x 16 tile to the full height. 1028 = 64 *
        // 16 + 4, so there are 65 columns and the last is 4 wide.
        for (int x = 0; x < kWidth; x += 16) g.drawImage(tile, x, 0, std::min(16, kWidth - x), kHeight, 0, 0, 16, 16);
        for (int i = 0; i < 20; ++i) {
            const XRect r = Frame(i);
            const int w = r.right - r.left, h = r.bottom - r.top;
            g.setColour(halfLight);
            g.fillRect(r.left, r.top, w, 1);
            g.fillRect(r.left, r.top, 1, h);
            g.fillRect(r.left + 1, r.top + 1, w - 2, 1);
            g.fillRect(r.left + 1, r.top + 1, 1, h - 2);
            // The dark edges come after the light ones and so take the two shared corners. Frame 0
            // spans 10,10 to 200,110: light lies on rows 10 and 11, dark on rows 109 and 108, and
            // the fill covers the 186 x 96 left inside.
            g.setColour(halfDark);
            g.fillRect(r.left, r.bottom - 1, w, 1);
            g.fillRect(r.right - 1, r.top, 1, h);
            g.fillRect(r.left + 1, r.bottom - 2, w - 2, 1);
            g.fillRect(r.right - 2, r.top + 1, 1, h - 2);
            g.setColour(back);
            g.fillRect(r.left + 2, r.top + 2, w - 4, h - 4);
        }
        g.setFont(font);
        g.setColour(juce::Colour(220, 220, 220));
        for (int i = 0; i < 200; ++i) {
            const XRect r = Cell(i);
            g.drawText(texts[size_t(i)], juce::Rectangle<int>(r.left, r.top, r.right - r.left, r.bottom - r.top),
                       juce::Justification::centredLeft, true);
        }
        // Alpha 96 of 255 would build up from pass to pass if the background were not repainted
        // first.
        g.setColour(juce::Colour(0, 120, 255).withAlpha(juce::uint8(96)));
        for (int i = 0; i < 20; ++i) {
            const XRect r = Fill(i);
            g.fillRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
        benchmark::DoNotOptimize(image.getPixelAt(5, 5));
    }
}

// "System.rsc" with kPictures 8 x 8 pictures below the skin's image folder.
struct Archive {
    Archive() {
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 0; i < kPictures; ++i) {
            // i * 997 is at most 996003, which fits in the low 24 bits: the alpha stays 0xFF and
            // every picture has its own colour.
            entries.emplace_back("skins/quellbay/images/pic" + std::to_string(i) + ".png",
                                 th::test::PngBytes(8, 8, juce::Colour(juce::uint32(0xFF000000u | unsigned(i * 997)))));
        }
        path = platform::ToHostPath("C:\\Sys\\System.rsc");
        th::test::WriteZip(path, entries);
        // Spelled in another case than the entries ("Pic7.PNG" for "pic7.png"), so the lookups
        // have to ignore case.
        for (int i = 0; i < kPictures; ++i) names.push_back("Pic" + std::to_string(i) + ".PNG");
    }
    std::filesystem::path path;
    std::vector<std::string> names;
};

Archive& TheArchive() {
    // Built on the first call, hence after main has started JUCE, and written once for all the
    // lookup benchmarks.
    static Archive archive;
    return archive;
}

std::unique_ptr<XResourceManager> OpenManager() {
    // The archive has to be on disk before OpenArchive below; the folder and the skin name given
    // there match the path and entries it was written with.
    TheArchive();
    auto manager = std::make_unique<XResourceManager>();
    manager->SetApplication("SkinBench", "C:\\Sys");
    manager->AddSkin("Quellbay");
    manager->OpenArchive();
    return manager;
}

void BM_PicturesUncached(benchmark::State& state) {
    auto manager = OpenManager();
    for (auto _ : state) {
        // Inside the timed loop, so the flush is part of the figure; without it only the first
        // pass would load the pictures.
        manager->FlushCaches();
        for (const std::string& name : TheArchive().names) benchmark::DoNotOptimize(manager->ImageByName(name.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}

void BM_PicturesCached(benchmark::State& state) {
    auto manager = OpenManager();
    // Fills the cache before timing starts, so the loop measures repeated lookups only.
    for (const std::string& name : TheArchive().names) manager->ImageByName(name.c_str());
    for (auto _ : state) {
        for (const std::string& name : TheArchive().names) benchmark::DoNotOptimize(manager->ImageByName(name.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}

void BM_PicturesBareZip(benchmark::State& state) {
    // Opened once, outside the timing, as the managers' archive is; the decoded pictures are not
    // kept, so each pass decodes all of them again.
    juce::ZipFile zip(juce::File(juce::String(TheArchive().path.c_str())));
    for (auto _ : state) {
        for (const std::string& name : TheArchive().names) {
            const juce::String entry = "skins/quellbay/images/" + juce::String(name);
            // The true ignores case; an exact match would find none of these names, and there
            // would be no stream to decode below.
            const int index = zip.getIndexOfFileName(entry, true);
            std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(index));
            benchmark::DoNotOptimize(juce::ImageFileFormat::loadFrom(*in));
        }
    }
    // One iteration is a pass over all 1000 pictures; this adds a rate per picture to the time per
    // pass.
    state.SetItemsProcessed(state.iterations() * kPictures);
}

}  // namespace

BENCHMARK(BM_RedrawThroughPort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawBareJuce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PicturesUncached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PicturesBareZip)->Unit(benchmark::kMillisecond);
// Shown in microseconds, unlike the others: mind the unit when comparing.
BENCHMARK(BM_PicturesCached)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Lives until the benchmarks have returned, since they use JUCE images, fonts and streams.
    juce::ScopedJuceInitialiser_GUI gui;
    return th::bench::RunInTempFolder(argc, argv, "juceskin-bench");
}
