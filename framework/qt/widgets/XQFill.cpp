// XQFill: the parameter-driven fill widget.
#include "qt/widgets/XQFill.h"

#include <cmath>
#include <new>

#include "core/XBlockPool.h"
#include "core/XGlobalObjects.h"
#include "core/XParam.h"
#include "qt/views/XGraphicsPort.h"

namespace {

// The function-local static creates the pool on first call, so it exists whichever static
// initialiser asks for it first.
XBlockPool& FillPool() {
    static XBlockPool* pool = NewGlobalObject<XBlockPool>("XQFill pool", uint32(sizeof(XQFill)), 50, 0, "");
    return *pool;
}

// Created before main runs, as every framework pool is.
[[maybe_unused]] const bool gFillPoolReady = (FillPool(), true);

// Drops the fraction, so 3.9 becomes 3 and -3.9 becomes -3. Values beyond the int range stop at
// its ends, because converting them directly would be undefined. The negated test also catches
// NaN, which fails both comparisons after it and gives 0.
int TruncatedValue(XParam* param) {
    const double v = std::trunc(param->Value());
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return v > 0 ? 2147483647 : (v < 0 ? -2147483647 - 1 : 0);
    return static_cast<int>(v);
}

}  // namespace

XBlockPool* XQFill::Pool() {
    return &FillPool();
}

XQFill::XQFill(QWidget* parent) : XQView(parent) {}

XQFill::~XQFill() {
    // The parameter must not keep a destroyed widget as its observer.
    Unbind();
}

void XQFill::Unbind() {
    if (param_) param_->RemoveObserver(this);
    param_ = nullptr;
}

void XQFill::SetShowParam(const QString& path) {
    Unbind();
    const QByteArray utf8 = path.toUtf8();
    // The path is passed as an argument to "%s", so a percent sign in it is not read as a format.
    // An empty path only unbinds.
    if (!utf8.isEmpty()) param_ = FindParam("%s", utf8.constData());
    if (param_) param_->AddObserver(this, 0, true);
}

QString XQFill::ShowParam() const {
    if (!param_) return QString();
    return QString::fromUtf8(param_->GroupPath());
}

void XQFill::SetShowValue(int value) {
    showValue_ = value;
    // Visibility follows the new value at once, but without raising the widget or forcing a
    // repaint, which ParamChanged does ask for.
    if (param_) ShowFor(TruncatedValue(param_), false);
}

void XQFill::ShowFor(int value, bool raiseAndRepaint) {
    if (value != showValue_) {
        hide();
        return;
    }
    if (raiseAndRepaint) raise();
    show();
    if (raiseAndRepaint) repaint();
}

void XQFill::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (source && source == param_) {
        if (code == kXParamChanged || code == kXParamChangedApproved) {
            ShowFor(TruncatedValue(param_), true);
            return;
        }
        // The parameter is going away: it is never used again.
        if (code == kXParamGoingAway) {
            // Only the pointer is dropped, so a later Unbind or the destructor makes no call on a
            // parameter that is gone.
            param_ = nullptr;
            return;
        }
    }
    XQView::ParamChanged(code, source, userData);
}

void XQFill::DrawBackground(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    port->SetForeColor(ForegroundColor());
    const XRect b(0, 0, width(), height());
    port->FillRect(&b);
}

QWidget* CreateXQFill(QWidget* parent, const char* name) {
    try {
        auto* fill = new XQFill(parent);
        if (name && *name) fill->setObjectName(QString::fromUtf8(name));
        return fill;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
