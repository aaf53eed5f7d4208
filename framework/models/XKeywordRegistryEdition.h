// XKeywordRegistryEdition: how an edition's control registries differ (XKeywordRegistry,
// whose template argument it is), stated once by each edition.
#pragma once

struct XKeywordRegistryEdition {
    // An empty keyword is ignored; else it is entered like any other.
    bool ignoreEmptyKeywords;
};
