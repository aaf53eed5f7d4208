// Shared pieces of the widget tests: a shown host with a background fill, pixel reads of
// what the host shows, and skin pictures entered into the resource manager's cache.
#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <functional>

#include "QtViewTestSupport.h"
#include "core/XApplication.h"
#include "core/XMessage.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQView.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XFillView.h"

namespace th::test {

inline XQtApplication& WidgetApp() {
    return FrameworkApp("widgets");
}

// Runs dispatch rounds of the widget application until done answers true.
inline bool DispatchUntil(const std::function<bool()>& done) {
    return DispatchUntil(WidgetApp(), done);
}

// A PNG picture of the given size in one colour (with an optional second colour in its
// left half), entered into the resource manager's picture cache under name.
inline void AddPicture(const char* name, int w, int h, QColor colour, QColor left = QColor()) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    if (left.isValid()) {
        QPainter p(&image);
        p.fillRect(0, 0, w / 2, h, left);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    XResourceManager::Global().AddPackedImage(name, bytes.constData(), static_cast<int>(bytes.size()));
}

inline bool SameColor(const QColor& a, const QColor& b) {
    return a.red() == b.red() && a.green() == b.green() && a.blue() == b.blue();
}

// A host of the given size holding one full-size fill (the background, grey) to which the
// tests add their views.
class WidgetHost : public ::testing::Test {
protected:
    void SetUp() override {
        WidgetApp();
        XView::ResetTemplateDefaults();
        host = ShowHost(320, 240);
        background = new XFillView();
        background->SetFrame(XRect(0, 0, 320, 240));
        background->SetForeColor(XColor(128, 128, 128, 255));
        host->AddView(background);
    }
    void TearDown() override { DeleteHost(host); }

    // Everything repainted and read back from the host's backing pixmap.
    QImage Shown() {
        background->Invalidate();
        host->FlushUpdate();
        return host->WidgetPort()->Pixmap()->toImage();
    }
    // The colour at (x, y) of the host.
    QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

    XQView* host = nullptr;
    XFillView* background = nullptr;
};

}  // namespace th::test
