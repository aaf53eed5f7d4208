// XJuceEdition: where the JUCE edition differs from the shared models and from the core, all
// in one place: one constant a model, handed to the model where the edition builds it, and
// the core's own rules, which InstallJuceEdition (juce/base/XInstallJuceEdition.h) puts into
// the core's process-wide table with the edition's hooks. A model not named here is the same
// in both editions. Each constant names every field its edition sets (as the Qt edition's
// do); the structs keep no default member values, so a field left out of a constant is a
// missing-field-initializers error (-Wextra -Werror). Plain data, free of any toolkit (the
// model tests use it too).
#pragma once

#include "core/XEdition.h"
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

// The core's own rules (XCoreEdition); the hooks (file streams, folder listing, start and
// stop) are the edition's functions, added by InstallJuceEdition.
inline constexpr XCoreEdition kJuceCoreEdition{.panTextByStep = true,
                                               .emptyTextFileIsBad = true,
                                               .emptyTextIsNotSaved = true,
                                               .unflattenStopsAtEmptyEntry = true,
                                               .bareDriveLetter = true,
                                               .missingFileIsDeleted = true,
                                               .wholeSampleTimeText = true,
                                               .looperIsDefaultSender = true,
                                               .makeFileStreams = nullptr,
                                               .listFolder = nullptr,
                                               .startFramework = nullptr,
                                               .stopFramework = nullptr};

// The field of a control's message (and of the application's command and entry messages)
// that holds the window it came from: the root view.
inline constexpr char kJuceWindowField[] = "pView";

// The edit boxes: keys on their low byte, Alt+Backspace undoes, Escape takes back the change
// made in this edit and goes on to the window, the selection is kept in order, drags share
// the last press position, the entry request names the window in kJuceWindowField.
inline constexpr XEditBoxEdition kJuceEditBoxEdition{.insertionsKeepText = false,
                                                     .keyLowByte = true,
                                                     .undoModifiers = kXModAlt,
                                                     .escapeUndoes = true,
                                                     .escapeHandled = false,
                                                     .otherKeysHandled = true,
                                                     .orderedSelection = true,
                                                     .pressMidpointFromStart = true,
                                                     .sharedPressAnchor = true,
                                                     .focusLossScrollsToCaret = true,
                                                     .entryWindowField = kJuceWindowField};

// The two-pane file managers list the other pane with one whether or not it was attached.
inline constexpr XFileManagerEdition kJuceFileManagerEdition{.relistAttachedOnly = false};

// The file manager panes read every path with its folders. The pane adds its hooks where it
// is built (XQFileBrowser): drives by the application's display names, the application's
// listing test, and folders and files deleted by the edition's file helpers.
inline constexpr XFilePaneEdition kJuceFilePaneEdition{
    // Every path is read with its folders, whatever the listing flag.
    .listFlagKeepsFolders = false,
    // A double click on a name opens the row until the pane is told to rename instead (the
    // file manager's panes are).
    .renameOnDoubleClick = false,
    // A double click on a file row that does not rename it announces the file.
    .announcesFiles = true,
    // A new path is listed at once, attached or not.
    .listsOnlyOnceAttached = false,
    // The hooks, added where the pane is built.
    .driveDisplayName = nullptr,
    .isListable = nullptr,
    .folderExists = nullptr,
    .deleteFolder = nullptr,
    .fileExists = nullptr,
};

// The control registry ignores an empty keyword.
inline constexpr XKeywordRegistryEdition kJuceKeywordRegistryEdition{.ignoreEmptyKeywords = true};

// The list views: row ranges compared signed (a range from -1 starts at the first row), the
// key range starts at the first row when there is no current row, a "style" value is a list
// of words, an empty "headerfont" names the default font.
inline constexpr XListViewEdition kJuceListViewEdition{
    .signedRanges = true, .keysFromCurrentRow = true, .styleWordLists = true, .emptyHeaderFontIsDefault = true};

// The popup menus: check items of kind 5 and submenu items of kind 6, check items disabled,
// a dynamic menu whose first item is a parameter item expands every parameter item.
inline constexpr XMenuEdition kJuceMenuEdition{
    .kindsFromFive = true, .checkItemsDisabled = true, .expandsEveryParamItem = true};

// The list headers' column-resize drag:
inline constexpr XListHeaderEdition kJuceListHeaderEdition{
    // The column is cut 3 pixels inside the header once its right edge passes the header's.
    .rightStopInset = 0,
    // The moves go on resizing; each one that passes the edge is cut again.
    .holdAtRightStop = false,
    // At the narrowest width, moves outside the header and left of the column's right edge
    // are ignored.
    .widthStopHoldsOnTheEdge = false,
    .widthStopHoldsOnlyOutside = true,
};

// The bitmap scroll bars:
inline constexpr XScrollBarEdition kJuceScrollBarEdition{
    // Each arrow is its square; the track is everything between the two.
    .arrowsHoldTheirEdge = false,
    // The thumb travels one pixel past the free track: at the maximum the track's end cuts
    // its last pixel off.
    .thumbTravelsOnePixelMore = true,
    // The press's own step counts as a change: the release sends the value message once
    // more.
    .firstStepIsChange = true,
};

// The drawing backings: at least twice a pooled offscreen port (1600 x 1200), every side
// within 8192, the desktop called "displays".
inline constexpr XBackingEdition kJuceBackingEdition{
    .minWidth = 3200, .minHeight = 2400, .maxSide = 8192, .desktopWord = "displays"};
