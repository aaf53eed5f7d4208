// The dictionary: balance under every insert order, removal, null values and string keys,
// checked beside std::map on random traffic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/XDictionary.h"

namespace {

// Checks the integer, string and string-to-string dictionaries through their public calls and
// through their nodes: root key, side counts and the walk in key order. Small integers cast to
// pointers serve as values that are compared and not followed. Some tests pin the exact shape
// after a few inserts, while others run long sequences and let CheckInvariants judge the tree and
// report its height.
void* P(intptr_t v) {
    return reinterpret_cast<void*>(v);
}

// Collects the keys by following NextNode from FirstNode, so comparing the result with a sorted
// list checks order and completeness at once.
std::vector<int32> IntKeys(const XIntDictionary& d) {
    std::vector<int32> keys;
    for (XDictNode* n = d.FirstNode(); n; n = d.NextNode(n)) keys.push_back(XIntDictionary::NodeKey(n));
    return keys;
}

}  // namespace

TEST(Dictionary, AscendingInsertsRebuildAfterSeventeen) {
    XIntDictionary d;
    for (int32 k = 1; k <= 16; ++k) ASSERT_TRUE(d.Insert(k, P(k)));
    // Sixteen ascending keys leave the chain: the root's sides differ by exactly 15.
    ASSERT_EQ(d.Root()->key, XIntDictionary::IntKey(1));
    EXPECT_EQ(d.Root()->leftCount, 0);
    EXPECT_EQ(d.Root()->rightCount, 15);

    // The seventeenth key would make the sides 0 and 16, one past the difference of 15 that was
    // still accepted. The rebuild puts the middle key, 9, at the root with eight keys on each
    // side.
    ASSERT_TRUE(d.Insert(17, P(17)));
    ASSERT_EQ(XIntDictionary::NodeKey(d.Root()), 9);
    EXPECT_EQ(d.Root()->leftCount, 8);
    EXPECT_EQ(d.Root()->rightCount, 8);
    int32 height = 0;
    EXPECT_TRUE(d.CheckInvariants(&height));
    // Four levels hold at most 15 nodes, so 17 nodes need at least five.
    EXPECT_LE(height, 5);
    std::vector<int32> expected(17);
    for (int32 i = 0; i < 17; ++i) expected[i] = i + 1;
    EXPECT_EQ(IntKeys(d), expected);
    for (int32 k = 1; k <= 17; ++k) EXPECT_EQ(d.Find(k), P(k));
}

TEST(Dictionary, RandomInsertsAndRemovesKeepBalanceAndAgreeWithStdMap) {
    std::mt19937 rng(12345);
    XIntDictionary d;
    std::map<int32, intptr_t> model;
    for (int step = 0; step < 20000; ++step) {
        // Keys run from -1500 to 1499. With 20000 steps over 3000 keys, replacements, hits and
        // misses all come up often.
        const int32 key = static_cast<int32>(rng() % 3000) - 1500;
        if (rng() % 3 == 0) {
            // Remove must answer true exactly when the model held the key.
            EXPECT_EQ(d.Remove(key), model.erase(key) == 1);
        } else {
            // The added 1 keeps the value from being null. P(0) would not be stored for a new key,
            // while the model would record it.
            const intptr_t value = static_cast<intptr_t>(rng() % 1000 + 1);
            ASSERT_TRUE(d.Insert(key, P(value)));
            model[key] = value;
        }
        // Checks the tree at steps 0, 997, 1994 and so on, 21 times in all.
        if (step % 997 == 0) {
            ASSERT_TRUE(d.CheckInvariants()) << "step " << step;
        }
    }
    ASSERT_TRUE(d.CheckInvariants());
    ASSERT_EQ(d.Count(), static_cast<int32>(model.size()));
    std::vector<int32> keys;
    // std::map iterates in ascending order, so keys becomes the sorted list that the dictionary's
    // own walk must match.
    for (const auto& kv : model) {
        keys.push_back(kv.first);
        EXPECT_EQ(d.Find(kv.first), P(kv.second));
    }
    EXPECT_EQ(IntKeys(d), keys);
    // Remove everything in a shuffled order; the tree stays valid down to empty.
    std::shuffle(keys.begin(), keys.end(), rng);
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_TRUE(d.Remove(keys[i]));
        if (i % 101 == 0) {
            ASSERT_TRUE(d.CheckInvariants());
        }
    }
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(d.FirstNode(), nullptr);
}

TEST(Dictionary, SortedInsertsStayLogarithmic) {
    XIntDictionary d;
    // The value is k + 1 because key 0 would otherwise carry a null value and be refused.
    for (int32 k = 0; k < 10000; ++k) ASSERT_TRUE(d.Insert(k, P(k + 1)));
    int32 height = 0;
    ASSERT_TRUE(d.CheckInvariants(&height));
    // A perfectly balanced tree of 10000 nodes has 14 levels and a plain chain 10000, so 30 allows
    // some slack but no chain.
    EXPECT_LE(height, 30);
    // Starts at 9999 and steps by two, which removes the 5000 odd keys and leaves the even ones.
    for (int32 k = 10000 - 1; k >= 0; k -= 2) ASSERT_TRUE(d.Remove(k));
    ASSERT_TRUE(d.CheckInvariants(&height));
    EXPECT_EQ(d.Count(), 5000);
    EXPECT_LE(height, 30);
}

TEST(Dictionary, RemoveRootOfThreeHangsLeftBelowRight) {
    XIntDictionary d;
    d.Insert(2, P(2));
    d.Insert(1, P(1));
    d.Insert(3, P(3));
    ASSERT_EQ(d.Root()->leftCount, 1);
    ASSERT_EQ(d.Root()->rightCount, 1);
    // Key 3 moves up to the root and key 1 becomes its left child, so the left count of node 3 has
    // to rise from 0 to 1.
    ASSERT_TRUE(d.Remove(2));
    ASSERT_EQ(XIntDictionary::NodeKey(d.Root()), 3);
    ASSERT_NE(d.Root()->left, nullptr);
    EXPECT_EQ(XIntDictionary::NodeKey(d.Root()->left), 1);
    EXPECT_EQ(d.Root()->leftCount, 1);
    EXPECT_EQ(d.Root()->rightCount, 0);
    EXPECT_TRUE(d.CheckInvariants());
    EXPECT_FALSE(d.Remove(2));
}

TEST(Dictionary, NullValuesAndReplacement) {
    XIntDictionary d;
    EXPECT_FALSE(d.Insert(5, nullptr));  // a new key with a null value stores nothing
    EXPECT_EQ(d.Count(), 0);
    ASSERT_TRUE(d.Insert(5, P(50)));
    EXPECT_TRUE(d.Insert(5, P(51)));
    EXPECT_EQ(d.Find(5), P(51));
    EXPECT_TRUE(d.Insert(5, nullptr));  // an existing key: true, and the value is then null
    EXPECT_EQ(d.Find(5), nullptr);
    EXPECT_EQ(d.Count(), 1);
    // KeyText formats the key it is given; -42 was not inserted.
    EXPECT_STREQ(d.KeyText(XIntDictionary::IntKey(-42)), "-42");
}

TEST(Dictionary, StringKeysAreCaseSensitiveAndCopied) {
    XStringDictionary d;
    char key[32];
    std::strcpy(key, "Quit");
    int object = 0;
    ASSERT_TRUE(d.Insert(key, &object));
    std::strcpy(key, "XXXX");  // the dictionary holds its own copy
    EXPECT_EQ(d.Find("Quit"), &object);
    EXPECT_EQ(d.Find("quit"), nullptr);
    EXPECT_EQ(d.Find(nullptr), nullptr);
    EXPECT_FALSE(d.Insert(nullptr, &object));
    EXPECT_FALSE(d.Insert("other", nullptr));
    EXPECT_TRUE(d.Remove("Quit"));
    EXPECT_FALSE(d.Remove("Quit"));
}

TEST(Dictionary, StringKeysOfEverySizeClass) {
    // Keys around the 16-, 32- and 64-byte block sizes and long heap copies.
    XStringDictionary d;
    std::vector<std::string> keys;
    // The trailing bar makes each key one character longer than n, so n = 15 gives 16 characters,
    // or 17 bytes with the terminator. It also keeps n = 0 from giving an empty key.
    for (size_t n : {0, 1, 15, 16, 17, 31, 32, 63, 64, 65, 200, 5000}) keys.push_back(std::string(n, 'k') + "|");
    for (size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(d.Insert(keys[i].c_str(), P(i + 1)));
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(d.Find(keys[i].c_str()), P(i + 1));
    // Removes indexes 0, 2, 4 and so on, six of the twelve keys, so short and long copies are
    // released while others stay in use.
    for (size_t i = 0; i < keys.size(); i += 2) EXPECT_TRUE(d.Remove(keys[i].c_str()));
    EXPECT_EQ(d.Count(), static_cast<int32>(keys.size() / 2));
    EXPECT_TRUE(d.CheckInvariants());
}

TEST(Dictionary, StringMapCopiesValuesAndIteratesInByteOrder) {
    XStringMap m;
    std::string value = "first";
    ASSERT_TRUE(m.Insert("a", value.c_str()));
    value = "changed";
    EXPECT_STREQ(m.Find("a"), "first");
    ASSERT_TRUE(m.Insert("B", "upper"));
    ASSERT_TRUE(m.Insert("_", "under"));
    // Replacing a value by its own stored text keeps it intact.
    ASSERT_TRUE(m.Insert("a", m.Find("a")));
    EXPECT_STREQ(m.Find("a"), "first");
    std::vector<std::string> order;
    for (XDictNode* n = m.FirstNode(); n; n = m.NextNode(n)) order.push_back(XStringMap::NodeKey(n));
    // By byte value "B" is 0x42, "_" is 0x5F and "a" is 0x61. An order that ignored case would put
    // "a" before "B".
    EXPECT_EQ(order, (std::vector<std::string>{"B", "_", "a"}));
    EXPECT_FALSE(m.Insert("x", nullptr));
    m.MakeEmpty();
    EXPECT_EQ(m.Find("a"), nullptr);
    EXPECT_TRUE(m.IsEmpty());
}

TEST(Dictionary, ManyDictionariesSharePoolsUntilTheLastGoes) {
    // Dictionaries made and destroyed in any order keep working: the shared pools live as
    // long as one dictionary does.
    auto* a = new XStringDictionary;
    auto* b = new XIntDictionary;
    a->Insert("one", P(1));
    b->Insert(1, P(1));
    // b was made while a was alive and must go on working, inserts included, after a is gone.
    delete a;
    EXPECT_EQ(b->Find(1), P(1));
    b->Insert(2, P(2));
    auto* c = new XStringMap;
    c->Insert("k", "v");
    delete b;
    EXPECT_STREQ(c->Find("k"), "v");
    delete c;
    // No dictionary is left after c, so this one has to work with pools set up afresh.
    XStringDictionary d;
    EXPECT_TRUE(d.Insert("again", P(3)));
    EXPECT_EQ(d.Find("again"), P(3));
}
