// XQtEdition: where the Qt edition differs from the shared models, all in one place: one
// constant a model, handed to the model where the edition builds it. A model not named here
// is the same in both editions. Plain data, free of any toolkit (the model tests use it too).
#pragma once

#include "core/XKeyCodes.h"
#include "models/XEditBoxEdition.h"
#include "models/XFileManagerEdition.h"
#include "models/XFilePaneEdition.h"
#include "models/XKeywordRegistryEdition.h"
#include "models/XListViewEdition.h"
#include "models/XMenuEdition.h"

// The edit boxes: insertion records keep their text, Control+Backspace undoes, Escape is
// handled, the selection runs from its anchor, every press sets the box's own drag anchor,
// the entry request names the window "pWidget".
inline constexpr XEditBoxEdition kQtEditBoxEdition{
    .insertionsKeepText = true, .undoModifiers = kXModControl, .entryWindowField = "pWidget"};

// The two-pane file managers list the other pane with one only once it has been attached.
inline constexpr XFileManagerEdition kQtFileManagerEdition{.relistAttachedOnly = true};

// The file manager panes: the listing flag of a path says whether folders are kept, paths
// show as they are spelled, the listing rules decide what is listed, and folders and files
// are deleted by the core's helpers.
inline constexpr XFilePaneEdition kQtFilePaneEdition{};

// The control registry enters an empty keyword like any other.
inline constexpr XKeywordRegistryEdition kQtKeywordRegistryEdition{.ignoreEmptyKeywords = false};

// The list views: row ranges compared unsigned, the key range starts where no row is
// selected, one style word a "style" value, an empty "headerfont" names no font.
inline constexpr XListViewEdition kQtListViewEdition{};

// The popup menus: check items of kind 4 and submenu items of kind 5, check items enabled,
// only a menu whose only item is a parameter item shows its values.
inline constexpr XMenuEdition kQtMenuEdition{};
