// InkrailWindow: the program's only window, a frameless strip that stays on top and shows one
// LCD grid per surface unit side by side on a background fill. It lays the strips out for its
// width, follows "gui\LockWindow" (no dragging while locked) and "gui\IsTransparent" (80 %
// opacity) and pops up the program's menu on a right click.
#pragma once

#include "core/XLinkedList.h"
#include "core/XObjectList.h"
#include "qt/views/XQPopupWindow.h"

class XFillView;
class XLCDView;
class XQMenu;

// The window's flags: a frameless top-level window with a system menu that stays on top.
Qt::WindowFlags InkrailWindowFlags();

class InkrailWindow : public XQPopupWindow {
    Q_OBJECT

public:
    static constexpr int32 kUnits = 3;
    static constexpr int32 kRows = 2;
    static constexpr int32 kColumns = 56;

    InkrailWindow();
    ~InkrailWindow() override;

    const char* ClassName() const { return "InkrailWindow"; }

    // The first opening builds the views.
    void Open() override;
    void BuildLayout();
    void BuildMainMenu();
    // Lays the strips and grids out for the current bounds.
    void LayoutLcdFont();
    void ParamChanged(int32 code, XParam* param, int32 userCode) override;

    // The grid of a unit; null outside 0..count - 1.
    XLCDView* LcdView(int32 index) const;
    int32 CountLcdViews() const { return grids_.CountItems(); }
    XFillView* Background() const { return background_; }
    XFillView* StripFill(int32 index) const;
    XQMenu* MainMenu() const { return menu_; }
    // The font size chosen by the last layout (9 up to 1024 pixels wide, else 10).
    int32 LcdFontSize() const { return fontSize_; }

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    XObjectList grids_;
    XLinkedList strips_;
    XFillView* background_ = nullptr;
    XQMenu* menu_ = nullptr;
    int32 fontSize_ = 0;
    bool built_ = false;
    bool building_ = false;
};
