/*
 * Decides which buttons follow a pane's selection, with Delete shared by both sides, and when one
 * pane's listing relists the other.
 */
#include "models/XFileManagerModel.h"

std::array<XFileManagerModel::Button, 3> XFileManagerModel::SwitchedBy(Side side) {
    if (side == kSource) return {kCopyToDest, kMoveToDest, kDeleteButton};
    return {kCopyToSource, kMoveToSource, kDeleteButton};
}

bool XFileManagerModel::RelistsOther(const XString& path, const XString& otherPath, bool otherAttached) const {
    if (edition_.relistAttachedOnly && !otherAttached) return false;
    return otherPath == path;
}
