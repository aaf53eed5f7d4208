// Names and entries the host allows and Windows never did, as a table that the file browser
// panes of both editions go through with copy, move, delete, rename and a double click that
// opens: wildcards, dot names, names of 255 bytes, backslashes, names that differ only in
// letter case (selected together, or in the receiving folder), a link in the receiving
// folder that leads out of every drive, and links there that lead nowhere. Each case says
// what the disk must hold afterwards; the tests drive the pane and compare snapshots of the
// source, the receiving folder and a folder outside the drives.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FileSupport.h"

namespace th::test::hostile {

namespace fs = std::filesystem;

// Every entry below a folder: relative host path to its contents, "<folder>" for a folder
// and "<link to TARGET>" for a symbolic link (never followed).
using Tree = std::map<std::string, std::string>;

inline Tree Snapshot(const fs::path& top) {
    Tree tree;
    if (!fs::exists(top)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        const std::string relative = entry.path().lexically_relative(top).string();
        if (entry.is_symlink())
            tree[relative] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
        else
            tree[relative] = entry.is_directory() ? "<folder>" : ReadFileText(entry.path());
    }
    return tree;
}

// The tree without the named top-level entries and what lies inside them.
inline Tree Without(const Tree& tree, const std::vector<std::string>& names) {
    Tree out;
    for (const auto& [path, contents] : tree) {
        bool dropped = false;
        for (const std::string& name : names)
            if (path == name || path.rfind(name + "/", 0) == 0) dropped = true;
        if (!dropped) out[path] = contents;
    }
    return out;
}

// Only the named top-level entries and what lies inside them, renamed to `as` when given.
inline Tree Only(const Tree& tree, const std::vector<std::string>& names, const std::string& as = "") {
    Tree out;
    for (const auto& [path, contents] : tree)
        for (const std::string& name : names)
            if (path == name || path.rfind(name + "/", 0) == 0)
                out[as.empty() ? path : as + path.substr(name.size())] = contents;
    return out;
}

// b's entries over a's.
inline Tree Overlaid(Tree a, const Tree& b) {
    for (const auto& [path, contents] : b) a[path] = contents;
    return a;
}

inline void File(const fs::path& path, const std::string& text) {
    WriteFileTextMakingFolders(path, text);
}

inline const std::string& Longest() {
    static const std::string name = std::string(251, 'n') + ".txt";  // 255 bytes
    return name;
}

// The host folders of one case: the source pane's, the receiving pane's, and one outside
// every drive.
struct Folders {
    fs::path src;
    fs::path dst;
    fs::path outside;
};

struct Case {
    const char* what;
    std::function<void(const Folders&)> make;
    std::vector<std::string> select;  // the rows selected, by their names
    // Every operation refuses: the name cannot be reached through its path (joined to its
    // folder it spells another item, which the case makes too).
    bool unreachable = false;
    // Copy and move refuse (with transferText); delete and rename go on.
    bool transferRefused = false;
    // The text of the one dialog a copy or move shows (a refusal, or the question before a
    // file is replaced, answered OK); null when it shows none.
    const char* transferText = nullptr;
};

inline constexpr const char* kOverwriteAll =
    "At least one of the files being copied has the same name as an existing file. Overwrite all files necessary?";

inline const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"a folder named with a star beside the names it would match",
         [](const Folders& f) {
             File(f.src / "data*" / "in.txt", "in data*");
             File(f.src / "database" / "db.txt", "db");
             File(f.src / "dataset.txt", "set");
         },
         {"data*"}},
        {"a file named with a question mark beside the names it would match",
         [](const Folders& f) {
             File(f.src / "a?c.txt", "literal");
             File(f.src / "abc.txt", "abc");
             File(f.src / "axc.txt", "axc");
         },
         {"a?c.txt"}},
        {"a folder named by a lone star",
         [](const Folders& f) {
             File(f.src / "*" / "x.txt", "inside");
             File(f.src / "other.txt", "other");
         },
         {"*"}},
        {"dot names",
         [](const Folders& f) {
             File(f.src / "two..dots." / "in.txt", "dots");
             File(f.src / "trail.", "trailing dot");
             File(f.src / "trail", "no dot");
         },
         {"two..dots.", "trail."}},
        {"a name of 255 bytes",
         [](const Folders& f) {
             File(f.src / Longest(), "long");
             File(f.src / "n.txt", "short");
         },
         {Longest()}},
        {"a name of 255 bytes replacing a file of its name",
         [](const Folders& f) {
             File(f.src / Longest(), "new");
             File(f.dst / Longest(), "old");
         },
         {Longest()},
         false,
         false,
         kOverwriteAll},
        {"a file name holding a backslash beside the path it spells",
         [](const Folders& f) {
             File(f.src / "a\\b.txt", "backslash");
             File(f.src / "a" / "b.txt", "inside a");
             File(f.src / "b.txt", "plain b");
         },
         {"a\\b.txt"},
         true,
         true,
         "Cannot copy these items because an unknown error occured."},
        {"a folder name holding a backslash beside the tree it spells",
         [](const Folders& f) {
             File(f.src / "d\\e" / "own.txt", "own");
             File(f.src / "d" / "e" / "precious.txt", "precious");
         },
         {"d\\e"},
         true,
         true,
         "Cannot copy these items because an unknown error occured."},
        {"names that differ only in letter case, selected together",
         [](const Folders& f) {
             File(f.src / "Photo.jpg", "upper");
             File(f.src / "photo.jpg", "lower");
             File(f.src / "keep.txt", "keep");
         },
         {"Photo.jpg", "photo.jpg"},
         false,
         true,
         "Cannot copy these items because a file \"*\" being copied has the same name as another file being "
         "copied."},
        {"names in the receiving folder that differ from the item's only in letter case",
         [](const Folders& f) {
             File(f.src / "a.txt", "new");
             File(f.dst / "A.txt", "upper");
             File(f.dst / "a.TXT", "mixed");
         },
         {"a.txt"},
         false,
         true,
         "Cannot copy \"a.txt\" because the destination folder holds several items whose names differ from it only "
         "in letter case: \"A.txt\", \"a.TXT\"."},
        {"a receiving folder holding the item's exact name and a case twin of it",
         [](const Folders& f) {
             File(f.src / "a.txt", "new");
             File(f.dst / "a.txt", "old");
             File(f.dst / "A.TXT", "twin");
         },
         {"a.txt"},
         false,
         false,
         kOverwriteAll},
        {"a link in the receiving folder to a file outside every drive",
         [](const Folders& f) {
             File(f.src / "f.txt", "attacker");
             File(f.outside / "precious.txt", "precious");
             fs::create_symlink(f.outside / "precious.txt", f.dst / "f.txt");
         },
         {"f.txt"},
         false,
         false,
         kOverwriteAll},
        {"a link in the receiving folder with a copied file's name that leads nowhere",
         [](const Folders& f) {
             File(f.src / "f.txt", "new");
             fs::create_symlink(f.outside / "gone.txt", f.dst / "f.txt");
         },
         {"f.txt"},
         false,
         false,
         kOverwriteAll},
        {"a link in the receiving folder with a copied folder's name that leads nowhere",
         [](const Folders& f) {
             File(f.src / "d" / "in.txt", "in d");
             fs::create_symlink(f.outside / "gone", f.dst / "d");
         },
         {"d"},
         false,
         true,
         "Cannot copy these items because a folder \"d\" being copied has the same name as an existing file."},
    };
    return cases;
}

enum class Op { Copy, Move, Delete, Rename, Open };

inline const char* OpName(Op op) {
    switch (op) {
        case Op::Copy: return "copy";
        case Op::Move: return "move";
        case Op::Delete: return "delete";
        case Op::Rename: return "rename";
        default: return "open";
    }
}

// The name a rename gives the selected item.
inline constexpr const char* kRenamed = "renamed";

// The operations a case goes through: rename and open (a double click on the icon column)
// only with one item selected.
inline std::vector<Op> OpsFor(const Case& c) {
    std::vector<Op> ops = {Op::Copy, Op::Move, Op::Delete};
    if (c.select.size() == 1) {
        ops.push_back(Op::Rename);
        ops.push_back(Op::Open);
    }
    return ops;
}

// Whether the operation refuses in this case (opening: see OpenRefused).
inline bool Refused(const Case& c, Op op) {
    return c.unreachable || (c.transferRefused && (op == Op::Copy || op == Op::Move));
}

// Whether opening the selected item refuses: a name its path cannot reach, on a folder (which
// would be entered) or on a file where the edition announces files (elsewhere a file row opens
// nothing, whatever its name).
inline bool OpenRefused(const Case& c, const Folders& f, bool filesAnnounced) {
    return c.unreachable && (filesAnnounced || fs::is_directory(f.src / c.select.front()));
}

// The texts of the dialogs the operation shows, in order (as TextMatches reads them), each
// answered with OK; an empty entry matches any text (the delete confirmation, whose wording is tested elsewhere).
inline std::vector<std::string> DialogsFor(const Case& c, Op op, const Folders& f, bool filesAnnounced) {
    switch (op) {
        case Op::Copy:
        case Op::Move:
            if (c.transferText) return {c.transferText};
            return {};
        case Op::Delete:
            if (Refused(c, op)) return {"", "Could not delete selected files."};
            return {""};
        case Op::Rename:
            if (Refused(c, op)) return {"Could not rename this item."};
            return {};
        default:
            if (OpenRefused(c, f, filesAnnounced))
                return {"Cannot open \"" + c.select.front() + "\" because its name contains a backslash."};
            return {};
    }
}

// What opening the selected item leads to, given the source pane's path (ending with a
// backslash): the folder the pane enters ("" when it stays), and the file it announces
// where the edition announces files ("" when none).
struct Opened {
    std::string entered;
    std::string announced;
};

inline Opened OpenedFor(const Case& c, const Folders& f, const std::string& srcPath, bool filesAnnounced) {
    if (OpenRefused(c, f, filesAnnounced)) return {};
    const std::string& name = c.select.front();
    if (fs::is_directory(f.src / name)) return {srcPath + name + "\\", ""};
    return {"", filesAnnounced ? srcPath + name : ""};
}

// Whether a dialog's text is the one wanted: a "*" in the wanted text stands for any run
// (which of two twins an edition names first is its list's order).
inline bool TextMatches(const std::string& seen, const std::string& wanted) {
    const size_t star = wanted.find('*');
    if (star == std::string::npos) return seen == wanted;
    const std::string head = wanted.substr(0, star), tail = wanted.substr(star + 1);
    return seen.size() >= head.size() + tail.size() && seen.compare(0, head.size(), head) == 0 &&
           seen.compare(seen.size() - tail.size(), tail.size(), tail) == 0;
}

// What the source and receiving folders hold after the operation.
struct Expected {
    Tree src;
    Tree dst;
};

inline Expected ExpectedAfter(const Case& c, Op op, const Tree& src, const Tree& dst) {
    if (Refused(c, op)) return {src, dst};
    switch (op) {
        case Op::Copy: return {src, Overlaid(dst, Only(src, c.select))};
        case Op::Move: return {Without(src, c.select), Overlaid(dst, Only(src, c.select))};
        case Op::Delete: return {Without(src, c.select), dst};
        case Op::Open: return {src, dst};
        default: return {Overlaid(Without(src, c.select), Only(src, c.select, kRenamed)), dst};
    }
}

// Makes the case's folders afresh: src and outside filled by the case, dst made empty first.
inline void MakeFolders(const Case& c, const Folders& f) {
    for (const fs::path& p : {f.src, f.dst, f.outside}) fs::remove_all(p);
    fs::create_directories(f.src);
    fs::create_directories(f.dst);
    fs::create_directories(f.outside);
    c.make(f);
}

}  // namespace th::test::hostile
