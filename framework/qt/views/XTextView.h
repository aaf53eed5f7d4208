// XTextView: the text label of the layout language.
//
// It shows its label or, bound to a parameter, the parameter's value text; it can wrap
// several lines and grow to fit them, draw a drop shadow, grey itself out while a disable
// rule holds, show itself for two seconds when its parameter is changed through the
// approving setter ("autoshow"), and act as a drag control that steps its parameter with
// vertical (and, for tall labels, horizontal) mouse movement ("trackmouse").
#pragma once

#include <QString>

#include "core/XPoint.h"
#include "models/XTextViewModel.h"
#include "qt/views/XControl.h"

class XTextView : public XControl {
public:
    XTextView();
    ~XTextView() override;

    void Configure(const XMessage& attrs) override;
    // A text view takes presses only while it tracks the mouse.
    bool IsEnabled() override { return text_.TracksMouse(); }
    void Relabel() override;
    void SetFrame(const XRect& frame) override;
    int CursorAt(const XPoint& p) override;
    void Attached() override;
    void Draw() override;
    void SetVisible(bool show) override;
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseMoved(const XPoint& p, int buttons) override;
    bool MouseUp(const XPoint& p, int button) override;
    bool MouseWheel(const XPoint& p, int delta) override;
    XView* Click(const XPoint& p) override;

    void HandlePulse(int32 code) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    // The label, or the application's text of the bound parameter's value.
    QString DisplayText();
    // Lines (split at CR LF) times (font height + 5); -1 without a font or for "".
    int TextHeight(const char* text);
    // The foreground of the disabled look.
    static XColor DisabledColor(const XColor& c);

    bool IsDragging() const { return text_.IsDragging(); }
    bool TracksMouse() const { return text_.TracksMouse(); }
    bool IsMultiline() const { return text_.IsMultiline(); }
    bool NeedsLayout() const { return text_.LayoutPending(); }
    bool IsAutoShow() const { return text_.IsAutoShow(); }
    bool DrawsShadow() const { return text_.DrawsShadow(); }
    const QString& LastDrawnText() const { return displayText_; }

private:
    XTextViewModel text_;
    QString displayText_;
};
