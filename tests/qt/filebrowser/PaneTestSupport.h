// Shared pieces of the tests of the file browser pane and the two-pane manager: the file
// names a list shows, a row by its file name, a child label by its text, and a machine-root
// fixture with a shown host.
#pragma once

#include <string>
#include <vector>

#include "FileDialogsTestSupport.h"
#include "QtViewTestSupport.h"
#include "qt/views/XQView.h"
#include "qt/views/XTextView.h"
#include "qt/views/XView.h"
#include "models/XListRow.h"
#include "qt/widgets/XListView.h"

namespace th::test {

// The file name of every row, in order ("<not a file row>" for a row of another kind).
inline std::vector<std::string> Names(XListView* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->CountRows(); ++i) {
        auto* row = dynamic_cast<XFileRow*>(list->RowAt(i));
        names.push_back(row ? row->GetFileName().CStr() : "<not a file row>");
    }
    return names;
}

// The index of the row with that file name, or -1.
inline int RowNamed(XListView* list, const std::string& name) {
    const std::vector<std::string> names = Names(list);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int(i);
    return -1;
}

// The child text label with that text, or null.
inline XTextView* LabelChild(XView* parent, const char* text) {
    for (XView* c = parent->FirstChild(); c; c = c->NextSibling())
        if (auto* label = dynamic_cast<XTextView*>(c); label && label->Label() == text) return label;
    return nullptr;
}

// A fresh machine root and a shown host of Width x Height, with the template defaults reset.
template <int Width, int Height>
class ShownHostFixture : public FileFixture {
protected:
    void SetUp() override {
        XView::ResetTemplateDefaults();
        host = ShowHost(Width, Height);
    }
    void TearDown() override { DeleteHost(host); }

    XQView* host = nullptr;
};

}  // namespace th::test
