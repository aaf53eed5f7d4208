// The popup menus' items on Qt: the shared items, and their texts as Qt strings.
#pragma once

#include <QString>

#include "models/XMenuItem.h"

inline QString MenuItemLabel(XMenuItem& item) {
    XString text;
    item.Label(text);
    return QString::fromUtf8(text.CStr());
}

inline QString MenuItemShortcut(XMenuItem& item) {
    XString text;
    item.ShortcutText(text);
    return QString::fromUtf8(text.CStr());
}
