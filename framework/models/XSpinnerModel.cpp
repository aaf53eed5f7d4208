// What the plus/minus entry box of both toolkit editions shares.
#include "models/XSpinnerModel.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "core/XMessage.h"
#include "models/XParamBinding.h"

namespace {

// Entries pair by index with kColorKeys and colors_: 0 to 3 go to the button templates, 4 to 6 to
// the editor template.
const XColor kDefaultColors[7] = {
    XColor(100, 100, 100, 255), XColor(200, 200, 200, 255), XColor(0, 0, 0, 255),     XColor(200, 200, 0, 255),
    XColor(0, 0, 0, 255),       XColor(0, 0, 0, 255),       XColor(100, 100, 0, 255),
};
const char* const kColorKeys[7] = {"color1",    "color2",          "color3",         "color4",
                                   "textcolor", "hiliteforecolor", "hilitebackcolor"};

}  // namespace

XSpinnerModel::XSpinnerModel(Color4Rule rule) : color4Rule_(rule) {
    // Until Configure runs, all seven colours are opaque black, not the defaults above.
    for (XColor& c : colors_) c = XColor(0, 0, 0, 255);
}

XColor XSpinnerModel::Color(int index) const {
    return index >= 0 && index < 7 ? colors_[index] : XColor();
}

void XSpinnerModel::Configure(const XMessage& attrs, const XRect& frame) {
    const int32 height = std::abs(frame.bottom - frame.top);
    const int32 width = std::abs(frame.right - frame.left);
    // Half the height is the fallback; a given width of 0 or more replaces it, cut to the frame's
    // width, and a negative one is ignored.
    buttonWidth_ = height / 2;
    int32 v = 0;
    if (attrs.FindInt32("buttonwidth", &v) == kXOk && v >= 0) buttonWidth_ = std::min(v, width);
    separatorWidth_ = 2;
    if (attrs.FindInt32("separatorwidth", &v) == kXOk && v >= 0) separatorWidth_ = std::min(v, width);
    for (int i = 0; i < 7; ++i) {
        // Under kSecondColor3, entries 2 and 3 both read "color3" and match when it is given. When
        // it is missing each takes its own default, so they differ.
        const char* key = i == 3 && color4Rule_ == Color4Rule::kSecondColor3 ? "color3" : kColorKeys[i];
        XColor c;
        colors_[i] = attrs.FindColor(key, &c) == kXOk ? c : kDefaultColors[i];
    }
    readonly_ = false;
    numeric_ = false;
    ForEachTemplateStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "numeric"))
            numeric_ = true;
        else if (!strcasecmp(word, "readonly"))
            readonly_ = true;
        else if (!strcasecmp(word, "fancyRender"))
            fancy_ = true;
    });
}

XSpinnerLayout XSpinnerModel::Layout(const XRect& b) const {
    // An odd height gives the spare pixel to the lower button: for 0..21 the middle is 10, so up
    // takes 10 rows and down 11.
    const int32 m = b.top + std::abs(b.bottom - b.top) / 2;
    XSpinnerLayout l;
    l.up = XRect(b.right - buttonWidth_, b.top, b.right, m);
    l.down = XRect(b.right - buttonWidth_, m, b.right, b.bottom);
    // In bounds 100 wide, a button of 10 and a separator of 2 end the editor at 88. The max keeps
    // its right edge from passing its left when the two take more than the width.
    l.editor = XRect(b.left, b.top, std::max(b.left, b.right - buttonWidth_ - separatorWidth_), b.bottom);
    l.field = XRect(0, 0, 0, 0);
    return l;
}

XSpinnerLayout XSpinnerModel::FancyLayout(const XRect& b, int32 leftWidth, int32 rightWidth) const {
    XSpinnerLayout l;
    // Here the button widths come from the caller and buttonWidth_ and separatorWidth_ play no
    // part. Down sits on the left and up on the right; the editor is inset 4 pixels at top and
    // bottom, while the field behind it gives up just its last row.
    l.down = XRect(b.left, b.top, b.left + leftWidth, b.bottom);
    l.up = XRect(b.right - rightWidth, b.top, b.right, b.bottom);
    l.editor = XRect(b.left + leftWidth, b.top + 4, b.right - rightWidth, b.bottom - 4);
    l.field = XRect(b.left + leftWidth, b.top, b.right - rightWidth, b.bottom - 1);
    return l;
}

void XSpinnerModel::ButtonTemplate(XMessage& t, bool up, const XRect& r, const XColor& back) const {
    // Cleared first because the adds below would otherwise join whatever an earlier use left in
    // the message.
    t.Clear();
    t.AddString("name", up ? "spinner_upbtn" : "spinner_downbtn");
    if (!fancy_) t.AddString("label", up ? "+" : "-");
    t.AddRect("frame", r);
    t.AddColor("backcolor", back);
    t.AddColor("color1", colors_[0]);
    t.AddColor("color2", colors_[1]);
    t.AddColor("color3", colors_[2]);
    // Under kSecondColor3 this adds a second "color3" after the one above, so the order of these
    // two lines matters.
    t.AddColor(color4Rule_ == Color4Rule::kSecondColor3 ? "color3" : "color4", colors_[3]);
    if (fancy_) {
        // Both pictures go in under one key, the plain one before the lit one, so their order is
        // what tells them apart.
        t.AddString("imagename", up ? kXSpinnerRightPicture : kXSpinnerLeftPicture);
        t.AddString("imagename", up ? kXSpinnerRightLitPicture : kXSpinnerLeftLitPicture);
    }
    t.AddString("style", "noFocus");
}

void XSpinnerModel::EditorTemplate(XMessage& t, bool time, const XRect& r, const XColor& fore, XParam* param) const {
    t.Clear();
    if (time) t.AddString("timeformat", "SMPTE");
    t.AddString("name", "spinner_textedit");
    t.AddString("label", "spinner_textedit");
    t.AddRect("frame", r);
    t.AddColor("forecolor", colors_[4]);
    t.AddColor("hiliteforecolor", colors_[5]);
    t.AddColor("hilitebackcolor", colors_[6]);
    // Each style word is added as its own "style" entry, so numeric, readonly, noframe and
    // inspinner can be combined freely.
    if (numeric_) t.AddString("style", "numeric");
    if (readonly_) t.AddString("style", "readonly");
    if (fancy_) {
        t.AddString("style", "noframe");
        t.AddColor("backcolor", XColor(48, 47, 37, 255));
    } else {
        // The colour passed as fore becomes the editor's background, and only in the plain look;
        // the fancy look uses its fixed colour instead. The text colour comes from colors_[4] in
        // both.
        t.AddColor("backcolor", fore);
    }
    t.AddString("style", "inspinner");
    t.AddString("textjustify", "center");
    if (param) t.AddPointer("param", param);
}

void XSpinnerModel::FancyBands(const XRect& field, XSpinnerBand bands[3]) {
    // Each band lies inside the one before, so they must be filled in index order or band 0 would
    // cover the rest. A field spanning 0..20 vertically gives 0..20, 2..19 and 3..18; left and
    // right stay the same.
    XRect r = field;
    bands[0] = {r, XColor(10, 10, 10, 255)};
    r.bottom -= 1;
    r.top += 2;
    bands[1] = {r, XColor(52, 57, 58, 255)};
    r.bottom -= 1;
    r.top += 1;
    bands[2] = {r, XColor(10, 10, 10, 255)};
}

bool XSpinnerModel::TakeStep(const XMessage& m, XParam* param) {
    if (m.What() != kXMsgStepUp && m.What() != kXMsgStepDown) return false;
    // Without a parameter the step changes nothing, yet the message still counts as taken and true
    // is returned.
    if (param) param->StepBy(m.What() == kXMsgStepUp ? 1 : -1, true);
    return true;
}
