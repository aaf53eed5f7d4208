// XFileManagerEdition: how an edition's two-pane file managers differ (XFileManagerModel,
// XFileManagerPanes), stated once by each edition.
#pragma once

struct XFileManagerEdition {
    // The other pane is listed with this one only once it has been attached; else always.
    bool relistAttachedOnly;
};
