// XTimeEdit and XMasterTimeEdit: text editors for a time value.
//
// A time edit holds an XTime in one of three formats (samples, SMPTE time code, bars/beats/
// ticks; "timeformat" "SAMPLES", "SMPTE" or "BBT"), shows it as text in a box of the width of
// "00:00:00:00" centred in the view, lets the user type digits, ":" and "." or step the digit
// groups (the edit box's time mode), and writes the result to a bound time parameter. The
// value is the model: every edit ends with the text rewritten from the value, so a partial or
// invalid entry never stays visible.
//
// A master time edit also announces its time in samples (1001506, "samplePos") to the handler
// the application registered for that code, after each edit and each wheel step.
//
// GUI thread only.
#pragma once

#include "core/XTime.h"
#include "models/XTimeEditModel.h"
#include "qt/widgets/XTextEditView.h"

class QPixmap;

class XTimeEdit : public XTextEditView {
public:
    XTimeEdit();
    ~XTimeEdit() override;

    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw() override;
    void FrameChanged(const XPoint& delta) override;
    void FontChanged() override;
    bool AcceptChar(char c) override;
    void EditFinished() override;

    void HandlePulse(int32 code) override;
    void MessageReceived(XMessage* message) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    // The centred box of the text (the bounds without a window).
    void TextRect(XRect& out);

    const XTime& TimeValue() const { return time_.Value(); }
    int32 TimeFormat() const { return time_.Format(); }
    QPixmap* Picture() const { return picture_; }
    bool DrawsFrame() const { return drawFrame_; }

protected:
    // The text of the value in its format.
    QString ValueText() const;

    XTimeEditModel time_;
    QPixmap* picture_ = nullptr;
    bool drawFrame_ = true;
};

class XMasterTimeEdit : public XTimeEdit {
public:
    XMasterTimeEdit();
    ~XMasterTimeEdit() override;

    // The control's wheel handling, then BroadcastPosition.
    bool MouseWheel(const XPoint& p, int delta) override;
    // BroadcastPosition.
    void EditFinished() override;
    // The time edit's finishing step, then 1001506 with "samplePos" (the value in samples)
    // posted through the application looper, which hands it to the handler registered for
    // the code, if any.
    void BroadcastPosition();
};
