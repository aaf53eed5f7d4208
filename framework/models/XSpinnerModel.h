// What the plus/minus entry box of both toolkit editions shares and holds no toolkit type:
// its template keys and defaults, the layout of its buttons and field, the templates its
// children are built from and the bands of its "fancyRender" field.
#pragma once

#include "core/XColor.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XTypes.h"
#include "models/XEditText.h"

// The skin pictures of the "fancyRender" look.
constexpr const char* kXSpinnerLeftPicture = "Widgets\\plusMinusBox\\plusMinusBoxLeft.png";
constexpr const char* kXSpinnerLeftLitPicture = "Widgets\\plusMinusBox\\plusMinusBoxLeftLit.png";
constexpr const char* kXSpinnerRightPicture = "Widgets\\plusMinusBox\\plusMinusBoxRight.png";
constexpr const char* kXSpinnerRightLitPicture = "Widgets\\plusMinusBox\\plusMinusBoxRightLit.png";

// Where the children go, in the spinner's bounds. field is the dark area the fancy look
// paints behind the editor (empty in the plain look).
struct XSpinnerLayout {
    XRect up;
    XRect down;
    XRect editor;
    XRect field;
};

// The fancy look's pictures as the edition found them: all four there, and the widths of
// the left and right pictures and the height of the right one.
struct XSpinnerPictures {
    bool all = false;
    int32 leftWidth = 0;
    int32 rightWidth = 0;
    int32 rightHeight = 0;
};

// One filled band of the fancy look's field, painted in order.
struct XSpinnerBand {
    XRect rect;
    XColor color;
};

class XSpinnerModel {
public:
    // Where colour 4 comes from and how the buttons get it: its own key "color4", handed on
    // as "color4"; or "color3" read again, handed on as a second "color3" (the buttons then
    // keep their own lit text colour).
    enum class Color4Rule { kOwnKey, kSecondColor3 };

    explicit XSpinnerModel(Color4Rule rule = Color4Rule::kOwnKey);

    // The template keys; frame is the spinner's frame at configuration (the default button
    // width is half its height; a button or separator wider than the spinner is held to
    // its width, a negative one keeps the default).
    void Configure(const XMessage& attrs, const XRect& frame);

    // The plain layout stacks the buttons at the right edge; the fancy one puts the down
    // button (leftWidth wide) at the left and the up button (rightWidth wide) at the right.
    XSpinnerLayout Layout(const XRect& bounds) const;
    XSpinnerLayout FancyLayout(const XRect& bounds, int32 leftWidth, int32 rightWidth) const;

    // The template of the up (or down) button at r on the spinner's back colour.
    void ButtonTemplate(XMessage& t, bool up, const XRect& r, const XColor& back) const;
    // The template of the editor at r: time editors in SMPTE, backed by the spinner's fore
    // colour in the plain look; bound to param when there is one.
    void EditorTemplate(XMessage& t, bool time, const XRect& r, const XColor& fore, XParam* param) const;

    // The back colour the fancy look erases its bounds with, and its field's bands.
    static XColor FancyBackColor() { return XColor(10, 10, 10, 255); }
    static void FancyBands(const XRect& field, XSpinnerBand bands[3]);

    // A message from the spinner's buttons (kXMsgStepUp or kXMsgStepDown) steps param by one
    // (none without a parameter); false for any other message.
    static bool TakeStep(const XMessage& m, XParam* param);

    // Colours 1 to 4 (index 0 to 3), then text, highlight fore and highlight back (4 to 6).
    XColor Color(int index) const;
    int32 ButtonWidth() const { return buttonWidth_; }
    int32 SeparatorWidth() const { return separatorWidth_; }
    bool IsFancy() const { return fancy_; }
    bool IsReadOnly() const { return readonly_; }
    bool IsNumeric() const { return numeric_; }
    // The plain look stands in while any fancy picture is missing.
    void DropFancy() { fancy_ = false; }

private:
    Color4Rule color4Rule_;
    XColor colors_[7];
    int32 buttonWidth_ = 0;
    int32 separatorWidth_ = 0;
    bool readonly_ = false;
    bool numeric_ = false;
    bool fancy_ = false;
};

// The fancy look's pictures as the edition's resources hold them (nothing looked up in the
// plain look); size(picture) gives a picture's width and height as an XPoint.
template <class Resources, class Size>
XSpinnerPictures XFindSpinnerPictures(const XSpinnerModel& model, Resources& resources, Size size) {
    XSpinnerPictures pictures;
    if (!model.IsFancy()) return pictures;
    auto* left = resources.ImageByName(kXSpinnerLeftPicture);
    auto* right = resources.ImageByName(kXSpinnerRightPicture);
    pictures.all = left && right && resources.ImageByName(kXSpinnerLeftLitPicture) &&
                   resources.ImageByName(kXSpinnerRightLitPicture);
    if (pictures.all) {
        const XPoint l = size(left);
        const XPoint r = size(right);
        pictures = {true, l.x, r.x, r.y};
    }
    return pictures;
}

// Builds a spinner's children at its first attachment, in both editions: the fancy look
// only with all its pictures (the spinner then takes the right picture's height), the up
// and down Buttons sending 1004001 and 1004002 with the parameter to the spinner, and the
// field (a TimeField in SMPTE for a time parameter, else a Field). Answers the fancy
// field's rectangle.
template <class Button, class Field, class TimeField, class Spinner>
XRect XBuildSpinnerChildren(Spinner& spinner, XSpinnerModel& model, const XSpinnerPictures& pictures, Button*& up,
                            Button*& down, Field*& field) {
    if (model.IsFancy() && !pictures.all) model.DropFancy();
    XSpinnerLayout layout;
    if (model.IsFancy()) {
        XRect f = spinner.Frame();
        f.bottom = f.top + pictures.rightHeight;
        spinner.SetFrame(f);
        layout = model.FancyLayout(spinner.Bounds(true), pictures.leftWidth, pictures.rightWidth);
    } else {
        layout = model.Layout(spinner.Bounds(true));
    }

    XParam* param = spinner.Param();
    XMessage t(0);
    auto makeButton = [&](bool isUp, const XRect& r) {
        model.ButtonTemplate(t, isUp, r, spinner.BackColor());
        auto* button = new Button();
        button->Configure(t);
        (void)button->XInvoker::SetTarget(&spinner, nullptr);  // built once attached: the looper is there
        auto* m = new XMessage(isUp ? kXMsgStepUp : kXMsgStepDown);
        m->AddPointer("param", param);
        (void)button->SetMessage(m);  // taking a message cannot fail
        spinner.AddChild(button);
        return button;
    };
    up = makeButton(true, layout.up);
    down = makeButton(false, layout.down);

    // A spinner without a parameter gets a plain text editor.
    const bool time = param && param->ValueKind() == kXValueTime;
    Field* made = time ? new TimeField() : new Field();
    model.EditorTemplate(t, time, layout.editor, spinner.ForeColor(), param);
    made->Configure(t);
    field = made;
    spinner.AddChild(made);
    return layout.field;
}
