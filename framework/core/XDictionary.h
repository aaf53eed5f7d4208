// XDictionary: the framework's map. A binary search tree whose nodes know the size of both
// of their subtrees; a subtree is rebuilt perfectly balanced as soon as one node's two sides
// differ by more than the tolerance (15). Key and value handling is delegated to virtual
// operations, which gives the variants:
//   XStringDictionary  copied text keys (case-sensitive), the values are the pointers handed in
//   XStringMap         copied text keys and copied text values
//   XIntDictionary     integer keys, the values are the pointers handed in
// Node memory and the copies of key and value texts come from block pools shared by all
// dictionaries (created with the first dictionary, deleted with the last one).
// A dictionary has no lock of its own: callers that share one between threads lock around it.
#pragma once

#include "core/XTypes.h"

#include <cstdint>

// One node of the tree. Keys and values are pointer-sized slots: a text pointer, an integer
// or an object pointer, as the variant stores them.
struct XDictNode {
    const void* key;
    void* value;
    XDictNode* parent;  // null at the root
    XDictNode* left;    // smaller keys
    int32 leftCount;    // nodes in the left subtree
    XDictNode* right;   // greater keys
    int32 rightCount;   // nodes in the right subtree
};

class XDictionary {
public:
    XDictionary();
    virtual ~XDictionary();

    XDictionary(const XDictionary&) = delete;
    XDictionary& operator=(const XDictionary&) = delete;

    // The value stored under key; null when absent (also when a null value is stored).
    void* Find(const void* key) const;
    // Absent key: a new node (false when the node, the key copy or the value copy is refused).
    // Present key: the old value is released and the new one stored; true even when the value
    // copy is refused (the stored value is then null).
    bool Insert(const void* key, void* value);
    // True when a node was found and removed (key and value released).
    bool Remove(const void* key);
    // Releases every node and empties the tree.
    void MakeEmpty();

    // In-order iteration (ascending keys); null after the last node.
    XDictNode* FirstNode() const;
    XDictNode* NextNode(XDictNode* node) const;
    static void* NodeValue(const XDictNode* node) { return node ? node->value : nullptr; }
    static const void* NodeKey(const XDictNode* node) { return node ? node->key : nullptr; }

    // Number of entries.
    int32 Count() const;
    bool IsEmpty() const { return fRoot == nullptr; }
    XDictNode* Root() const { return fRoot; }
    int32 Tolerance() const { return fTolerance; }

    // Diagnostics: true when every node's counts match its subtrees, parent links are
    // consistent, keys are in order and no node's sides differ by more than the tolerance.
    bool CheckInvariants(int32* outHeight = nullptr) const;

    // A printable form of a key, for diagnostics (a shared static buffer for numbers).
    virtual const char* KeyText(const void* key) const;

protected:
    // Key and value handling of the variant.
    virtual void FreeKey(XDictNode* node) = 0;
    virtual void FreeValue(void*& value) = 0;
    virtual bool CopyKey(const void*& out, const void* key) = 0;
    virtual bool CopyValue(void*& out, void* value) = 0;
    virtual int32 Compare(const void* a, const void* b) const = 0;

    XDictNode* FindNode(const void* key) const;

    // Pooled text copies shared by the text variants: null when no storage could be had.
    static char* CopyText(const char* text);
    static void FreeText(const char* text);

    XDictNode* fRoot;
    int32 fTolerance;

private:
    void BalanceFrom(XDictNode* node);
    void Rebuild(XDictNode* subtree);
    void ReleaseNode(XDictNode* node);
    void ReplaceChild(XDictNode* parent, XDictNode* oldChild, XDictNode* newChild, int32 count);
};

// Text keys compared byte by byte (case-sensitive); values are the pointers handed in (non-null).
class XStringDictionary : public XDictionary {
public:
    XStringDictionary() = default;
    ~XStringDictionary() override;

    void* Find(const char* key) const;
    bool Insert(const char* key, void* value);
    bool Remove(const char* key);
    static const char* NodeKey(const XDictNode* node) { return node ? static_cast<const char*>(node->key) : nullptr; }

    const char* KeyText(const void* key) const override;

protected:
    void FreeKey(XDictNode* node) override;
    void FreeValue(void*& value) override;
    bool CopyKey(const void*& out, const void* key) override;
    bool CopyValue(void*& out, void* value) override;
    int32 Compare(const void* a, const void* b) const override;
};

// Text keys and text values, both copied.
class XStringMap : public XDictionary {
public:
    XStringMap() = default;
    ~XStringMap() override;

    const char* Find(const char* key) const;
    bool Insert(const char* key, const char* value);
    bool Remove(const char* key);
    static const char* NodeKey(const XDictNode* node) { return node ? static_cast<const char*>(node->key) : nullptr; }
    static const char* NodeText(const XDictNode* node) {
        return node ? static_cast<const char*>(node->value) : nullptr;
    }

    const char* KeyText(const void* key) const override;

protected:
    void FreeKey(XDictNode* node) override;
    void FreeValue(void*& value) override;
    bool CopyKey(const void*& out, const void* key) override;
    bool CopyValue(void*& out, void* value) override;
    int32 Compare(const void* a, const void* b) const override;
};

// Integer keys in signed order; values are the pointers handed in (non-null).
class XIntDictionary : public XDictionary {
public:
    XIntDictionary() = default;
    ~XIntDictionary() override;

    void* Find(int32 key) const;
    bool Insert(int32 key, void* value);
    bool Remove(int32 key);
    static int32 NodeKey(const XDictNode* node) { return node ? KeyInt(node->key) : 0; }

    const char* KeyText(const void* key) const override;

    static const void* IntKey(int32 key) { return reinterpret_cast<const void*>(static_cast<intptr_t>(key)); }
    static int32 KeyInt(const void* key) { return static_cast<int32>(reinterpret_cast<intptr_t>(key)); }

protected:
    void FreeKey(XDictNode* node) override;
    void FreeValue(void*& value) override;
    bool CopyKey(const void*& out, const void* key) override;
    bool CopyValue(void*& out, void* value) override;
    int32 Compare(const void* a, const void* b) const override;
};
