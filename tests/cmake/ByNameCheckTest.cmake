# Builds small trees with the by-name check as a step of their build (cmake/ByNameObjects.cmake,
# as the project wires it): one object for each way a source may act on, open or start a path
# by its name - each spelling the compiler turns into the same call - and the check must fail
# the build naming every one of them, by its source and the symbol it takes; an object that
# acts only through what it holds passes, and the build passes once the others are allowed; an allow-list
# entry allows its symbol in its own object only, and one that allows nothing, or has no
# reason, fails naming its line. Every case runs; the failures are reported together. Run
# with -DTH_SOURCE_DIR=... -DWORK_DIR=... [-DCXX=<compiler>] -P.
cmake_minimum_required(VERSION 3.25)

function(fail text)
  set_property(GLOBAL APPEND PROPERTY failures "${text}")
endfunction()

# What every form's file starts with: the system's and the framework's headers, and the JUCE
# classes it calls (declared only: an object takes their symbols as it takes the real ones).
set(prelude [=[
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>
#include "core/XFileUtils.h"
#include "core/XLog.h"
#include "core/XTextFile.h"
#include "juce/base/XFileOps.h"
#include "platform/DriveAccess.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/ShellLinks.h"
namespace juce {
class String {
public:
    String(const char* text);
};
class Result {};
class File {
public:
    File(const String& path);
    bool exists() const;
    Result create() const;
    bool replaceWithText(const String& text, bool asUnicode = false) const;
    bool startAsProcess() const;
    bool deleteRecursively(bool followSymlinks = false) const;
    bool moveFileTo(const File& target) const;
    String loadFileAsString() const;
};
class ZipFile {
public:
    explicit ZipFile(const File& file);
    Result uncompressTo(const File& folder, bool overwrite = true);
};
class ChildProcess {
public:
    ChildProcess();
    bool start(const String& command, int streamFlags = 3);
};
class FileOutputStream {
public:
    explicit FileOutputStream(const File& file, size_t bufferSize = 16384);
};
class TemporaryFile {
public:
    explicit TemporaryFile(const File& target, int flags = 0);
    ~TemporaryFile();
};
}  // namespace juce
]=])

# The forms: each a file <name>.cpp whose body is the code, with the name the check must give
# the symbol (a regex when the library may call it one of two ways).
set(forms "")
function(form name symbol code)
  set_property(GLOBAL APPEND PROPERTY forms "${name}")
  set_property(GLOBAL PROPERTY "symbol:${name}" "${symbol}")
  set_property(GLOBAL PROPERTY "code:${name}" "${code}")
endfunction()
# std::filesystem's mutators, by every name they go by.
form(FsRemove "std::filesystem::remove" "std::filesystem::remove(p);")
form(FsGlobal "std::filesystem::remove" "::std::filesystem::remove(p);")
form(FsTwoLines "std::filesystem::remove_all" "std::filesystem::remove_all\n        (p);")
form(FsUsingDeclaration "std::filesystem::remove_all" "using std::filesystem::remove_all;\n    remove_all(p);")
form(FsUsingDirective "std::filesystem::create_directories"
     "using namespace std::filesystem;\n    create_directories(p);")
form(FsAlias "std::filesystem::rename" "namespace fs = std::filesystem;\n    fs::rename(p, q);")
form(FsStdAlias "std::filesystem::copy_file" "namespace a = std;\n    a::filesystem::copy_file(p, q);")
form(FsArgumentLookup "std::filesystem::remove_all" "remove_all(std::filesystem::path(p));")
form(FsPointer "std::filesystem::remove"
     "bool (*zap)(const std::filesystem::path&) = std::filesystem::remove;\n    zap(p);")
form(FsCopy "std::filesystem::copy" "std::filesystem::copy(p, q);")
form(FsCreateDirectory "std::filesystem::create_directory" "std::filesystem::create_directory(p);")
form(FsSymlink "std::filesystem::create_symlink" "std::filesystem::create_symlink(p, q);")
form(FsHardLink "std::filesystem::create_hard_link" "std::filesystem::create_hard_link(p, q);")
form(FsResize "std::filesystem::resize_file" "std::filesystem::resize_file(p, 0);")
form(FsPermissions "std::filesystem::permissions"
     "std::filesystem::permissions(p, std::filesystem::perms::owner_all);")
form(FsLastWriteTime "std::filesystem::last_write_time"
     "std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now());")
# The C library's and the system's calls, however they are spelt or reached.
form(RenameTwoLines "rename" "rename\n        (p, q);")
form(StdRename "rename" "::std::rename(p, q);")
form(StdRemove "remove" "std::remove(p);")
form(Unlink "unlink" "unlink(p);")
form(MacroRenames "unlink" "#define ZAP unlink\n    ZAP(p);")
form(MacroPastes "unlink" "#define CALL(x) x##link\n    CALL(un)(p);")
form(Rmdir "rmdir" "rmdir(p);")
form(Mkdir "mkdir" "mkdir(p, 0755);")
form(Chmod "chmod" "chmod(p, 0644);")
form(Truncate "truncate" "(void)truncate(p, 0);")
form(Symlink "symlink" "(void)symlink(p, q);")
form(Link "link" "link(p, q);")
form(Mkfifo "mkfifo" "mkfifo(p, 0600);")
form(Mknod "mknod" "mknod(p, S_IFIFO | 0600, 0);")
form(OpenOctalFlags "(__)?open(_2)?" "close(open(p, 01101, 0644));")
form(OpenFlagsInVariable "(__)?open(_2)?" "const int flags = O_WRONLY | O_CREAT;\n    close(open(p, flags, 0644));")
form(OpenForReading "(__)?open(_2)?" "close(open(p, O_RDONLY));")
form(Open64 "(__)?open64(_2)?" "close(open64(p, O_RDONLY));")
form(Creat "creat" "close(creat(p, 0644));")
form(FopenWe "fopen" "std::fclose(std::fopen(p, \"we\"));")
form(FopenModeInVariable "fopen" "const char* mode = \"w\";\n    std::fclose(std::fopen(p, mode));")
form(FopenForReading "fopen" "std::fclose(std::fopen(p, \"r\"));")
form(Freopen "freopen" "(void)std::freopen(p, \"a\", stderr);")
form(SyscallUnlink "syscall" "syscall(SYS_unlink, p);")
form(SyscallUnlinkat "syscall" "syscall(SYS_unlinkat, AT_FDCWD, p, 0);")
form(UnlinkatCwdInVariable "unlinkat" "const int here = AT_FDCWD;\n    unlinkat(here, p, 0);")
form(UnlinkatCwdInMacro "unlinkat" "#define HERE AT_FDCWD\n    unlinkat(HERE, p, 0);")
form(OpenatCwd "(__)?openat(_2)?" "close(openat(AT_FDCWD, p, O_RDONLY));")
form(RenameatCwd "renameat" "renameat(AT_FDCWD, p, AT_FDCWD, q);")
form(MkdiratCwd "mkdirat" "const int here = AT_FDCWD;\n    mkdirat(here, p, 0755);")
form(Mkstemp "mkstemp" "char name[] = \"/tmp/formXXXXXX\";\n    close(mkstemp(name));")
form(Mkdtemp "mkdtemp" "char name[] = \"/tmp/formXXXXXX\";\n    (void)mkdtemp(name);")
form(Execv "execv" "char* const argv[] = {nullptr};\n    execv(p, argv);")
form(ExecvpThroughPointer "execvp"
     "auto start = &execvp;\n    char* const argv[] = {nullptr};\n    start(p, argv);")
form(Execveat "execveat" "char* const argv[] = {nullptr};\n    execveat(AT_FDCWD, p, argv, argv, 0);")
form(PosixSpawn "posix_spawn"
     "pid_t pid;\n    char* const argv[] = {nullptr};\n    posix_spawn(&pid, p, nullptr, nullptr, argv, nullptr);")
form(System "system" "(void)std::system(p);")
form(Popen "popen" "pclose(popen(p, \"r\"));")
# The file streams opened by a name.
form(Ofstream "std::ofstream" "std::ofstream out(p);")
form(OfstreamOpen "std::(filebuf|ofstream)::open" "std::ofstream out;\n    out.open(p);")
form(OfstreamOfString "std::ofstream" "std::ofstream out{std::string(p)};")
form(OfstreamOfPath "std::(filebuf::open|ofstream)" "std::ofstream out{std::filesystem::path(p)};")
form(OfstreamByAlias "std::ofstream" "using Out = std::basic_ofstream<char>;\n    Out out(q);")
form(Wofstream "std::ofstream" "std::wofstream out(p);")
form(Fstream "std::fstream" "std::fstream file(p, std::ios::in | std::ios::out);")
form(FilebufOpen "std::filebuf::open" "std::filebuf buffer;\n    buffer.open(p, std::ios::out);")
form(Ifstream "std::ifstream" "std::ifstream in(p);")
# JUCE's writers, readers and starters.
form(JuceCreate "juce::File::create" "juce::File(p).create();")
form(JuceReplaceWithText "juce::File::replaceWithText" "juce::File(p).replaceWithText(q);")
form(JuceDeleteRecursively "juce::File::deleteRecursively" "juce::File(p).deleteRecursively();")
form(JuceMoveFileTo "juce::File::moveFileTo" "juce::File(p).moveFileTo(juce::File(q));")
form(JuceLoadFileAsString "juce::File::loadFileAsString" "juce::File(p).loadFileAsString();")
form(JuceStartAsProcess "juce::File::startAsProcess" "juce::File(p).startAsProcess();")
form(JuceUncompressTo "juce::ZipFile::uncompressTo"
     "juce::ZipFile zip{juce::File(p)};\n    zip.uncompressTo(juce::File(q));")
form(JuceChildProcess "juce::ChildProcess::start" "juce::ChildProcess child;\n    child.start(p);")
form(JuceFileOutputStream "juce::FileOutputStream" "juce::FileOutputStream out{juce::File(p)};")
form(JuceTemporaryFile "juce::TemporaryFile" "juce::TemporaryFile temporary{juce::File(p)};")
# The framework's helpers that act by name.
form(HelperMoveFile "XMoveFile" "XMoveFile(p, q, true);")
form(HelperDeleteTree "XDeleteDirectoryRecursive" "XDeleteDirectoryRecursive(p);")
form(HelperReplaceContents "ReplaceFileContents" "platform::ReplaceFileContents(p, \"x\", 1);")
form(HelperExchangePaths "ExchangePaths" "platform::ExchangePaths(p, q);")
form(HelperReadRegularFile "ReadRegularFile" "std::string bytes;\n    platform::ReadRegularFile(p, bytes, 64);")
form(HelperLaunchDetached "LaunchDetached" "platform::LaunchDetached(p, {}, \"\", nullptr);")
form(HelperRunAndWait "RunAndWait" "platform::RunAndWait(p, {}, \"\", nullptr);")
form(HelperOpenLog "OpenLog" "OpenLog(false, p, true);")
form(HelperSaveToFile "SaveToFile" "XTextFile text;\n    text.SaveToFile(p);")
form(HelperCreateShellLink "CreateShellLink" "platform::CreateShellLink(p, q, \"\", \"\", \"\", nullptr);")

# An object that acts only through what it holds, and names by-name calls only in comments,
# strings and calls of other names: it passes.
set(clean_text [=[
#include "Prelude.h"
#include <algorithm>
#include <list>
// unlink(p); std::filesystem::remove_all(p); XMoveFile(a, b); std::ofstream out(p);
void Clean(platform::DriveAccess& access, std::vector<int>& v, std::list<int>& l, const char* p, int fd) {
    LogPrintf("XDeleteDirectoryRecursive: %s could not be deleted; rename(a, b)", p);
    v.erase(std::remove(v.begin(), v.end(), 3), v.end());
    l.remove(3);
    access.Rename(p, std::filesystem::path(p) / "x");
    access.RemoveFile(p);
    const bool there = std::filesystem::exists(p) && std::filesystem::is_directory(p);
    std::ifstream unopened;
    std::filebuf unopenedBuffer;
    std::ofstream unopenedStream;
    std::ofstream moved(std::move(unopenedStream));
    char byte;
    if (read(fd, &byte, 1) == 1 && there) (void)std::filesystem::last_write_time(p);
    char* const argv[] = {nullptr};
    fexecve(fd, argv, argv);
    juce::File(p).exists();
    std::filesystem::path(p).remove_filename();
}
]=])

set(cxx "${CXX}")
if(NOT cxx)
  set(cxx c++)
endif()

# Writes the tree at root: the prelude, the files (name.cpp = text), an empty allow-list and a
# project that builds them as one object library with the check as a step of its build; then
# configures it.
function(write_tree root)
  set(files ${ARGN})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/apps/ferrule/engine/Prelude.h "${prelude}")
  foreach(file IN LISTS files)
    get_property(text GLOBAL PROPERTY "text:${file}")
    file(WRITE ${root}/apps/ferrule/engine/${file}.cpp "${text}")
  endforeach()
  file(WRITE ${root}/cmake/ByNameAllowed.txt "")
  file(WRITE ${root}/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.25)\nproject(ByNameForms LANGUAGES CXX)\n"
       "set(CMAKE_CXX_STANDARD 20)\n"
       "include(${TH_SOURCE_DIR}/cmake/ByNameObjects.cmake)\n"
       "file(GLOB sources apps/ferrule/engine/*.cpp)\n"
       "add_library(forms OBJECT \${sources})\n"
       "target_compile_options(forms PRIVATE -w)\n"
       "target_precompile_headers(forms PRIVATE apps/ferrule/engine/Prelude.h)\n"
       "target_include_directories(forms PRIVATE ${TH_SOURCE_DIR}/framework)\n"
       "th_by_name_step(TARGETS forms)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${root} -B ${root}/build -G Ninja -DCMAKE_CXX_COMPILER=${cxx}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    fail("the tree at ${root} should configure:\n${out}${err}")
  endif()
endfunction()

# Builds the tree at root with the allow-list's text: code and output (whitespace squeezed)
# out. (A change of the allow-list runs the check again, and nothing else.)
function(build_tree root allowed_text code_out text_out)
  file(WRITE ${root}/cmake/ByNameAllowed.txt "${allowed_text}")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${root}/build -j4 -- -k 0
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\n]+" " " text "${out}${err}")
  set(${code_out} ${code} PARENT_SCOPE)
  set(${text_out} "${text}" PARENT_SCOPE)
endfunction()

set_property(GLOBAL PROPERTY "text:Clean" "${clean_text}")
get_property(forms GLOBAL PROPERTY forms)
foreach(name IN LISTS forms)
  get_property(code GLOBAL PROPERTY "code:${name}")
  set_property(GLOBAL PROPERTY "text:${name}"
               "#include \"Prelude.h\"\nvoid ${name}(const char* p, const char* q) {\n    ${code}\n}\n")
endforeach()

# Every form in one tree, beside the clean object: the build fails, naming each form's object
# with its symbol, and nothing of the clean one.
write_tree(${WORK_DIR}/forms Clean ${forms})
build_tree(${WORK_DIR}/forms "" code text)
if(code EQUAL 0)
  fail("a build of objects that act by name should fail:\n${text}")
endif()
if(NOT text MATCHES "By name: Ferrule's objects act")
  fail("the by-name check did not run, or failed otherwise:\n${text}")
endif()
foreach(name IN LISTS forms)
  get_property(symbol GLOBAL PROPERTY "symbol:${name}")
  set(source apps/ferrule/engine/${name}.cpp)
  if(NOT text MATCHES " ${source} \\(CMakeFiles/forms\\.dir/${source}\\.o\\) takes [^\n]* allow it with: ${source}: ${symbol}: ")
    fail("${source} should fail the check as ${symbol}")
  endif()
endforeach()
if(text MATCHES "engine/Clean\\.cpp \\(")
  fail("the clean object should pass:\n${text}")
endif()

# An allow-list entry allows its symbol in its own object only; with every symbol allowed the
# build passes; an entry that allows nothing fails naming its line, and so does one without
# its reason.
set(allowed ${WORK_DIR}/allowed)
write_tree(${allowed} Clean Unlink Rmdir MacroRenames)
set(entries "# By name where it is right.\napps/ferrule/engine/Unlink.cpp: unlink: a file this object made itself\n\n")
build_tree(${allowed} "${entries}" code text)
if(code EQUAL 0 OR text MATCHES "engine/Unlink\\.cpp \\(" OR NOT text MATCHES "engine/MacroRenames\\.cpp \\(.* takes unlink"
   OR NOT text MATCHES "engine/Rmdir\\.cpp \\(")
  fail("an allow-list entry should allow its symbol in its own object only:\n${text}")
endif()
string(APPEND entries "apps/ferrule/engine/Rmdir.cpp: rmdir: a folder this object made itself\n"
       "apps/ferrule/engine/MacroRenames.cpp: unlink: a file this object made itself\n")
build_tree(${allowed} "${entries}" code text)
if(NOT code EQUAL 0)
  fail("allowed symbols beside an object that acts only through what it holds should pass:\n${text}")
endif()
build_tree(${allowed} "${entries}apps/ferrule/engine/Clean.cpp: rmdir: nothing there\n" code text)
if(code EQUAL 0 OR NOT text MATCHES "ByNameAllowed\\.txt:6: \"apps/ferrule/engine/Clean\\.cpp: rmdir\" allows nothing")
  fail("an allow-list entry that allows nothing should fail, naming its line:\n${text}")
endif()
build_tree(${allowed} "apps/ferrule/engine/Unlink.cpp: unlink\n" code text)
if(code EQUAL 0 OR NOT text MATCHES "ByNameAllowed\\.txt:1: not <source>: <symbol>: <why")
  fail("an allow-list entry without its reason should fail:\n${text}")
endif()

get_property(failures GLOBAL PROPERTY failures)
if(failures)
  list(LENGTH failures count)
  list(JOIN failures "\n\n" failures)
  message(FATAL_ERROR "${count} failure(s) of the by-name check:\n\n${failures}")
endif()
list(LENGTH forms count)
message(STATUS "The by-name check refuses each of ${count} forms and passes the rest")
