// XFileManagerModel: the two-pane file manager's rules, free of any toolkit: which pane
// receives and which gives a transfer, whose selection a pane's activation clears, which
// buttons a pane's selection switches, and when a pane's listing lists the other pane too.
// Both editions' managers (XQFileManager) bind their panes and buttons to it through
// XFileManagerPanes (XFileManagerPanes.h).
#pragma once

#include <array>

#include "core/XMessage.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "models/XFileManagerEdition.h"

class XListRow;

class XFileManagerModel {
public:
    enum Side { kSource, kDest };
    // The centre column's buttons.
    enum Button { kCopyToDest, kCopyToSource, kMoveToDest, kMoveToSource, kDeleteButton, kButtonCount };

    explicit XFileManagerModel(const XFileManagerEdition& edition) : edition_(edition) {}

    static Side Other(Side side) { return side == kSource ? kDest : kSource; }
    // A transfer to the destination is received by the destination pane and given by the
    // source pane; the other way round otherwise.
    static Side Receiver(bool toDest) { return toDest ? kDest : kSource; }
    static Side Giver(bool toDest) { return Other(Receiver(toDest)); }
    // A pane's list activated clears the other pane's selection.
    static Side ClearedOnActivation(Side activated) { return Other(activated); }
    // The buttons a pane's selection switches: its direction's copy and move, and Delete.
    static std::array<Button, 3> SwitchedBy(Side side);
    // Whether a pane showing `path` lists the other pane again (without its own
    // notification): the other shows the very same path, and has been attached where the
    // edition asks for that.
    bool RelistsOther(const XString& path, const XString& otherPath, bool otherAttached) const;

private:
    const XFileManagerEdition edition_;
};
