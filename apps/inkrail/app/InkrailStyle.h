// InkrailStyle: the program's widget style. The platform's XP-like base (Fusion under a proxy)
// with Inkrail's own look for popup menus and menu bars: grey menus at 93 % opacity in
// Arial 10, a blue highlight, flat separators and dark scroller and margin areas.
#pragma once

#include <QPalette>
#include <QProxyStyle>

#include <optional>

class InkrailStyle : public QProxyStyle {
    Q_OBJECT

public:
    InkrailStyle();

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // The palettes given to popup menus and to menu bars (built on first use from the base).
    const QPalette& MenuPalette(const QPalette& base);
    const QPalette& MenuBarPalette(const QPalette& base);

private:
    void DrawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;

    std::optional<QPalette> menuPalette_;
    std::optional<QPalette> menuBarPalette_;
};
