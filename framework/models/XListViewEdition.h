// XListViewEdition: how an edition's list views differ (XListModel, XListViewRules), stated
// once by each edition.
#pragma once

struct XListViewEdition {
    // XListModel::SelectRange compares row positions as signed numbers (a range from -1
    // starts at the first row) instead of unsigned ones (-1 lies past the last row).
    bool signedRanges;
    // XListModel::KeyStep starts the range at the first row when there is no current row
    // (else when no row is selected).
    bool keysFromCurrentRow;
    // Each template "style" value is a list of words separated by commas (blanks around
    // them dropped); else one word (XListViewRules::ReadStyle).
    bool styleWordLists;
    // An empty "headerfont" names the default font; else it names none
    // (XListViewRules::ReadHeaderFont).
    bool emptyHeaderFontIsDefault;
};
