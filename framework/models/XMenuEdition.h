// XMenuEdition: how an edition's popup menus differ (XMenuModel, XMenuItem), stated once by
// each edition.
#pragma once

#include "core/XTypes.h"

struct XMenuEdition {
    // Check items are of kind 5 and submenu items of kind 6; else 4 and 5.
    bool kindsFromFive;
    // A check item answers that it is disabled; else enabled.
    bool checkItemsDisabled;
    // A dynamic menu whose first item is a parameter item shows all its items with every
    // parameter item expanded into its values, the leaves of a value tree keeping their own
    // label; else a menu whose only item is a parameter item shows its values.
    bool expandsEveryParamItem;

    // The kinds of check and submenu items.
    constexpr int32 CheckKind() const { return kindsFromFive ? 5 : 4; }
    constexpr int32 SubmenuKind() const { return kindsFromFive ? 6 : 5; }
};
