// XQtEdition: where the Qt edition differs from the shared models, all in one place: one
// constant a model, handed to the model where the edition builds it. A model not named here
// is the same in both editions. Each constant names every field its edition sets (as the
// JUCE edition's do); the structs keep no default member values, so a field left out of a
// constant is a missing-field-initializers error (-Wextra -Werror). The core's own rules
// (kCoreOwnEdition) are the Qt edition's, which installs none. Plain data, free of any toolkit
// (the model tests use it too).
#pragma once

#include "core/XKeyCodes.h"
#include "models/XBackingEdition.h"
#include "models/XEditBoxEdition.h"
#include "models/XFileManagerEdition.h"
#include "models/XFilePaneEdition.h"
#include "models/XKeywordRegistryEdition.h"
#include "models/XListHeaderEdition.h"
#include "models/XListViewEdition.h"
#include "models/XMenuEdition.h"
#include "models/XScrollBarEdition.h"

// The field of a control's message (and of the application's command and entry messages)
// that holds the window it came from: the top-level Qt widget.
inline constexpr char kQtWindowField[] = "pWidget";

// The edit boxes: insertion records keep their text, Control+Backspace undoes, Escape is
// handled, the selection runs from its anchor, every press sets the box's own drag anchor,
// the entry request names the window in kQtWindowField.
inline constexpr XEditBoxEdition kQtEditBoxEdition{.insertionsKeepText = true,
                                                   .keyLowByte = false,
                                                   .undoModifiers = kXModControl,
                                                   .escapeUndoes = false,
                                                   .escapeHandled = true,
                                                   .otherKeysHandled = false,
                                                   .orderedSelection = false,
                                                   .pressMidpointFromStart = false,
                                                   .sharedPressAnchor = false,
                                                   .focusLossScrollsToCaret = false,
                                                   .entryWindowField = kQtWindowField};

// The two-pane file managers list the other pane with one only once it has been attached.
inline constexpr XFileManagerEdition kQtFileManagerEdition{.relistAttachedOnly = true};

// The file manager panes: the listing flag of a path says whether folders are kept, paths
// show as they are spelled, the listing rules decide what is listed, and folders and files
// are deleted by the core's helpers.
inline constexpr XFilePaneEdition kQtFilePaneEdition{
    // SetPath's listing flag says whether the reading keeps folders.
    .listFlagKeepsFolders = true,
    // A double click on a name renames it, always.
    .renameOnDoubleClick = true,
    // A double click on a file row that does not rename it does nothing.
    .announcesFiles = false,
    // A new path waits for the pane's attachment to be listed.
    .listsOnlyOnceAttached = true,
    // No hooks: paths show as spelled, the listing rules decide, the core's helpers delete.
    .driveDisplayName = nullptr,
    .isListable = nullptr,
    .folderExists = nullptr,
    .deleteFolder = nullptr,
    .fileExists = nullptr,
};

// The control registry enters an empty keyword like any other.
inline constexpr XKeywordRegistryEdition kQtKeywordRegistryEdition{.ignoreEmptyKeywords = false};

// The list views: row ranges compared unsigned, the key range starts where no row is
// selected, one style word a "style" value, an empty "headerfont" names no font.
inline constexpr XListViewEdition kQtListViewEdition{
    .signedRanges = false, .keysFromCurrentRow = false, .styleWordLists = false, .emptyHeaderFontIsDefault = false};

// The popup menus: check items of kind 4 and submenu items of kind 5, check items enabled,
// only a menu whose only item is a parameter item shows its values.
inline constexpr XMenuEdition kQtMenuEdition{
    .kindsFromFive = false, .checkItemsDisabled = false, .expandsEveryParamItem = false};

// The list headers' column-resize drag:
inline constexpr XListHeaderEdition kQtListHeaderEdition{
    // The column is cut 3 pixels inside the header once its right edge passes that place.
    .rightStopInset = 3,
    // Cut there, it stays until the pointer is back inside the header.
    .holdAtRightStop = true,
    // At the narrowest width it stays until the pointer is right of the column's right
    // edge, inside the header or outside it.
    .widthStopHoldsOnTheEdge = true,
    .widthStopHoldsOnlyOutside = false,
};

// The bitmap scroll bars:
inline constexpr XScrollBarEdition kQtScrollBarEdition{
    // A press on the pixel just past an arrow's square is on the arrow; the track starts one
    // pixel after the start arrow's square.
    .arrowsHoldTheirEdge = true,
    // The thumb at the maximum ends with the track.
    .thumbTravelsOnePixelMore = false,
    // The press's own step has sent its message; the release sends one more only when the
    // press changed more.
    .firstStepIsChange = false,
};

// The drawing backings: at least 3200 x 2400 (so that a window somewhat larger than a small
// screen still paints whole as it is dragged across it), no ceiling, the desktop called
// "screens".
inline constexpr XBackingEdition kQtBackingEdition{
    .minWidth = 3200, .minHeight = 2400, .maxSide = 0, .desktopWord = "screens"};
