# The by-name check on what the compiler made: Ferrule acts on the disk only through the drive
# folders its run holds (platform::DriveAccess), never by a path's name, which another process
# can swap under it between a check and the act, or point at a FIFO that blocks an open. Run as
#   cmake -DTH_SOURCE_DIR=<source root> -DTH_BINARY_DIR=<build tree> -DTH_OBJECTS=<list file>
#         [-DTH_NM=<nm>] [-DTH_ALLOWED=<allow-list>] [-DTH_STAMP=<file>] -P ByNameObjects.cmake
# it reads the symbols each object of the list file (one path a line) takes from outside (nm -u,
# demangled) and fails, naming the object, its source and the symbol, on each one of
# TH_BY_NAME_SYMBOLS that cmake/ByNameAllowed.txt does not allow for that object. Whatever
# the source spells (a macro, an alias, a using-declaration, argument-dependent lookup, flags
# in a variable), the call the object makes is the symbol it needs. On success it writes
# TH_STAMP.
#
# An object is named by the source it is compiled from, below the source root (the build
# tree's <folder>/CMakeFiles/<target>.dir/<path>.o is the object of <folder>/<path>); one
# outside that layout by its path below the build tree. The allow-list has a line for each
# symbol an object may take:
#   <source below the source root>: <symbol as the check names it>: <why by name is right there>
# and an entry for a checked object that allows nothing fails too, so that the list stays true.
#
# What a symbol cannot tell: the flags of an open (any open by name counts, a read too: it can
# block on a FIFO), the folder a *at call starts from (AT_FDCWD or a descriptor), what a
# syscall does, whether CreateShellLink is given the drives. So each of those counts wherever it
# appears and is allowed only where the allow-list names it: Ferrule's own objects reach the
# disk through platform::DriveAccess and platform::FolderTree, which hold the *at calls. Not
# seen: a call the compiler never emits as a symbol (through a pointer read at run time, a
# virtual call, a function defined inline whose body calls nothing listed).


if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# The by-name symbols: "<name as the check reports it>|<regex over the demangled symbol>". A
# name with \\1 takes the regex's first group.
set(_th_bn_c "^(open|open64|__open_2|__open64_2|creat|creat64|fopen|fopen64|freopen|freopen64|truncate|truncate64|")
string(APPEND _th_bn_c "unlink|rename|remove|mkdir|rmdir|chmod|chown|lchown|symlink|link|utime|utimes|lutimes|")
string(APPEND _th_bn_c "mkfifo|mknod|__xmknod|mkstemp|mkstemp64|mkostemp|mkostemp64|mkstemps|mkostemps|mkdtemp|tmpnam|")
string(APPEND _th_bn_c "tempnam|execl|execlp|execle|execv|execvp|execvpe|execve|posix_spawn|posix_spawnp|system|popen|")
string(APPEND _th_bn_c "syscall)$")
# The *at calls: by name from AT_FDCWD, which no symbol shows.
set(_th_bn_at "^(openat|openat64|__openat_2|__openat64_2|unlinkat|renameat|renameat2|mkdirat|fchmodat|fchownat|")
string(APPEND _th_bn_at "symlinkat|linkat|utimensat|futimesat|mkfifoat|mknodat|execveat|name_to_handle_at)$")
set(_th_bn_fs "^std::(experimental::)?filesystem::(v1::)?(__cxx11::)?")
set(_th_bn_fs_names "remove|remove_all|rename|copy|copy_file|copy_symlink|create_directory|create_directories|")
string(APPEND _th_bn_fs_names "create_directory_symlink|create_hard_link|create_symlink|resize_file|permissions")
set(_th_bn_juce_file "create|createDirectory|deleteFile|deleteRecursively|moveFileTo|copyFileTo|copyDirectoryTo|")
string(APPEND _th_bn_juce_file "replaceFileIn|replaceWithText|replaceWithData|appendText|appendData|createOutputStream|")
string(APPEND _th_bn_juce_file "createInputStream|loadFileAsString|loadFileAsData|readLines|startAsProcess|moveToTrash|")
string(APPEND _th_bn_juce_file "setReadOnly|setExecutePermission|setLastModificationTime|setCreationTime|")
string(APPEND _th_bn_juce_file "setLastAccessTime|createSymbolicLink|setAsCurrentWorkingDirectory")
set(_th_bn_helpers "XCreateDirectory|XEnsureDirectory|XDeleteDirectoryRecursive|XRenameDirectory|")
string(APPEND _th_bn_helpers "XCopyFileWithProgress|XCreateDirectoryTree|XDeleteFile|XCopyOrMoveFile|XReplaceFile|XMoveFile|")
string(APPEND _th_bn_helpers "XShellCopy|XShellCopyItem|XShellDelete|XShellDeleteItem|ReplaceFileContents|ExchangePaths|")
string(APPEND _th_bn_helpers "FlushToDisk|ReadRegularFile|CreateShellLink|LaunchProgram|LaunchDetached|RunAndWait|OpenLog|")
string(APPEND _th_bn_helpers "SaveToFile|LoadFromFile")
set(TH_BY_NAME_SYMBOLS
    # The C library's and the system's calls that act on, open or start a name.
    "\\1|${_th_bn_c}"
    "\\1|${_th_bn_at}"
    # std::filesystem's mutators (last_write_time only when it sets the time).
    "std::filesystem::\\4|${_th_bn_fs}(${_th_bn_fs_names})\\("
    "std::filesystem::last_write_time|${_th_bn_fs}last_write_time\\(.*time_point"
    # The file streams opened by a name: filebuf's and the streams' open, and a stream made
    # with a name (neither the empty nor the moved-from one).
    "std::filebuf::open|^std::basic_filebuf<.*>::open\\("
    "std::\\1fstream::open|^std::basic_(i|o|)fstream<.*>::open\\("
    "std::\\1fstream|^std::basic_(i|o|)fstream<.*>::basic_[io]?fstream\\((char const\\*|wchar_t const\\*|std::(__cxx11::)?basic_string<|std::filesystem::)"
    # JUCE: a file's writers, readers and starters, the streams and archives opened by a file.
    "juce::File::\\1|^juce::File::(${_th_bn_juce_file})\\("
    "juce::FileOutputStream|^juce::FileOutputStream::FileOutputStream\\("
    "juce::FileInputStream|^juce::FileInputStream::FileInputStream\\("
    "juce::TemporaryFile|^juce::TemporaryFile::"
    "juce::ChildProcess::start|^juce::ChildProcess::start\\("
    "juce::ZipFile::\\1|^juce::ZipFile::(uncompressTo|uncompressEntry)\\("
    "juce::ZipFile|^juce::ZipFile::ZipFile\\(juce::File const&"
    "juce::Process::openDocument|^juce::Process::openDocument\\("
    "juce::PropertiesFile::\\1|^juce::PropertiesFile::(save|saveAsXml|saveAsBinary|reload)\\("
    "juce::XmlElement::writeTo|^juce::XmlElement::writeTo\\(juce::File const&"
    # minizip's opens of an archive by its name.
    "\\1|^(zipOpen|zipOpen64|zipOpen2|zipOpen2_64|zipOpen3|unzOpen|unzOpen64)$"
    # The framework's helpers that act on, read or start a path by its name.
    "\\2|(^|::)(${_th_bn_helpers})\\("
    "XFile::Open|(^|::)XFile::Open\\(")

# The name the check gives a symbol (one of TH_BY_NAME_SYMBOLS), or "" in out.
function(_th_by_name_symbol symbol out)
  set(${out} "" PARENT_SCOPE)
  foreach(entry IN LISTS TH_BY_NAME_SYMBOLS)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} name)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${entry}" ${bar} -1 pattern)
    if(symbol MATCHES "${pattern}")
      foreach(group 1 2 3 4)
        string(REPLACE "\\${group}" "${CMAKE_MATCH_${group}}" name "${name}")
      endforeach()
      set(${out} "${name}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# The source an object is compiled from, below the source root, or the object's path below the
# build tree when it is not in CMake's layout.
function(_th_by_name_object_source object out)
  file(RELATIVE_PATH rel "${TH_BINARY_DIR}" "${object}")
  if(rel MATCHES "^(.*/)?CMakeFiles/[^/]+\\.dir/(.+)\\.(o|obj)$")
    set(source "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  endif()
  if(source AND NOT source MATCHES "/__/")
    set(${out} "${source}" PARENT_SCOPE)
  else()
    set(${out} "${rel}" PARENT_SCOPE)
  endif()
endfunction()

function(th_check_by_name_objects)
  set(nm "${TH_NM}")
  if(NOT nm)
    find_program(nm NAMES nm REQUIRED)
  endif()
  set(allowed_file "${TH_SOURCE_DIR}/cmake/ByNameAllowed.txt")
  if(TH_ALLOWED)
    set(allowed_file "${TH_ALLOWED}")
  endif()
  file(STRINGS "${TH_OBJECTS}" objects)
  # (A precompiled header, which the list may hold too, is no object: it calls nothing.)
  list(FILTER objects INCLUDE REGEX "\\.(o|obj)$")
  list(REMOVE_DUPLICATES objects)

  set(faults "")
  set(allowed "")
  if(EXISTS "${allowed_file}")
    file(STRINGS "${allowed_file}" entries)
    set(number 0)
    foreach(entry IN LISTS entries)
      math(EXPR number "${number} + 1")
      if(entry MATCHES "^[ \t]*(#|$)")
        continue()
      endif()
      if(NOT entry MATCHES "^[ \t]*([^: \t]+)[ \t]*:[ \t]*([^ \t:]+(::[^ \t:]+)*)[ \t]*:[ \t]*([^ \t:].*)$")
        list(APPEND faults "${allowed_file}:${number}: not <source>: <symbol>: <why by name is right there>: ${entry}")
        continue()
      endif()
      list(APPEND allowed "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
      set(_line_${CMAKE_MATCH_1}|${CMAKE_MATCH_2} ${number})
    endforeach()
  endif()

  set(sources "")
  set(used "")
  set(present "")
  foreach(object IN LISTS objects)
    _th_by_name_object_source("${object}" source)
    list(APPEND sources "${source}")
    set(_source_${object} "${source}")
    if(EXISTS "${object}")
      list(APPEND present "${object}")
    else()
      list(APPEND faults "${source}: its object ${object} is missing: build it first")
    endif()
  endforeach()
  set(lines "")
  if(present)
    # Every symbol of every object, each line behind its object's path (-A).
    execute_process(COMMAND "${nm}" -A -C ${present} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
      list(APPEND faults "${nm} cannot read the objects: ${err}")
    endif()
    string(REPLACE ";" "\\;" out "${out}")
    # An object of LTO code alone shows nm none of the calls it makes.
    string(REGEX MATCHALL "[^\n]*: *[0-9a-fA-F]* [A-Za-z] __gnu_lto_slim(\n|$)" slim "${out}")
    foreach(line IN LISTS slim)
      string(REGEX REPLACE ":[^:]*$" "" object "${line}")
      list(APPEND faults "${_source_${object}}: ${object} holds LTO code alone, whose calls nm cannot read")
    endforeach()
    # The symbols taken from outside that may be by-name ones (a C name, or a name of one of the
    # groups of TH_BY_NAME_SYMBOLS), then each judged.
    string(REGEX MATCHALL "[^\n]*: +[Uwv] [^\n]+" lines "${out}")
    string(CONCAT coarse ": +[Uwv] ([A-Za-z_0-9]+$|std::(experimental::)?filesystem::|std::basic_(i|o|)f(stream|ilebuf)<"
           "|juce::|(.*::)?(${_th_bn_helpers}|XFile::Open)\\()")
    list(FILTER lines INCLUDE REGEX "${coarse}")
  endif()
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^(.*): +[Uwv] (.*)$")
      continue()
    endif()
    set(object "${CMAKE_MATCH_1}")
    set(symbol "${CMAKE_MATCH_2}")
    if(NOT DEFINED "_name_${symbol}")
      _th_by_name_symbol("${symbol}" "_name_${symbol}")
    endif()
    set(name "${_name_${symbol}}")
    if(name STREQUAL "")
      continue()
    endif()
    set(source "${_source_${object}}")
    if("${source}|${name}" IN_LIST allowed)
      list(APPEND used "${source}|${name}")
      continue()
    endif()
    file(RELATIVE_PATH shown_object "${TH_BINARY_DIR}" "${object}")
    list(APPEND faults "${source} (${shown_object}) takes ${symbol}\n      allow it with: ${source}: ${name}: <why>")
  endforeach()
  foreach(entry IN LISTS allowed)
    string(REGEX REPLACE "\\|.*" "" source "${entry}")
    if(source IN_LIST sources AND NOT entry IN_LIST used)
      string(REPLACE "|" ": " shown "${entry}")
      list(APPEND faults
           "${allowed_file}:${_line_${entry}}: \"${shown}\" allows nothing: that object takes no such symbol, take the line out")
    endif()
  endforeach()

  if(faults)
    list(REMOVE_DUPLICATES faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "By name: Ferrule's objects act on, open or start something on the disk by a path's name, "
                        "which another process can swap under them or turn into a FIFO. Act through the drive "
                        "folders the run holds (platform::DriveAccess), or, where by name is right, add "
                        "\"<source>: <symbol>: <why>\" to cmake/ByNameAllowed.txt:\n  ${faults}")
  endif()
  if(TH_STAMP)
    file(WRITE "${TH_STAMP}" "")
  endif()
endfunction()

# The check as a step of the build (call when configuring, after the targets): th_by_name reads
# the objects of TARGETS (those that exist) once they are compiled, and again whenever one of
# them, the allow-list or this file changes; a failure fails the build, and the step runs
# again at the next one. ALLOWED names the allow-list (by default cmake/ByNameAllowed.txt of
# the project); TEST adds a test of that name that runs the check on the built objects.
function(th_by_name_step)
  cmake_parse_arguments(ARG "" "ALLOWED;TEST" "TARGETS" ${ARGN})
  set(allowed "${PROJECT_SOURCE_DIR}/cmake/ByNameAllowed.txt")
  if(ARG_ALLOWED)
    set(allowed "${ARG_ALLOWED}")
  endif()
  set(objects "")
  foreach(target IN LISTS ARG_TARGETS)
    if(TARGET ${target})
      list(APPEND objects "$<TARGET_OBJECTS:${target}>")
    endif()
  endforeach()
  if(NOT objects)
    return()
  endif()
  set(list_file "${PROJECT_BINARY_DIR}/th-by-name-objects.txt")
  set(stamp "${PROJECT_BINARY_DIR}/th-by-name.stamp")
  file(GENERATE OUTPUT "${list_file}" CONTENT "$<JOIN:${objects},\n>\n")
  set(nm "${CMAKE_NM}")
  if(NOT nm)
    find_program(nm NAMES nm REQUIRED)
  endif()
  set(command
      "${CMAKE_COMMAND}" "-DTH_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DTH_BINARY_DIR=${PROJECT_BINARY_DIR}"
      "-DTH_OBJECTS=${list_file}" "-DTH_NM=${nm}" "-DTH_ALLOWED=${allowed}")
  set(script -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${command} "-DTH_STAMP=${stamp}" ${script}
    DEPENDS ${objects} "${list_file}" "${allowed}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Checking that Ferrule's objects act on the disk only through what the run holds"
    VERBATIM)
  add_custom_target(th_by_name ALL DEPENDS "${stamp}")
  if(ARG_TEST)
    add_test(NAME ${ARG_TEST} COMMAND ${command} ${script})
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  th_check_by_name_objects()
endif()
