/*
 * Implements ordered dictionaries as binary search trees whose nodes record the size of each side.
 * Insert and Remove relink nodes, then BalanceFrom corrects the sizes up to the root and has
 * Rebuild reshape the highest subtree whose sides differ by more than the tolerance. The base
 * class does the tree work and calls virtual operations to compare, copy and free; the variants
 * supply these for text or integer keys. Nodes and short texts come from pools shared by all
 * dictionaries. The trees have no lock of their own, so threads sharing a dictionary must lock
 * around it.
 */
#include "core/XDictionary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/XBlockPool.h"

namespace {

// The pools shared by every dictionary: nodes and three sizes of text copies. Made with the
// first dictionary, deleted with the last one. The mutex is constant-initialised, so
// dictionaries built before main in any order find it ready.
std::mutex gPoolMutex;
int32 gPoolUsers = 0;
XBlockPool* gNodePool = nullptr;
XBlockPool* gText16 = nullptr;
XBlockPool* gText32 = nullptr;
XBlockPool* gText64 = nullptr;

void TakePools() {
    std::lock_guard<std::mutex> guard(gPoolMutex);
    // The user count, not the pointers, decides whether pools are made. The first user only
    // creates them; later users add a reference to each, matching the one that DropPools releases
    // per dictionary.
    if (gPoolUsers++ == 0) {
        gNodePool = new XBlockPool(sizeof(XDictNode), 100, 0, "BTNode");
        gText16 = XBlockPool::Create(16, 100, 0);
        gText32 = XBlockPool::Create(32, 200, 0);
        gText64 = XBlockPool::Create(64, 100, 0);
    } else {
        gNodePool->AddReference();
        gText16->AddReference();
        gText32->AddReference();
        gText64->AddReference();
    }
}

void DropPools() {
    std::lock_guard<std::mutex> guard(gPoolMutex);
    XBlockPool** pools[] = {&gNodePool, &gText16, &gText32, &gText64};
    for (XBlockPool** pool : pools) {
        if (*pool && (*pool)->ReleaseReference() <= 0) {
            delete *pool;
            *pool = nullptr;
        }
    }
    // Kept in step with the pools' references, so that after the last dictionary has gone the next
    // one finds 0 and makes new pools.
    --gPoolUsers;
}

// The pool of a text copy of length n, and the byte size of its block.
XBlockPool* TextPool(size_t n, uint32& bytes) {
    // The limits count characters without the terminator: 15 characters and the NUL just fill a
    // 16-byte block, and 16 characters already need the next size.
    if (n < 16) {
        bytes = 16;
        return gText16;
    }
    if (n < 32) {
        bytes = 32;
        return gText32;
    }
    if (n < 64) {
        bytes = 64;
        return gText64;
    }
    // Rounds up to a multiple of 4 strictly above n, which leaves room for the NUL: lengths 64 to
    // 67 all give 68. The null pool tells the caller to use malloc and free.
    bytes = static_cast<uint32>((n / 4) * 4 + 4);
    return nullptr;
}

inline int32 Imbalance(const XDictNode* n) {
    const int32 d = n->leftCount - n->rightCount;
    return d < 0 ? -d : d;
}

// Builds a perfectly balanced tree of the first n nodes of a vine (nodes linked in order
// through their right pointers): the median (in-order index n / 2) at the root.
XDictNode* BuildBalanced(XDictNode*& head, int32 n) {
    if (n <= 0) return nullptr;
    const int32 leftSize = n / 2;
    // The left half must be built first: each call takes exactly n nodes off the front of the
    // vine, so head then stands at the median. With 5 nodes the left side takes two, the third
    // becomes the root and the right side takes the last two.
    XDictNode* left = BuildBalanced(head, leftSize);
    XDictNode* root = head;
    // Moves on before root's right pointer, still the vine's link, is overwritten with the right
    // subtree.
    head = head->right;
    root->left = left;
    root->leftCount = leftSize;
    if (left) left->parent = root;
    const int32 rightSize = n - leftSize - 1;
    XDictNode* right = BuildBalanced(head, rightSize);
    root->right = right;
    root->rightCount = rightSize;
    if (right) right->parent = root;
    return root;
}

// Counts the nodes really present and compares them with the stored counts, going bottom-up. A
// fault only clears ok and the walk goes on, so the height covers the whole tree; the caller must
// set ok to true beforehand.
int32 CheckNode(const XDictionary& dict, const XDictNode* n, const XDictNode* parent, int32 tolerance, int32& height,
                bool& ok) {
    if (!n) {
        height = 0;
        return 0;
    }
    if (n->parent != parent) ok = false;
    int32 lh = 0, rh = 0;
    const int32 l = CheckNode(dict, n->left, n, tolerance, lh, ok);
    const int32 r = CheckNode(dict, n->right, n, tolerance, rh, ok);
    if (l != n->leftCount || r != n->rightCount) ok = false;
    if (Imbalance(n) > tolerance) ok = false;
    height = 1 + (lh > rh ? lh : rh);
    return l + r + 1;
}

// Unlinks every node of a tree bottom-up, handing each to release once its children are gone.
template <typename Release>
void ReleaseTree(XDictNode* n, Release release) {
    // Climbs by parent links instead of recursing, so the depth of the tree costs no stack. The
    // parent's link is cleared before the node is released; otherwise the walk would descend into
    // freed memory. The side counts are not kept up, so the tree is of no use until the walk ends.
    while (n) {
        if (n->left)
            n = n->left;
        else if (n->right)
            n = n->right;
        else {
            XDictNode* p = n->parent;
            if (p) {
                if (p->left == n)
                    p->left = nullptr;
                else
                    p->right = nullptr;
            }
            release(n);
            n = p;
        }
    }
}

// Hangs a subtree of hungCount nodes below the outermost node of onto on one side (link, with
// its count), adding the hung nodes to every count on the way down. Returns the first node of
// that path whose sides then differ by more than the tolerance, or null.
XDictNode* HangOutermost(XDictNode* onto, XDictNode* hung, int32 hungCount, XDictNode* XDictNode::*link,
                         int32 XDictNode::*count, int32 tolerance) {
    XDictNode* noted = nullptr;
    XDictNode* n = onto;
    for (;;) {
        n->*count += hungCount;
        // Only the highest such node is kept, since rebuilding it also reshapes everything below
        // it on the path.
        if (!noted && Imbalance(n) > tolerance) noted = n;
        if (!(n->*link)) break;
        n = n->*link;
    }
    n->*link = hung;
    hung->parent = n;
    return noted;
}

// The text variants' search, with the comparison inlined (the same order as CompareTexts).
XDictNode* FindText(XDictNode* root, const char* key) {
    if (!key) return nullptr;
    for (XDictNode* n = root; n;) {
        const int c = std::strcmp(key, static_cast<const char*>(n->key));
        if (c == 0) return n;
        n = c < 0 ? n->left : n->right;
    }
    return nullptr;
}

int32 CompareTexts(const void* a, const void* b) {
    const int c = std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// A tolerance of 15 trades some depth for fewer rebuilds. Keys inserted in ascending order form a
// chain until the 17th: the root then has 0 nodes on the left and 16 on the right, and the whole
// tree is rebuilt with 8 on each side.
XDictionary::XDictionary() : fRoot(nullptr), fTolerance(15) {
    TakePools();
}

XDictionary::~XDictionary() {
    // The variants empty themselves while their key handling still exists; this catches a
    // tree left behind by a subclass that did not.
    // Without the variant's operations the keys cannot be released: give the nodes back.
    ReleaseTree(fRoot, [](XDictNode* n) { gNodePool->Free(n, sizeof(XDictNode)); });
    fRoot = nullptr;
    // Must come after the nodes are returned, as this may delete the node pool.
    DropPools();
}

char* XDictionary::CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text);
    uint32 bytes = 0;
    XBlockPool* pool = TextPool(n, bytes);
    char* copy = static_cast<char*>(pool ? pool->Alloc(bytes) : std::malloc(bytes));
    if (!copy) return nullptr;
    std::memcpy(copy, text, n + 1);
    return copy;
}

// The block's origin is worked out again from the text's current length, so a copy must not be
// shortened or lengthened in place: one cut from 20 characters to 10 would go back to the 16-byte
// pool instead of the 32-byte one.
void XDictionary::FreeText(const char* text) {
    if (!text) return;
    uint32 bytes = 0;
    XBlockPool* pool = TextPool(std::strlen(text), bytes);
    if (pool)
        pool->Free(const_cast<char*>(text), bytes);
    else
        std::free(const_cast<char*>(text));
}

XDictNode* XDictionary::FindNode(const void* key) const {
    XDictNode* n = fRoot;
    while (n) {
        const int32 c = Compare(key, n->key);
        if (c == 0) return n;
        n = c < 0 ? n->left : n->right;
    }
    return nullptr;
}

void* XDictionary::Find(const void* key) const {
    XDictNode* n = FindNode(key);
    return n ? n->value : nullptr;
}

bool XDictionary::Insert(const void* key, void* value) {
    XDictNode* parent = nullptr;
    int32 side = 0;
    for (XDictNode* n = fRoot; n;) {
        const int32 c = Compare(key, n->key);
        if (c == 0) {
            // Copy the new value before releasing the old one: the two may be the same text.
            void* copy = nullptr;
            // If the copy fails, the key stays with a null value and the answer is still true. A
            // new key is treated differently: below, a failed value copy undoes the node and
            // answers false.
            if (!CopyValue(copy, value)) copy = nullptr;
            FreeValue(n->value);
            n->value = copy;
            return true;
        }
        parent = n;
        // The last comparison's sign is kept because it tells on which side of parent the new leaf
        // belongs.
        side = c;
        n = c < 0 ? n->left : n->right;
    }

    XDictNode* node = static_cast<XDictNode*>(gNodePool->Alloc(sizeof(XDictNode)));
    if (!node) return false;
    std::memset(node, 0, sizeof(XDictNode));
    if (!CopyKey(node->key, key)) {
        gNodePool->Free(node, sizeof(XDictNode));
        return false;
    }
    if (!CopyValue(node->value, value)) {
        FreeKey(node);
        gNodePool->Free(node, sizeof(XDictNode));
        return false;
    }

    if (!parent) {
        fRoot = node;
        return true;
    }
    node->parent = parent;
    if (side < 0) {
        parent->left = node;
        // The side was empty, so its count is simply 1; BalanceFrom carries the change to the
        // ancestors.
        parent->leftCount = 1;
    } else {
        parent->right = node;
        parent->rightCount = 1;
    }
    BalanceFrom(parent);
    return true;
}

// Expects node's own counts to be right already. Each step stores the current subtree's size in
// its parent before moving there, so every imbalance test sees corrected counts. The last node
// noted is the highest below the root; the root is tested after the loop and takes precedence,
// because rebuilding it covers the rest.
void XDictionary::BalanceFrom(XDictNode* node) {
    if (!node) return;
    XDictNode* noted = nullptr;
    XDictNode* cur = node;
    while (cur->parent) {
        if (Imbalance(cur) > fTolerance) noted = cur;
        XDictNode* p = cur->parent;
        const int32 size = cur->leftCount + cur->rightCount + 1;
        if (p->left == cur)
            p->leftCount = size;
        else
            p->rightCount = size;
        cur = p;
    }
    if (Imbalance(cur) > fTolerance)
        Rebuild(cur);
    else if (noted)
        Rebuild(noted);
}

void XDictionary::Rebuild(XDictNode* subtree) {
    // The stored counts must be exact: BuildBalanced takes this many nodes from the vine, and a
    // number too high would run off its end.
    const int32 size = subtree->leftCount + subtree->rightCount + 1;
    if (size <= 2) return;
    XDictNode* parent = subtree->parent;

    // Flatten into a vine through the right pointers (rotations, no extra memory).
    XDictNode pseudo;
    std::memset(&pseudo, 0, sizeof(pseudo));
    pseudo.right = subtree;
    XDictNode* tail = &pseudo;
    XDictNode* rest = subtree;
    while (rest) {
        // A node without a left child has its final place in the vine, so the tail moves onto it.
        // Otherwise its left child is rotated above it and examined next. For 2 with children 1
        // and 3, the rotation puts 1 on top, and the vine becomes 1, 2, 3.
        if (!rest->left) {
            tail = rest;
            rest = rest->right;
        } else {
            XDictNode* t = rest->left;
            rest->left = t->right;
            t->right = rest;
            rest = t;
            tail->right = t;
        }
    }

    XDictNode* head = pseudo.right;
    XDictNode* root = BuildBalanced(head, size);
    // The subtree keeps its number of nodes, so no count above it changes. The parent still points
    // to the old top, which is how the tests below find the right side.
    root->parent = parent;
    if (!parent)
        fRoot = root;
    else if (parent->left == subtree)
        parent->left = root;
    else
        parent->right = root;
}

void XDictionary::ReplaceChild(XDictNode* parent, XDictNode* oldChild, XDictNode* newChild, int32 count) {
    if (newChild) newChild->parent = parent;
    if (!parent) {
        fRoot = newChild;
        return;
    }
    if (parent->left == oldChild) {
        parent->left = newChild;
        parent->leftCount = count;
    } else {
        parent->right = newChild;
        parent->rightCount = count;
    }
}

void XDictionary::ReleaseNode(XDictNode* node) {
    FreeKey(node);
    FreeValue(node->value);
    gNodePool->Free(node, sizeof(XDictNode));
}

bool XDictionary::Remove(const void* key) {
    XDictNode* p = FindNode(key);
    if (!p) return false;
    XDictNode* parent = p->parent;
    XDictNode* replacement = nullptr;
    XDictNode* noted = nullptr;

    if (p->left || p->right) {
        // The larger side moves up, the right one on a tie, so the smaller one is hung below it.
        // Order holds because everything on the left sorts before everything on the right.
        if (p->rightCount < p->leftCount) {
            // The left subtree takes p's place; the right one hangs below its rightmost node.
            replacement = p->left;
            if (p->right)
                noted = HangOutermost(replacement, p->right, p->rightCount, &XDictNode::right, &XDictNode::rightCount,
                                      fTolerance);
        } else {
            // The right subtree takes p's place; the left one hangs below its leftmost node.
            replacement = p->right;
            if (p->left)
                noted = HangOutermost(replacement, p->left, p->leftCount, &XDictNode::left, &XDictNode::leftCount,
                                      fTolerance);
        }
    }

    // The subtree loses just p, so its new size is the sum of p's sides: 3 and 5 leave 8, and a
    // leaf leaves 0. This reads p's fields and so comes before ReleaseNode.
    ReplaceChild(parent, p, replacement, p->leftCount + p->rightCount);
    ReleaseNode(p);

    // A node noted on the hanging path lies below parent, so starting there still corrects every
    // ancestor. With neither, the root was removed and its replacement is within the tolerance.
    if (noted)
        BalanceFrom(noted);
    else if (parent)
        BalanceFrom(parent);
    return true;
}

void XDictionary::MakeEmpty() {
    XDictNode* n = fRoot;
    // The tree is detached first, so the dictionary already reads as empty while its nodes are
    // released.
    fRoot = nullptr;
    ReleaseTree(n, [this](XDictNode* node) { ReleaseNode(node); });
}

XDictNode* XDictionary::FirstNode() const {
    XDictNode* n = fRoot;
    if (!n) return nullptr;
    while (n->left) n = n->left;
    return n;
}

// Goes to the smallest key on the right or, without a right side, up to the first ancestor reached
// from its left; past the largest key that is null. Rebuilding relinks nodes without moving them,
// so a node stays usable until its own key is removed.
XDictNode* XDictionary::NextNode(XDictNode* node) const {
    if (!node) return nullptr;
    if (node->right) {
        XDictNode* n = node->right;
        while (n->left) n = n->left;
        return n;
    }
    XDictNode* n = node;
    while (n->parent && n->parent->right == n) n = n->parent;
    return n->parent;
}

int32 XDictionary::Count() const {
    return fRoot ? fRoot->leftCount + fRoot->rightCount + 1 : 0;
}

bool XDictionary::CheckInvariants(int32* outHeight) const {
    bool ok = true;
    int32 height = 0;
    CheckNode(*this, fRoot, nullptr, fTolerance, height, ok);
    // Keys strictly ascending in order.
    XDictNode* prev = nullptr;
    for (XDictNode* n = FirstNode(); n; n = NextNode(n)) {
        // Equality counts as a fault too, which catches duplicate keys.
        if (prev && Compare(prev->key, n->key) >= 0) ok = false;
        prev = n;
    }
    if (outHeight) *outHeight = height;
    return ok;
}

const char* XDictionary::KeyText(const void* key) const {
    // One buffer per thread: the next call on the same thread overwrites the text.
    static thread_local char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%p", key);
    return buffer;
}

// ---- XStringDictionary

XStringDictionary::~XStringDictionary() {
    MakeEmpty();
}

void* XStringDictionary::Find(const char* key) const {
    return NodeValue(FindText(fRoot, key));
}

bool XStringDictionary::Insert(const char* key, void* value) {
    return key ? XDictionary::Insert(key, value) : false;
}

bool XStringDictionary::Remove(const char* key) {
    return key ? XDictionary::Remove(key) : false;
}

const char* XStringDictionary::KeyText(const void* key) const {
    return key ? static_cast<const char*>(key) : "";
}

void XStringDictionary::FreeKey(XDictNode* node) {
    FreeText(static_cast<const char*>(node->key));
    node->key = nullptr;
}

// Values are the caller's pointers and are never destroyed here, neither on removal nor when
// overwritten. An owner such as ClipboardRegistry has to delete them itself.
void XStringDictionary::FreeValue(void*& value) {
    value = nullptr;
}

bool XStringDictionary::CopyKey(const void*& out, const void* key) {
    out = CopyText(static_cast<const char*>(key));
    return out != nullptr;
}

bool XStringDictionary::CopyValue(void*& out, void* value) {
    out = value;
    // Refusing null means Insert adds no new key for a null value.
    return value != nullptr;
}

int32 XStringDictionary::Compare(const void* a, const void* b) const {
    return CompareTexts(a, b);
}

// ---- XStringMap

XStringMap::~XStringMap() {
    MakeEmpty();
}

const char* XStringMap::Find(const char* key) const {
    return NodeText(FindText(fRoot, key));
}

bool XStringMap::Insert(const char* key, const char* value) {
    return key ? XDictionary::Insert(key, const_cast<char*>(value)) : false;
}

bool XStringMap::Remove(const char* key) {
    return key ? XDictionary::Remove(key) : false;
}

const char* XStringMap::KeyText(const void* key) const {
    return key ? static_cast<const char*>(key) : "";
}

void XStringMap::FreeKey(XDictNode* node) {
    FreeText(static_cast<const char*>(node->key));
    node->key = nullptr;
}

// Unlike XStringDictionary, this map owns its values as text copies, so the old copy is released
// on overwriting and removal.
void XStringMap::FreeValue(void*& value) {
    FreeText(static_cast<const char*>(value));
    value = nullptr;
}

bool XStringMap::CopyKey(const void*& out, const void* key) {
    out = CopyText(static_cast<const char*>(key));
    return out != nullptr;
}

bool XStringMap::CopyValue(void*& out, void* value) {
    // The caller's buffer may change or go away after Insert. A null value gives no copy and is
    // reported as a failure.
    out = CopyText(static_cast<const char*>(value));
    return out != nullptr;
}

int32 XStringMap::Compare(const void* a, const void* b) const {
    return CompareTexts(a, b);
}

// ---- XIntDictionary

XIntDictionary::~XIntDictionary() {
    MakeEmpty();
}

// Repeats Compare's order inline, without virtual calls; the two must agree, or a search would
// turn away from the side where Insert put the key.
void* XIntDictionary::Find(int32 key) const {
    for (XDictNode* n = fRoot; n;) {
        const int32 k = KeyInt(n->key);
        if (key == k) return n->value;
        n = key < k ? n->left : n->right;
    }
    return nullptr;
}

bool XIntDictionary::Insert(int32 key, void* value) {
    return XDictionary::Insert(IntKey(key), value);
}

bool XIntDictionary::Remove(int32 key) {
    return XDictionary::Remove(IntKey(key));
}

const char* XIntDictionary::KeyText(const void* key) const {
    // The longest value, -2147483648, takes 11 characters and the NUL, so 16 bytes are enough.
    static thread_local char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%d", KeyInt(key));
    return buffer;
}

void XIntDictionary::FreeKey(XDictNode* node) {
    node->key = nullptr;
}

void XIntDictionary::FreeValue(void*& value) {
    value = nullptr;
}

bool XIntDictionary::CopyKey(const void*& out, const void* key) {
    // The number travels in the pointer itself, so there is nothing to allocate or, in FreeKey, to
    // free, and copying a key cannot fail.
    out = key;
    return true;
}

bool XIntDictionary::CopyValue(void*& out, void* value) {
    out = value;
    return value != nullptr;
}

int32 XIntDictionary::Compare(const void* a, const void* b) const {
    const int32 x = KeyInt(a);
    const int32 y = KeyInt(b);
    // Compares instead of subtracting, since x - y would overflow for keys far apart, such as
    // -2147483648 and 1.
    return x < y ? -1 : (x > y ? 1 : 0);
}
