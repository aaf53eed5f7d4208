// Test support for the control widgets: a handler that records what reaches it, the host
// point at a view's centre and reading back what a host shows, with the shared fake input,
// fake looper clock and dispatch rounds of the application.
#pragma once

#include <QImage>
#include <QPoint>

#include <algorithm>
#include <functional>
#include <vector>

#include "FakeClock.h"
#include "FakeInput.h"
#include "MessageRecorder.h"
#include "QtViewTestSupport.h"
#include "core/XHandler.h"
#include "core/XMessage.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQView.h"
#include "qt/views/XView.h"

namespace th::test {

// The host point at the centre of v.
inline QPoint Centre(XView* v) {
    XRect r = v->Bounds(false);
    v->LocalToWindowRect(r);
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// What the host shows after flushing everything pending.
inline QImage HostImage(XQView* host) {
    host->FlushUpdate();
    return host->WidgetPort()->Pixmap()->toImage();
}

// Pixels inside r (exclusive right and bottom) that answer the test (antialiased text is
// never one exact colour).
inline int CountWhere(const QImage& image, const XRect& r, const std::function<bool(const QColor&)>& test) {
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x)
            if (test(image.pixelColor(x, y))) ++n;
    return n;
}

// Pixels inside r of exactly that colour.
inline int CountColor(const QImage& image, const XRect& r, const QColor& c) {
    return CountWhere(image, r, [&c](const QColor& p) { return p.rgb() == c.rgb(); });
}

// Pixels inside r whose colour differs from c.
inline int CountOther(const QImage& image, const XRect& r, const QColor& c) {
    return CountWhere(image, r, [&c](const QColor& p) { return p.rgb() != c.rgb(); });
}

}  // namespace th::test
