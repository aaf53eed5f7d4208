# Runs the by-name check (the build's step, ByNameCheck.cmake in -P mode) on small trees: a
# file of the program that keeps to the held drives, whose comments, strings and other calls
# only look like by-name ones, passes; a tree with one file for each call the check refuses
# fails, naming each file and line and nothing of the passing file; a refused call named in
# the allow-list passes, and an allow-list entry that allows nothing, or one without its reason,
# fails. Every case runs; the failures are reported together.
# Run with -DTH_SOURCE_DIR=... -DWORK_DIR=... -P.
cmake_minimum_required(VERSION 3.25)

function(fail text)
  set_property(GLOBAL APPEND PROPERTY failures "${text}")
endfunction()

# Runs the build's step on the tree at root: code and output (stdout and stderr) out.
function(run_check root code_out text_out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTH_SOURCE_DIR=${root} -P ${TH_SOURCE_DIR}/cmake/ByNameCheck.cmake
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # The message is wrapped at its spaces: compared with its whitespace squeezed.
  string(REGEX REPLACE "[ \t\n]+" " " text "${out}${err}")
  set(${code_out} ${code} PARENT_SCOPE)
  set(${text_out} "${text}" PARENT_SCOPE)
endfunction()

# A file that acts only through what it holds, and reads by name: every form that must pass.
set(clean_text [=[
// Comments and strings may name every by-name call: XMoveFile(a, b); unlink(p);
/* A comment over lines:
   std::filesystem::remove_all(p);
   rmdir(p); */
#include <filesystem>
#include <fstream>
#  include <cstdio>
#include "juce/base/XFileOps.h"
namespace fs = std::filesystem;
void Clean(platform::DriveAccess& access, std::vector<int>& v, std::list<int>& l, const fs::path& p) {
    LogPrintf("XDeleteDirectoryRecursive: %s could not be deleted; rename(a, b)", p.c_str());
    const char* raw = R"x(unlink(p) " // XMoveFile(a, b)
        rmdir(q) )" still in the string )x";
    const char quote = '"', slash = '/';
    const int million = 1'000'000;
    const char* url = "http://example/unlink(p)"; /* rename(a, b) */ int after = 0;
    v.erase(std::remove(v.begin(), v.end(), 3), v.end());
    l.remove(3);
    access.Rename(p, p / "x", RENAME_NOREPLACE);
    access->RemoveFile(p);
    std::FILE* in = std::fopen(p.c_str(), "rb");
    int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    int made = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    renameat(from, a, to, b);
    unlinkat(folder, name, 0);
    mkdirat(folder, name, 0755);
    execveat(program, "", argv, envp, AT_EMPTY_PATH);
    fexecve(program, argv, envp);
    platform::LaunchDetachedAt(program, -1, host, {}, nullptr);
    XMoveFileAt(a, b);
    platform::CreateShellLink(target, link, folder, text, icon, &access);
    file.Open(kXFileRead);
    std::ifstream text(p);
    const bool there = fs::exists(p) && fs::is_directory(fs::symlink_status(p));
    auto now = std::chrono::system_clock::now();
    int removed = 0, unlinked = 0;
    p.remove_filename();
    fs::copy_options options = fs::copy_options::overwrite_existing;
}
]=])

# Each refused call: "<file>|<line>|<the call as the check names it>", and the file's text.
set(cases "")
set(texts "")
function(refused file line name text)
  set_property(GLOBAL APPEND PROPERTY cases "${file}|${line}|${name}")
  set_property(GLOBAL PROPERTY "text:${file}" "${text}")
endfunction()
set(head "#include <cstdio>\nvoid Act(const char* p, const char* q) {\n")
# std::filesystem's mutators, by each name it goes by.
refused(FsRemove.cpp 3 std::filesystem::remove "${head}    std::filesystem::remove(p);\n}\n")
refused(FsGlobal.cpp 3 std::filesystem::remove "${head}    ::std::filesystem::remove(p);\n}\n")
refused(FsRemoveAll.cpp 4 std::filesystem::remove_all
        "namespace fs = std::filesystem;\n${head}    fs::remove_all(p, ec);\n}\n")
refused(FsAlias.cpp 4 std::filesystem::rename
        "namespace stdfs = ::std::filesystem;\n${head}    stdfs::rename(p, q);\n}\n")
refused(FsUsing.cpp 4 std::filesystem::create_directories
        "using namespace std::filesystem;\n${head}    create_directories(p);\n}\n")
foreach(name create_directory copy copy_file create_symlink create_hard_link resize_file permissions)
  refused(Fs_${name}.cpp 3 std::filesystem::${name} "${head}    std::filesystem::${name}(p, q);\n}\n")
endforeach()
# The C library's and the system's by-name calls.
refused(Rename.cpp 3 rename "${head}    ::rename(p, q);\n}\n")
refused(StdRename.cpp 3 rename "${head}    std::rename(p, q);\n}\n")
refused(RenameAt.cpp 3 renameat "${head}    renameat(AT_FDCWD, p, AT_FDCWD, q);\n}\n")
refused(RenameAt2.cpp 3 renameat2 "${head}    renameat2(held, p, AT_FDCWD, q, RENAME_NOREPLACE);\n}\n")
refused(Unlink.cpp 3 unlink "${head}    unlink(p);\n}\n")
refused(UnlinkAt.cpp 3 unlinkat "${head}    unlinkat(AT_FDCWD, p, AT_REMOVEDIR);\n}\n")
refused(Rmdir.cpp 3 rmdir "${head}    if (::rmdir(p) != 0) return;\n}\n")
refused(Mkdir.cpp 3 mkdir "${head}    mkdir(p, 0755);\n}\n")
refused(MkdirAt.cpp 3 mkdirat "${head}    mkdirat(AT_FDCWD, p, 0755);\n}\n")
refused(Remove.cpp 3 remove "${head}    std::remove(p);\n}\n")
refused(RemoveBare.cpp 3 remove "${head}    remove(std::string(p).c_str());\n}\n")
foreach(name truncate chmod chown symlink link mkfifo utimes)
  refused(Sys_${name}.cpp 3 ${name} "${head}    ${name}(p, 0);\n}\n")
endforeach()
# Opening a file for writing.
refused(FopenW.cpp 3 fopen "${head}    std::FILE* f = std::fopen(p, \"w\");\n}\n")
refused(FopenAppend.cpp 3 fopen "${head}    std::FILE* f = fopen(p, \"a+\");\n}\n")
refused(FopenMode.cpp 3 fopen "${head}    std::FILE* f = fopen(p, mode);\n}\n")
refused(Freopen.cpp 3 freopen "${head}    freopen(p, \"w\", stdout);\n}\n")
refused(Ofstream.cpp 3 ofstream "${head}    std::ofstream out(p);\n}\n")
refused(Fstream.cpp 3 fstream "${head}    std::fstream both(p, std::ios::in | std::ios::out);\n}\n")
refused(OpenWrite.cpp 3 open "${head}    int fd = open(p, O_WRONLY | O_CREAT | O_TRUNC, 0644);\n}\n")
refused(OpenRdwr.cpp 3 open "${head}    int fd = ::open(p, O_RDWR);\n}\n")
refused(OpenFlags.cpp 3 open "${head}    int fd = open(p, flags);\n}\n")
refused(OpenAtCwd.cpp 3 openat "${head}    int fd = openat(AT_FDCWD, p, O_APPEND | O_WRONLY);\n}\n")
refused(Creat.cpp 3 creat "${head}    int fd = creat(p, 0644);\n}\n")
refused(ZipOpen.cpp 3 zipOpen64 "${head}    zipFile zip = zipOpen64(p, APPEND_STATUS_CREATE);\n}\n")
refused(XFileWrite.cpp 3 Open "${head}    file.Open(kXFileRewrite);\n}\n")
refused(XFileCreate.cpp 3 Open "${head}    log->Open(kXFileWrite | kXFileCreate, true);\n}\n")
refused(JuceWriter.cpp 3 replaceWithText "${head}    juce::File(p).replaceWithText(text);\n}\n")
refused(JuceDelete.cpp 3 deleteRecursively "${head}    folder.deleteRecursively();\n}\n")
refused(JuceStream.cpp 3 FileOutputStream "${head}    juce::FileOutputStream out(juce::File(p));\n}\n")
# Starting a program by its path.
foreach(name execv execvp execve execl)
  refused(Start_${name}.cpp 3 ${name} "${head}    ${name}(p, argv);\n}\n")
endforeach()
refused(ExecveAtPath.cpp 3 execveat "${head}    execveat(AT_FDCWD, p, argv, envp, 0);\n}\n")
refused(Spawn.cpp 3 posix_spawn "${head}    posix_spawn(&pid, p, nullptr, nullptr, argv, envp);\n}\n")
refused(Spawnp.cpp 3 posix_spawnp "${head}    posix_spawnp(&pid, p, nullptr, nullptr, argv, envp);\n}\n")
refused(System.cpp 3 system "${head}    std::system(p);\n}\n")
refused(Popen.cpp 3 popen "${head}    popen(p, \"r\");\n}\n")
refused(ChildProcess.cpp 3 ChildProcess "${head}    juce::ChildProcess child;\n}\n")
refused(StartAsProcess.cpp 3 startAsProcess "${head}    juce::File(p).startAsProcess();\n}\n")
# The framework's helpers that act by name.
foreach(name XDeleteDirectoryRecursive XMoveFile ExchangePaths XCreateDirectory XEnsureDirectory XRenameDirectory
             XCopyFileWithProgress XCreateDirectoryTree XDeleteFile XCopyOrMoveFile XReplaceFile XShellCopy
             XShellCopyItem XShellDelete XShellDeleteItem ReplaceFileContents OpenLog LaunchDetached LaunchProgram
             RunAndWait)
  refused(Helper_${name}.cpp 3 ${name} "${head}    if (platform::${name}(p, q) != kXOk) return;\n}\n")
endforeach()
refused(SaveToFile.cpp 3 SaveToFile "${head}    text.SaveToFile(p);\n}\n")
refused(ShellLinkNoAccess.cpp 3 CreateShellLink "${head}    platform::CreateShellLink(p, q, \"\", \"\", \"\");\n}\n")
refused(ShellLinkNull.cpp 3 CreateShellLink "${head}    platform::CreateShellLink(p, q, w, d, i, nullptr);\n}\n")
# Where the check must look past what comes before the call on its line, or over lines.
refused(AfterString.cpp 3 unlink "${head}    LogPrintf(\"a // b\"); unlink(p);\n}\n")
refused(AfterComment.cpp 3 rmdir "${head}    /* a */ rmdir(p);\n}\n")
refused(AfterBlock.cpp 4 XMoveFile "${head}    /* a comment\n    over lines */ XMoveFile(p, q, true);\n}\n")
refused(OverLines.cpp 3 fopen "${head}    std::FILE* f = std::fopen(\n        p,\n        \"wb\");\n}\n")
refused(Header.h 2 LaunchDetached "#pragma once\ninline void Start(const char* p) { platform::LaunchDetached(p, {}, \"\", nullptr); }\n")
refused(Upper.CPP 3 unlink "${head}    unlink(p);\n}\n")
refused(Subfolder/Deep.cpp 3 unlink "${head}    unlink(p);\n}\n")
get_property(cases GLOBAL PROPERTY cases)

# Writes the tree at root: the clean file, with the refused ones when given.
function(write_tree root)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/apps/ferrule/engine/Clean.cpp "${clean_text}")
  file(WRITE ${root}/apps/ferrule/app/Quiet.h "#pragma once\n// unlink(p)\n")
  foreach(entry IN LISTS ARGN)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 file)
    get_property(text GLOBAL PROPERTY "text:${file}")
    file(WRITE ${root}/apps/ferrule/engine/${file} "${text}")
  endforeach()
endfunction()

# The clean file passes.
set(clean ${WORK_DIR}/clean)
write_tree(${clean})
run_check(${clean} code text)
if(NOT code EQUAL 0)
  fail("a tree that acts only through what it holds should pass:\n${text}")
endif()

# Every refused call fails the check, named by its file and line; the clean file is not named.
set(bad ${WORK_DIR}/bad)
write_tree(${bad} ${cases})
# Outside apps/ferrule nothing is read.
file(WRITE ${bad}/framework/platform/Files.cpp "void F(const char* p) { unlink(p); }\n")
run_check(${bad} code text)
if(code EQUAL 0)
  fail("a tree with by-name calls passes")
endif()
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 name)
  string(FIND "${text}" " apps/ferrule/engine/${file}:${line}: ${name} " at)
  if(at EQUAL -1)
    fail("${file}: the by-name call ${name} at line ${line} is not named")
  endif()
endforeach()
foreach(passing apps/ferrule/engine/Clean.cpp apps/ferrule/app/Quiet.h framework/)
  string(FIND "${text}" "${passing}" at)
  if(NOT at EQUAL -1)
    string(REGEX MATCH "${passing}[^ ]*: [^ ]*" shown "${text}")
    fail("${passing} is named, though it acts by name nowhere the check reads: ${shown}")
  endif()
endforeach()

# The allow-list: a refused call named with its reason passes; an entry that allows nothing,
# or one without its reason, fails.
set(allowed ${WORK_DIR}/allowed)
write_tree(${allowed} "Helper_OpenLog.cpp|3|OpenLog" "FsRemove.cpp|3|std::filesystem::remove")
file(WRITE ${allowed}/cmake/ByNameAllowed.txt
     "# The calls that are right by name.\n"
     "apps/ferrule/engine/Helper_OpenLog.cpp: OpenLog: the installer's own log, in its own folder\n\n"
     "apps/ferrule/engine/FsRemove.cpp: std::filesystem::remove: a file this program made in a folder it holds\n")
run_check(${allowed} code text)
if(NOT code EQUAL 0)
  fail("allow-listed calls should pass:\n${text}")
endif()
file(APPEND ${allowed}/cmake/ByNameAllowed.txt "apps/ferrule/engine/Clean.cpp: unlink: nothing there\n")
run_check(${allowed} code text)
string(FIND "${text}" "the entry \"apps/ferrule/engine/Clean.cpp: unlink\" allows no call" at)
if(code EQUAL 0 OR at EQUAL -1)
  fail("an allow-list entry that allows nothing should fail, naming it:\n${text}")
endif()
file(WRITE ${allowed}/cmake/ByNameAllowed.txt
     "apps/ferrule/engine/Helper_OpenLog.cpp: OpenLog: the installer's own log\n"
     "apps/ferrule/engine/FsRemove.cpp: std::filesystem::remove\n")
run_check(${allowed} code text)
string(FIND "${text}" "a line that is not <file>: <call>: <why by name is right there>" at)
if(code EQUAL 0 OR at EQUAL -1)
  fail("an allow-list entry without its reason should fail:\n${text}")
endif()
# An entry allows its call in its own file only.
write_tree(${allowed} "Helper_OpenLog.cpp|3|OpenLog" "Unlink.cpp|3|unlink")
file(WRITE ${allowed}/cmake/ByNameAllowed.txt "apps/ferrule/engine/Helper_OpenLog.cpp: OpenLog: the installer's own log\n"
                                              "apps/ferrule/engine/Helper_OpenLog.cpp: unlink: a file it made\n")
run_check(${allowed} code text)
string(FIND "${text}" " apps/ferrule/engine/Unlink.cpp:3: unlink " at)
if(code EQUAL 0 OR at EQUAL -1)
  fail("an allow-list entry should allow its call in its own file only:\n${text}")
endif()

get_property(failures GLOBAL PROPERTY failures)
if(failures)
  list(LENGTH failures count)
  list(JOIN failures "\n\n" failures)
  message(FATAL_ERROR "${count} failure(s) of the by-name check:\n\n${failures}")
endif()
list(LENGTH cases count)
message(STATUS "The by-name check refuses each of ${count} by-name calls and passes the rest")
