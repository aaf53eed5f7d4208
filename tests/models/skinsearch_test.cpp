// The skins both editions' resource managers search: the list, each skin's folders below the
// manager's system folder, and the numbered pictures of an image array.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/XObjectList.h"
#include "models/XSkinSearch.h"

namespace {

// Checks how the skin list and the image-array search behave on a manager whose system folder is
// fixed, so that expected paths can be written out in full. AddSkin fills the list, SkinFolder
// turns an index into a folder, and CollectImageArray is made public here so that a test can pass
// its own lookup.
class FakeManager : public XSkinSearch {
public:
    const XString& SystemFolder() override { return folder_; }
    using XSkinSearch::CollectImageArray;

private:
    XString folder_{"C:\\System"};
};

TEST(SkinSearch, SkinsAreListedInOrderWithTheirFolders) {
    FakeManager manager;
    manager.AddSkin("Quellbay");
    manager.AddSkin("");
    manager.AddSkin(nullptr);
    manager.AddSkin("Dark");
    EXPECT_EQ(manager.CountSkins(), 2);
    struct Case {
        int32 skin;
        bool images;
        const char* folder;
    } cases[] = {
        {0, false, "C:\\System\\Skins\\Quellbay\\"},
        {0, true, "C:\\System\\Skins\\Quellbay\\Images\\"},
        {1, true, "C:\\System\\Skins\\Dark\\Images\\"},
        {2, false, "C:\\System\\"},
        {-1, true, "C:\\System\\"},
    };
    // The empty and null names were not entered, so index 2 is already past the end; it and -1
    // give the bare system folder, without Images even when asked for.
    for (const Case& c : cases) {
        XString out;
        manager.SkinFolder(c.skin, out, c.images);
        EXPECT_STREQ(out.CStr(), c.folder) << c.skin;
    }
}

TEST(SkinSearch, AnImageArrayTakesTheFirstNameFoundForEachNumber) {
    int one = 1, two = 2, three = 3;
    // For number 1 the png wins over the bmp; number 2 is found only zero-padded, number 4 only as
    // a bmp.
    const std::map<std::string, void*> pictures = {
        {"led1.png", &one}, {"led1.bmp", &three}, {"led02.png", &two}, {"led4.bmp", &three}};
    auto find = [&](const char* name) -> void* {
        const auto it = pictures.find(name);
        return it == pictures.end() ? nullptr : it->second;
    };
    XObjectList out;
    (void)out.AddItem(&one);  // emptied first
    FakeManager::CollectImageArray("led", 4, out, find);
    ASSERT_EQ(out.CountItems(), 3);  // number 3 has no picture
    EXPECT_EQ(out.ItemAt(0), &one);
    EXPECT_EQ(out.ItemAt(1), &two);
    EXPECT_EQ(out.ItemAt(2), &three);
    FakeManager::CollectImageArray("", 4, out, find);
    EXPECT_EQ(out.CountItems(), 0);
}

}  // namespace
