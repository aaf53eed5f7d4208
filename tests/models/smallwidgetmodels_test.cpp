// The small widgets' models that both editions run: the sizer's drag and its neighbour moves,
// the slider's template keys, the matrix's shared base (cells, clicks, header colours, texts
// and grid lines), the spinner's step messages and pictures, and the panner's notifications
// and ball drawing order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParamTestSupport.h"
#include "core/XHandler.h"
#include "models/XMatrixGrid.h"
#include "core/XMessageCodes.h"
#include "core/XNumericParam.h"
#include "models/XPannerModel.h"
#include "models/XSizerRules.h"
#include "models/XSliderTrack.h"
#include "models/XSpinnerModel.h"

namespace {

using th::test::ParamRow;

TEST(SizerDrag, FollowsThePointerAndBlocksAtTheMinimumSize) {
    // The neighbours allow at most 5 pixels towards the start and 20 towards the end.
    auto allowed = [](int32 d) { return d < 0 ? std::max(d, -5) : std::min(d, 20); };
    XSizerDrag drag;
    drag.Begin(100);
    EXPECT_TRUE(drag.dragging);
    const struct {
        int32 along, turn, move;
        bool blocked;
    } steps[] = {
        {100, 0, 0, false},                       // no movement
        {104, 0, 4, false},   {90, 0, -5, true},  // cut short: blocked towards the start
        {80, 0, 0, true},                         // still blocked
        {79, -1, 0, true},                        // the pointer on the blocked side keeps the block
        {85, 3, 6, false},                        // turned back: the drag goes on from the last point (79)
        {130, 0, 20, true},                       // cut short towards the end
        {125, -1, -5, false},                     // turned back
    };
    for (const auto& s : steps) {
        EXPECT_EQ(drag.Follow(s.along, s.turn, allowed), s.move) << s.along;
        EXPECT_EQ(drag.blocked, s.blocked) << s.along;
        EXPECT_EQ(drag.last, s.along);
    }
    drag.End();
    EXPECT_FALSE(drag.dragging || drag.blocked);
}

struct FakeView {
    XRect frame;
    uint32 mask = 0xFF;
    XRect Frame() const { return frame; }
    void SetFrame(const XRect& r) { frame = r; }
    uint32 ResizeMask() const { return mask; }
    void SetResizeMask(uint32 m) { mask = m; }
};

TEST(SizerDrag, NeighboursMoveTheirEdgesNextToTheBar) {
    // A vertical bar at x 100..105: one view on each side.
    FakeView left{XRect(0, 0, 100, 50)}, right{XRect(105, 0, 200, 50)};
    XObjectList before, after;
    (void)before.AddItem(&left);
    (void)after.AddItem(&right);
    int repaints = 0;
    XSizerRules::MoveNeighbours<FakeView>(before, after, 10, -10, false, [&](FakeView*) { ++repaints; });
    EXPECT_EQ(left.frame, XRect(0, 0, 110, 50));
    EXPECT_EQ(right.frame, XRect(95, 0, 200, 50));
    EXPECT_EQ(repaints, 2);
}

TEST(SliderKeys, ReadOnlyTheKeysGivenAndHoldThem) {
    int32 knob = 7, thumb = 9;
    bool text = false, simple = false;
    XRect textRect(1, 2, 3, 4);
    XReadSliderKeys(XMessage(0), knob, thumb, text, simple, textRect);
    EXPECT_EQ(knob, 7);
    EXPECT_EQ(thumb, 9);
    EXPECT_FALSE(text || simple);

    XMessage attrs(0);
    attrs.AddInt32("knoboffset", -100000);
    attrs.AddInt32("thumbheight", -4);
    attrs.AddString("style", " DrawText , other,simplerender");
    attrs.AddRect("textrect", XRect(5, 6, 7, 8));
    XReadSliderKeys(attrs, knob, thumb, text, simple, textRect);
    EXPECT_EQ(knob, -32768);
    EXPECT_EQ(thumb, 0);
    EXPECT_TRUE(text && simple);
    EXPECT_EQ(textRect, XRect(5, 6, 7, 8));

    // The text rectangle needs "drawtext".
    XMessage noText(0);
    noText.AddInt32("knoboffset", 40000);
    noText.AddInt32("thumbheight", 40000);
    noText.AddRect("textrect", XRect(0, 0, 1, 1));
    bool text2 = false;
    XReadSliderKeys(noText, knob, thumb, text2, simple, textRect);
    EXPECT_EQ(knob, 32767);
    EXPECT_EQ(thumb, 32767);
    EXPECT_EQ(textRect, XRect(5, 6, 7, 8));
}

class FakeMatrix : public XMatrixBase<FakeMatrix> {
public:
    XRect bounds{0, 0, 100, 60};
    int changes = 0;

private:
    friend class XMatrixBase<FakeMatrix>;
    void Changed() { ++changes; }
    XRect GridBounds() const { return bounds; }
    XPoint ClickedPos(const XPoint& p) const { return XPoint(p.x + 1000, p.y + 2000); }

public:
    using XMatrixBase<FakeMatrix>::HeaderColor;
    using XMatrixBase<FakeMatrix>::ForEachText;
};

struct FakeSource : XMatrixSourceOf<FakeMatrix> {
    std::vector<std::string> clicks;
    bool colourColumns = false;
    const char* CellText(FakeMatrix*, int column, int row) override { return column == 1 && row == 0 ? nullptr : "c"; }
    const char* ColumnHeaderText(FakeMatrix*, int) override { return "h"; }
    const char* RowHeaderText(FakeMatrix*, int) override { return "r"; }
    bool ColumnHeaderColor(FakeMatrix*, XColor& colour) override {
        if (colourColumns) colour = XColor(1, 2, 3, 255);
        return colourColumns;
    }
    bool RowHeaderColor(FakeMatrix*, XColor&) override { return false; }
    void CellClicked(FakeMatrix*, int column, int row, int kind, XMessage* m) override {
        XPoint at;
        ASSERT_EQ(m->FindPoint("clickedPos", &at), kXOk);
        clicks.push_back(std::to_string(column) + "," + std::to_string(row) + "," + std::to_string(kind) + "@" +
                         std::to_string(at.x) + "," + std::to_string(at.y));
    }
};

TEST(MatrixBase, CellsClicksHeadersTextsAndLines) {
    // 2 columns and 2 rows after a 20-pixel row header and a 10-pixel column header: cells
    // of 40 x 25 in 100 x 60.
    FakeMatrix m;
    m.SetNumCols(2);
    m.SetNumRows(2);
    m.SetRowHeaderWidth(20);
    m.SetColHeaderHeight(10);
    EXPECT_EQ(m.changes, 4);
    int rh = 0, cw = 0;
    m.CellSize(rh, cw);
    EXPECT_EQ(rh, 25);
    EXPECT_EQ(cw, 40);
    EXPECT_EQ(m.CellRect(1, 1), m.Grid().CellRect(m.bounds, 1, 1));

    // Without a source nothing is reported.
    EXPECT_FALSE(m.HandleClick(XPoint(30, 20), 0));
    FakeSource source;
    m.SetSource(&source);
    EXPECT_TRUE(m.HandleClick(XPoint(70, 40), 1));
    EXPECT_FALSE(m.HandleClick(XPoint(5, 40), 0));  // the row header
    ASSERT_EQ(source.clicks.size(), 1u);
    EXPECT_EQ(source.clicks[0], "1,1,1@1070,2040");

    const XColor back(100, 100, 100, 255);
    XColor lighter = back;
    lighter.ScalePercent(115);
    EXPECT_EQ(m.HeaderColor(true, back), lighter);
    source.colourColumns = true;
    EXPECT_EQ(m.HeaderColor(true, back), XColor(1, 2, 3, 255));
    EXPECT_EQ(m.HeaderColor(false, back), lighter);

    // Texts column by column (the row headers again with each), headers first, a missing
    // cell text skipped, each rectangle lowered to centre a 9-pixel line.
    std::vector<std::string> texts;
    m.ForEachText(9, [&](const char* s, const XRect& r) {
        texts.push_back(std::string(s) + "@" + std::to_string(r.left) + "," + std::to_string(r.top));
    });
    const XRect cell = m.CellRect(0, 0);
    const int lowered = cell.top + (cell.Height() - 9) / 2;
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0].substr(0, 1), "h");
    EXPECT_EQ(texts[1].substr(0, 1), "r");
    EXPECT_EQ(texts[2], "c@" + std::to_string(cell.left) + "," + std::to_string(lowered));

    // Grid lines: one a column and one a row, within the inner frame.
    std::vector<XRect> lines;
    m.Grid().ForEachGridLine(XRect(1, 1, 99, 59), rh, cw,
                             [&](int x0, int y0, int x1, int y1) { lines.emplace_back(x0, y0, x1, y1); });
    const std::vector<XRect> expected = {XRect(20, 1, 20, 58), XRect(60, 1, 60, 58), XRect(1, 10, 98, 10),
                                         XRect(1, 35, 98, 35)};
    EXPECT_EQ(lines, expected);
}

struct FakeImage {
    int w, h;
};

struct FakeResources {
    std::vector<std::string> missing;
    std::vector<std::string> asked;
    FakeImage left{7, 30}, right{9, 21}, lit{1, 1};
    FakeImage* ImageByName(const char* name) {
        asked.emplace_back(name);
        for (const std::string& m : missing)
            if (m == name) return nullptr;
        if (std::string(name) == kXSpinnerLeftPicture) return &left;
        if (std::string(name) == kXSpinnerRightPicture) return &right;
        return &lit;
    }
};

TEST(SpinnerModel, StepMessagesAndFancyPictures) {
    XParamDesc row = ParamRow("n", 0, 0.0, 10.0, 5.0, 11);
    XNumericParam param(&row);
    param.SetValue(5, false);
    EXPECT_TRUE(XSpinnerModel::TakeStep(XMessage(kXMsgStepUp), &param));
    EXPECT_DOUBLE_EQ(param.Value(), 6);
    EXPECT_TRUE(XSpinnerModel::TakeStep(XMessage(kXMsgStepDown), &param));
    EXPECT_TRUE(XSpinnerModel::TakeStep(XMessage(kXMsgStepDown), &param));
    EXPECT_DOUBLE_EQ(param.Value(), 4);
    EXPECT_TRUE(XSpinnerModel::TakeStep(XMessage(kXMsgStepUp), nullptr));  // taken, nothing stepped
    EXPECT_FALSE(XSpinnerModel::TakeStep(XMessage(kXMsgStepUp + 10), &param));
    EXPECT_DOUBLE_EQ(param.Value(), 4);

    auto size = [](const FakeImage* p) { return XPoint(p->w, p->h); };
    XSpinnerModel plain;
    FakeResources resources;
    EXPECT_FALSE(XFindSpinnerPictures(plain, resources, size).all);
    EXPECT_TRUE(resources.asked.empty());  // the plain look looks nothing up

    XSpinnerModel fancy;
    XMessage attrs(0);
    attrs.AddString("style", "fancyRender");
    fancy.Configure(attrs, XRect(0, 0, 80, 20));
    ASSERT_TRUE(fancy.IsFancy());
    const XSpinnerPictures found = XFindSpinnerPictures(fancy, resources, size);
    EXPECT_TRUE(found.all);
    EXPECT_EQ(found.leftWidth, 7);
    EXPECT_EQ(found.rightWidth, 9);
    EXPECT_EQ(found.rightHeight, 21);
    resources.missing = {kXSpinnerRightLitPicture};
    const XSpinnerPictures partial = XFindSpinnerPictures(fancy, resources, size);
    EXPECT_FALSE(partial.all);
    EXPECT_EQ(partial.leftWidth, 0);
}

struct Ball {
    int w = 0;
};

TEST(PannerModel, NotificationsBackgroundAndTheBallsDrawn) {
    // Two balls of 12 pixels.
    XParamDesc row = ParamRow("pos", 0, -1.0, 1.0, 0.0, 201);
    // The observer outlives the parameters, which tell it when they go.
    XHandler observer;
    XNumericParam x0(&row), y0(&row), x1(&row), y1(&row);
    XMessage attrs(0);
    for (XParam* p : {&x0, &x1}) attrs.AddPointer("xparam", p);
    for (XParam* p : {&y0, &y1}) attrs.AddPointer("yparam", p);
    attrs.AddInt32("ballheight", 12);
    XPannerModelOf<Ball> model;
    model.Configure(
        attrs, &observer, [](const char*) -> Ball* { return nullptr; }, [](Ball*) { return 0; });
    const XRect bounds(0, 0, 100, 100);
    model.Attached(bounds);

    // The background: set from "imagename" (null when not found), kept without the key.
    Ball picture;
    Ball* background = &picture;
    auto find = [&](const char* name) { return std::string(name) == "bg" ? &picture : nullptr; };
    EXPECT_FALSE(model.Background(XMessage(0), find, background));
    EXPECT_EQ(background, &picture);
    XMessage missing(0);
    missing.AddString("imagename", "none");
    EXPECT_FALSE(model.Background(missing, find, background));
    EXPECT_EQ(background, nullptr);
    XMessage found(0);
    found.AddString("imagename", "bg");
    EXPECT_TRUE(model.Background(found, find, background));
    EXPECT_EQ(background, &picture);

    // A change of ball 1's parameter selects it and redraws it; a change of a code that is
    // not the parameter's is still taken; other codes go on to the view.
    std::vector<int> redrawn;
    auto redraw = [&](int i) { redrawn.push_back(i); };
    x0.SetValue(0.5, false);
    EXPECT_TRUE(model.Notified(kXParamChanged, &x0, 1, bounds, redraw));
    EXPECT_EQ(model.selected, 0);
    EXPECT_EQ(redrawn, std::vector<int>{0});
    EXPECT_TRUE(model.Notified(kXParamChangedApproved, &x0, 2, bounds, redraw));
    EXPECT_EQ(model.selected, 0);
    EXPECT_FALSE(model.Notified(kXParamChanged, &x0, 0, bounds, redraw));
    EXPECT_FALSE(model.Notified(kXParamGoingAway, &y1, 2, bounds, redraw));
    EXPECT_EQ(model.At(1)->y, nullptr);

    // The balls drawn stop at the first without both parameters.
    int drawn = 0;
    model.ForEachShownBall([&](XPannerBallOf<Ball>& b) {
        EXPECT_EQ(&b, model.At(drawn));
        EXPECT_FALSE(b.Moved());
        ++drawn;
    });
    EXPECT_EQ(drawn, 1);
    EXPECT_TRUE(model.ShowsLabel(XRect(0, 0, 10, 10)));
    EXPECT_FALSE(model.ShowsLabel(XRect(0, 0, 9, 10)));
    model.labels = false;
    EXPECT_FALSE(model.ShowsLabel(XRect(0, 0, 10, 10)));
    model.StopObserving(&observer);
}

}  // namespace
