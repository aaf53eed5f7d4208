// XQFill: a toolkit widget (not a view) that paints its whole area in its palette's
// foreground colour and shows itself only while one parameter has one value.
//
// Templates create it by class name ("widget:XQFill") and set its two properties:
// showParam (the path of the parameter) and showValue (the value, compared after
// truncation toward zero, at which the widget shows; -1 at first). The visibility is
// decided when showParam finds a parameter, when showValue is written while a parameter is
// bound, and on every value change of that parameter. Instances come from a block pool of
// their own.
//
// GUI thread only.
#pragma once

#include <QString>

#include "core/XBlockPool.h"
#include "qt/views/XQView.h"

class XParam;

class XQFill : public XQView, public XPooledNew<XQFill> {
    Q_OBJECT
    Q_PROPERTY(QString showParam READ ShowParam WRITE SetShowParam)
    Q_PROPERTY(int showValue READ ShowValue WRITE SetShowValue)

public:
    explicit XQFill(QWidget* parent = nullptr);
    ~XQFill() override;

    // The fill widget pool.
    static XBlockPool* Pool();

    // Stops observing the old parameter, finds the new one and observes it (told at once).
    void SetShowParam(const QString& path);
    // The bound parameter's group path; empty without one.
    QString ShowParam() const;
    void SetShowValue(int value);
    int ShowValue() const { return showValue_; }
    XParam* BoundParam() const { return param_; }

    void ParamChanged(int32 code, XParam* source, int32 userData) override;
    // Fills the bounds with the foreground colour while the widget is visible.
    void DrawBackground(XGraphicsPort* port) override;

private:
    void Unbind();
    void ShowFor(int value, bool raiseAndRepaint);

    XParam* param_ = nullptr;
    int showValue_ = -1;
};

// The widget class registry's creator of "XQFill".
QWidget* CreateXQFill(QWidget* parent, const char* name);
