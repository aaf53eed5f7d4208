// XTimeEdit and XMasterTimeEdit on JUCE (layout keywords "timeedit" and "mastertimeedit"):
// text fields for a time value.
//
// A time edit holds a time in samples, SMPTE time code or bars:beats:ticks ("timeformat"
// "SAMPLES", "SMPTE" or "BBT"), takes only digits, ':' and '.', steps the field under its
// caret (its edit box is a time field) and writes the result to a bound time parameter. The
// value is the model: every finished edit ends with the field showing the value's text.
//
// A master time edit also posts its time in samples (1001506, "samplePos") to the
// application each time an edit is finished, the mouse wheel's steps included.
//
// GUI thread only.
#pragma once

#include "models/XTimeEditModel.h"
#include "juce/widgets/XTextEditView.h"

inline namespace juce_edition {

class XImage;

class XTimeEdit : public XTextEditView {
public:
    XTimeEdit() = default;

    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void SizeChanged(int32 dw, int32 dh) override;
    void FontChanged() override;
    void Draw(XGraphicsPort* port) override;
    bool AcceptsChar(char c) override;
    void NotifyEdited() override;
    void MessageReceived(XMessage* message) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    const XTime& TimeValue() const { return time_.Value(); }
    int32 TimeFormat() const { return time_.Format(); }
    XImage* Picture() const { return picture_; }
    bool IsFramed() const { return framed_; }

protected:
    // The field shows the value's text (no undo step).
    void ShowValue();

    XTimeEditModel time_;

private:
    // The clipping child inset one pixel, the edit box filling it.
    void LayOut();

    XImage* picture_ = nullptr;
    bool framed_ = true;
};

class XMasterTimeEdit : public XTimeEdit {
public:
    // The control's wheel handling, then BroadcastPosition.
    bool MouseWheel(const XPoint& p, int32 delta) override;
    // BroadcastPosition.
    void NotifyEdited() override;
    // The time edit's finishing step, then 1001506 with "samplePos" (the value in samples)
    // posted through the application looper, which hands it to the handler registered for
    // the code, if any.
    void BroadcastPosition();
};

}  // namespace juce_edition
