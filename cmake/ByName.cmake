# The by-name check: Ferrule acts on the disk only through the drive folders its run holds
# (platform::DriveAccess), never by a path's name, which another process can swap under it
# between a check and the act. th_check_by_name() reads every source and header of
# apps/ferrule (comments and string literals taken out first) and fails naming the file and
# line of each call that changes or starts something on the disk by name:
#
# - the std::filesystem mutators (remove, remove_all, rename, copy, copy_file, create_directory,
#   create_directories, the link makers, resize_file, permissions, ...), through std::filesystem::,
#   filesystem::, fs:: or any namespace alias of the file, and bare after a using-directive;
# - the C library's and the system's by-name calls: rename, remove (one argument: the algorithm
#   std::remove takes three), unlink, rmdir, mkdir, truncate, chmod, chown, symlink, link,
#   utime(s), mkfifo, mknod, and their *at forms when they start from AT_FDCWD;
# - opening a file for writing: fopen and freopen with a mode holding w, a or + (or a mode that
#   is no literal), open and creat with O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND or
#   O_TMPFILE (openat from AT_FDCWD), minizip's zipOpen (it writes an archive), the write streams (std::ofstream, std::fstream,
#   juce::FileOutputStream, juce::TemporaryFile), an XFile opened with a write flag, and
#   juce::File's writers (replaceWithText, deleteFile, moveFileTo, ...);
# - starting a program by its path: exec*, posix_spawn, system, popen, juce::ChildProcess,
#   juce::File::startAsProcess (execveat counts unless it starts a descriptor, AT_EMPTY_PATH;
#   fexecve always does);
# - the framework's helpers that act by name (TH_BY_NAME_HELPERS), CreateShellLink when it is
#   given no drive access.
#
# A member call of another name (list.remove(x), access.Rename(...)) is not one of these. A
# call that is right by name (the installer's own log, a path the program made itself in a
# folder it holds) is named in the allow-list, cmake/ByNameAllowed.txt, one line each:
#   <file below the source root>: <call as the check names it>: <why by name is right there>
# An entry that names no call of its file fails the check too, so that the list stays short.
# Limits: a call through a function pointer or a macro that builds the name is not seen.

# The endings of the files read (in any case).
set(TH_BY_NAME_ENDINGS h hh hpp hxx cpp cc cxx c++ c inl ipp tcc)

# The std::filesystem functions that change the disk.
set(TH_BY_NAME_FS
    remove remove_all rename copy copy_file copy_symlink create_directory create_directories
    create_directory_symlink create_hard_link create_symlink resize_file permissions)
# The C library's and the system's calls that act on a name (their *at forms count only from
# AT_FDCWD; remove only with one argument).
set(TH_BY_NAME_SYSTEM
    rename remove unlink rmdir mkdir truncate chmod chown lchown symlink link utime utimes mkfifo mknod
    renameat renameat2 unlinkat mkdirat fchmodat fchownat symlinkat linkat utimensat mkfifoat mknodat)
# Opening a file (counts when it opens for writing).
set(TH_BY_NAME_OPEN fopen freopen open open64 openat openat64 creat zipOpen zipOpen64 zipOpen2 zipOpen2_64 zipOpen3)
# Starting a program.
set(TH_BY_NAME_START execl execlp execle execv execvp execvpe execve execveat posix_spawn posix_spawnp system popen)
# The framework's helpers that act on a path by its name.
set(TH_BY_NAME_HELPERS
    XDeleteDirectoryRecursive XMoveFile ExchangePaths XCreateDirectory XEnsureDirectory XRenameDirectory
    XCopyFileWithProgress XCreateDirectoryTree XDeleteFile XCopyOrMoveFile XReplaceFile XShellCopy XShellCopyItem
    XShellDelete XShellDeleteItem ReplaceFileContents OpenLog SaveToFile CreateShellLink LaunchDetached LaunchProgram
    RunAndWait)
# The types that write or start by name as soon as they are made.
set(TH_BY_NAME_TYPES ofstream wofstream basic_ofstream fstream wfstream basic_fstream FileOutputStream TemporaryFile
    ChildProcess)
# juce::File's members that write, delete, move or start.
set(TH_BY_NAME_JUCE
    deleteFile deleteRecursively moveFileTo copyFileTo copyDirectoryTo replaceFileIn createDirectory replaceWithText
    replaceWithData appendText appendData createOutputStream startAsProcess moveToTrash setReadOnly
    setExecutePermission setLastModificationTime setCreationTime setLastAccessTime createSymbolicLink)
# XFile's open flags that write.
set(TH_BY_NAME_XFILE_WRITE kXFileWrite kXFileCreate kXFileReadWrite kXFileTruncate kXFileRewrite)

# The text of a file with its comments and string literals taken out, as a list of its lines
# (each behind a "@", so that no line is an empty element), in out. The list's own characters
# are stood in for ( ; [ ] \ become the characters 1 to 4) so that a line is one element. A
# string literal becomes "" except a short one of mode letters ("rb", "w+"), which fopen's
# mode needs; a character literal becomes ' '; an #include line becomes empty.
function(_th_by_name_lines file out)
  file(READ "${file}" text)
  string(ASCII 1 sc)
  string(ASCII 2 lb)
  string(ASCII 3 rb)
  string(ASCII 4 bs)
  string(REPLACE ";" "${sc}" text "${text}")
  string(REPLACE "[" "${lb}" text "${text}")
  string(REPLACE "]" "${rb}" text "${text}")
  string(REPLACE "\\" "${bs}" text "${text}")
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n" ";@" lines "@${text}")
  set(stripped "")
  set(in_block OFF)
  set(raw_end "")
  set(continued OFF)  # a string literal running on past a line's end (a backslash newline)
  foreach(line IN LISTS lines)
    string(SUBSTRING "${line}" 1 -1 rest)
    set(code "")
    if(continued)
      # The rest of a string continued from the line before, up to its end.
      string(REGEX MATCH "^(${bs}.|[^\"${bs}])*\"" tail "${rest}")
      if(tail STREQUAL "")
        set(rest "")
      else()
        string(LENGTH "${tail}" n)
        string(SUBSTRING "${rest}" ${n} -1 rest)
        set(code "\"\"")
        set(continued OFF)
      endif()
    endif()
    while(NOT rest STREQUAL "")
      if(in_block)
        string(FIND "${rest}" "*/" at)
        if(at EQUAL -1)
          set(rest "")
          break()
        endif()
        math(EXPR at "${at} + 2")
        string(SUBSTRING "${rest}" ${at} -1 rest)
        set(in_block OFF)
        string(APPEND code " ")
        continue()
      endif()
      if(NOT raw_end STREQUAL "")
        string(FIND "${rest}" "${raw_end}" at)
        if(at EQUAL -1)
          set(rest "")
          break()
        endif()
        string(LENGTH "${raw_end}" n)
        math(EXPR at "${at} + ${n}")
        string(SUBSTRING "${rest}" ${at} -1 rest)
        set(raw_end "")
        string(APPEND code "\"\"")
        continue()
      endif()
      string(REGEX MATCH "^[^\"'/]+" head "${rest}")
      string(LENGTH "${head}" n)
      string(SUBSTRING "${rest}" ${n} -1 rest)
      string(APPEND code "${head}")
      if(rest STREQUAL "")
        break()
      endif()
      string(SUBSTRING "${rest}" 0 2 two)
      if(two STREQUAL "//")
        set(rest "")
      elseif(two STREQUAL "/*")
        set(in_block ON)
        string(SUBSTRING "${rest}" 2 -1 rest)
        string(APPEND code " ")
      elseif(two MATCHES "^/")
        string(SUBSTRING "${rest}" 1 -1 rest)
        string(APPEND code "/")
      elseif(two MATCHES "^\"")
        if(code MATCHES "(^|[^A-Za-z0-9_])(u8|u|U|L)?R$")
          # A raw string: R"delim( ... )delim", which may run over lines.
          string(REGEX MATCH "^\"([^ ()${bs}\t\"]*)\\(" open "${rest}")
          if(open STREQUAL "")
            string(SUBSTRING "${rest}" 1 -1 rest)
            continue()
          endif()
          set(raw_end ")${CMAKE_MATCH_1}\"")
          string(LENGTH "${open}" n)
          string(SUBSTRING "${rest}" ${n} -1 rest)
          continue()
        endif()
        string(REGEX MATCH "^\"(${bs}.|[^\"${bs}])*\"" literal "${rest}")
        if(literal STREQUAL "")
          # Runs on past the line's end (or is never closed): the rest of the line is in it.
          if(rest MATCHES "${bs}$")
            set(continued ON)
          endif()
          set(rest "")
          break()
        endif()
        string(LENGTH "${literal}" n)
        string(SUBSTRING "${rest}" ${n} -1 rest)
        if(literal MATCHES "^\"[rwabxt+]+\"$")
          string(APPEND code "${literal}")
        else()
          string(APPEND code "\"\"")
        endif()
      else()
        # A quote: a character literal, or a digit separator (1'000) after a number.
        if(code MATCHES "[A-Za-z0-9_]$" AND NOT code MATCHES "(^|[^A-Za-z0-9_])(u8|u|U|L)$")
          string(SUBSTRING "${rest}" 1 -1 rest)
          continue()
        endif()
        string(REGEX MATCH "^'(${bs}.|[^'${bs}])*'" literal "${rest}")
        if(literal STREQUAL "")
          string(SUBSTRING "${rest}" 1 -1 rest)
          continue()
        endif()
        string(LENGTH "${literal}" n)
        string(SUBSTRING "${rest}" ${n} -1 rest)
        string(APPEND code "' '")
      endif()
    endwhile()
    if(code MATCHES "^[ \t]*#[ \t]*include")
      set(code "")  # a header's name (<fstream>) is no use of it
    endif()
    list(APPEND stripped "@${code}")
  endforeach()
  set(${out} "${stripped}" PARENT_SCOPE)
endfunction()

# The arguments of the call whose "(" starts text (which may run on over the lines after it,
# joined), split at their top-level commas, each stripped; out gets them as a list, and
# out_count their number ("" when the call does not close within the text).
function(_th_by_name_args text out)
  string(ASCII 1 sc)
  string(ASCII 2 lb)
  string(ASCII 3 rb)
  string(LENGTH "${text}" length)
  set(depth 0)
  set(args "")
  set(arg "")
  set(closed OFF)
  set(i 0)
  while(i LESS length)
    string(SUBSTRING "${text}" ${i} 1 c)
    math(EXPR i "${i} + 1")
    if(c STREQUAL "(" OR c STREQUAL "{" OR c STREQUAL "${lb}")
      math(EXPR depth "${depth} + 1")
      if(depth EQUAL 1)
        continue()
      endif()
    elseif(c STREQUAL ")" OR c STREQUAL "}" OR c STREQUAL "${rb}")
      math(EXPR depth "${depth} - 1")
      if(depth EQUAL 0)
        set(closed ON)
        break()
      endif()
    elseif(c STREQUAL "," AND depth EQUAL 1)
      string(STRIP "${arg}" arg)
      list(APPEND args "@${arg}")
      set(arg "")
      continue()
    elseif(c STREQUAL "${sc}" AND depth LESS_EQUAL 1)
      break()  # a statement's end: the call never closed
    endif()
    string(APPEND arg "${c}")
  endwhile()
  string(STRIP "${arg}" arg)
  if(NOT arg STREQUAL "" OR args)
    list(APPEND args "@${arg}")
  endif()
  if(NOT closed)
    set(args "")
  endif()
  set(${out} "${args}" PARENT_SCOPE)
endfunction()

# Whether the call named name (of the group TH_BY_NAME_<group>) with the arguments args (a
# list as _th_by_name_args makes it, "" when they could not be read) acts by name: sets out to
# ON or OFF.
function(_th_by_name_judge group name args closed out)
  set(result ON)
  list(LENGTH args count)
  set(joined "")
  foreach(arg IN LISTS args)
    string(APPEND joined " ${arg}")
  endforeach()
  if(NOT closed)
    # Arguments not read (a call running past what is looked at): counted as by name.
  elseif(group STREQUAL "SYSTEM")
    if(name STREQUAL "remove" AND NOT count EQUAL 1)
      set(result OFF)  # the algorithm std::remove(first, last, value)
    elseif(name MATCHES "at2?$" AND NOT joined MATCHES "(^|[^A-Za-z0-9_])AT_FDCWD([^A-Za-z0-9_]|$)")
      set(result OFF)  # relative to a descriptor the caller holds
    endif()
  elseif(group STREQUAL "OPEN")
    if(name MATCHES "^(fopen|freopen)$")
      if(count GREATER_EQUAL 2)
        list(GET args 1 mode)
        string(SUBSTRING "${mode}" 1 -1 mode)
        if(mode MATCHES "^\"[rbxte]*\"$")
          set(result OFF)  # opened for reading only
        endif()
      endif()
    elseif(name MATCHES "^(creat|zipOpen)")
    elseif(name MATCHES "^openat" AND NOT joined MATCHES "(^|[^A-Za-z0-9_])AT_FDCWD([^A-Za-z0-9_]|$)")
      set(result OFF)  # relative to a descriptor the caller holds
    else()
      # The flags: read only when they are written out as O_ names and none of them writes.
      set(flags "")
      if(name MATCHES "^openat" AND count GREATER_EQUAL 3)
        list(GET args 2 flags)
      elseif(NOT name MATCHES "^openat" AND count GREATER_EQUAL 2)
        list(GET args 1 flags)
      endif()
      if(flags MATCHES "^@[ \t\nO_A-Z0-9|()]+$"
         AND NOT flags MATCHES "O_(WRONLY|RDWR|CREAT|TRUNC|APPEND|TMPFILE)([^A-Za-z0-9_]|$)")
        set(result OFF)
      endif()
    endif()
  elseif(group STREQUAL "START")
    if(name STREQUAL "execveat" AND joined MATCHES "(^|[^A-Za-z0-9_])AT_EMPTY_PATH([^A-Za-z0-9_]|$)")
      set(result OFF)  # starts the descriptor it is given
    endif()
  elseif(group STREQUAL "HELPERS")
    if(name STREQUAL "CreateShellLink" AND count GREATER_EQUAL 6)
      list(GET args 5 access)
      if(NOT access MATCHES "^@(nullptr|NULL|0)?$")
        set(result OFF)  # written through the drive access it is given
      endif()
    endif()
  elseif(group STREQUAL "XFILE")
    list(JOIN TH_BY_NAME_XFILE_WRITE "|" flags)
    if(NOT joined MATCHES "(^|[^A-Za-z0-9_])(${flags})([^A-Za-z0-9_]|$)")
      set(result OFF)
    endif()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The calls of one file that act by name, as "<line>|<call>" entries in out. rel is its path
# below the source root.
function(_th_by_name_file root rel out)
  _th_by_name_lines("${root}/${rel}" lines)
  string(ASCII 1 sc)
  list(JOIN lines "\n" all)
  # The names std::filesystem goes by in the file, and whether it is used bare.
  set(fs_prefix "std::filesystem::|filesystem::|fs::")
  set(fs_optional "")
  string(REGEX MATCHALL "namespace[ \t\n]+[A-Za-z_][A-Za-z0-9_]*[ \t\n]*=[ \t\n]*(::)?(std::)?filesystem[^A-Za-z0-9_:]"
         aliases "${all}")
  foreach(alias IN LISTS aliases)
    string(REGEX REPLACE "^namespace[ \t\n]+([A-Za-z_][A-Za-z0-9_]*).*" "\\1" alias "${alias}")
    string(APPEND fs_prefix "|${alias}::")
  endforeach()
  if(all MATCHES "using[ \t\n]+namespace[ \t\n]+(::)?(std::)?filesystem[^A-Za-z0-9_:]")
    set(fs_optional "?")
  endif()

  list(JOIN TH_BY_NAME_FS "|" fs_names)
  list(JOIN TH_BY_NAME_SYSTEM "|" system_names)
  list(JOIN TH_BY_NAME_OPEN "|" open_names)
  list(JOIN TH_BY_NAME_START "|" start_names)
  list(JOIN TH_BY_NAME_HELPERS "|" helper_names)
  list(JOIN TH_BY_NAME_TYPES "|" type_names)
  list(JOIN TH_BY_NAME_JUCE "|" juce_names)
  # Each group: the text before the name (kept out of the match's name) and the name.
  set(groups FS SYSTEM OPEN START HELPERS TYPES JUCE XFILE)
  set(before_FS "(^|[^A-Za-z0-9_:.>])(::)?(${fs_prefix})${fs_optional}")
  set(names_FS "${fs_names}")
  set(before_SYSTEM "(^|[^A-Za-z0-9_:.>])(::|std::)?")
  set(names_SYSTEM "${system_names}")
  set(before_OPEN "${before_SYSTEM}")
  set(names_OPEN "${open_names}")
  set(before_START "${before_SYSTEM}")
  set(names_START "${start_names}")
  set(before_HELPERS "(^|[^A-Za-z0-9_])")
  set(names_HELPERS "${helper_names}")
  set(before_TYPES "(^|[^A-Za-z0-9_])(std::|juce::)?")
  set(names_TYPES "${type_names}")
  set(before_JUCE "(\\.|->)")
  set(names_JUCE "${juce_names}")
  set(before_XFILE "(\\.|->)")
  set(names_XFILE "Open")

  set(found "")
  list(LENGTH lines line_count)
  set(index 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${index} + 1")
    string(SUBSTRING "${line}" 1 -1 rest)
    foreach(group IN LISTS groups)
      if(group STREQUAL "TYPES")
        set(pattern "${before_${group}}(${names_${group}})([^A-Za-z0-9_]|$)")
      else()
        set(pattern "${before_${group}}(${names_${group}})[ \t]*\\(")
      endif()
      set(text "${rest}")
      while(text MATCHES "${pattern}")
        set(match "${CMAKE_MATCH_0}")
        # The name: the last identifier of the match before "(" or the character after it.
        string(REGEX MATCH "(${names_${group}})[^A-Za-z0-9_]*$" name "${match}")
        string(REGEX REPLACE "[^A-Za-z0-9_]+$" "" name "${name}")
        string(FIND "${text}" "${match}" at)
        string(LENGTH "${match}" n)
        math(EXPR after "${at} + ${n}")
        if(group STREQUAL "TYPES")
          math(EXPR after "${after} - 1")  # the character after the name may open the next match
          if(after LESS at)
            set(after ${at})
          endif()
        endif()
        string(SUBSTRING "${text}" ${after} -1 next_text)
        set(judged ON)
        if(NOT group MATCHES "^(FS|TYPES|JUCE)$")
          # The arguments, from the "(" on, over at most 20 lines.
          math(EXPR open "${after} - 1")
          string(SUBSTRING "${text}" ${open} -1 call)
          set(more ${index})
          set(taken 0)
          while(taken LESS 20)
            math(EXPR more "${more} + 1")
            math(EXPR taken "${taken} + 1")
            if(more GREATER_EQUAL line_count)
              break()
            endif()
            list(GET lines ${more} following)
            string(SUBSTRING "${following}" 1 -1 following)
            string(APPEND call " ${following}")
          endwhile()
          _th_by_name_args("${call}" args)
          set(closed ON)
          if(NOT args)
            set(closed OFF)
          endif()
          if(call MATCHES "^\\([ \t]*\\)")
            set(closed ON)  # no arguments
          endif()
          _th_by_name_judge(${group} ${name} "${args}" ${closed} judged)
        endif()
        if(judged)
          if(group STREQUAL "FS")
            set(name "std::filesystem::${name}")
          endif()
          list(APPEND found "${number}|${name}")
        endif()
        set(text "${next_text}")
      endwhile()
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Checks the sources of FOLDERS (below ROOT; by default apps/ferrule) against the allow-list
# ALLOWED (by default <ROOT>/cmake/ByNameAllowed.txt): fails naming each call that acts by name
# and is not allowed, and each allow-list entry that allows nothing.
function(th_check_by_name)
  cmake_parse_arguments(ARG "" "ROOT;ALLOWED" "FOLDERS" ${ARGN})
  set(root "${PROJECT_SOURCE_DIR}")
  if(ARG_ROOT)
    set(root "${ARG_ROOT}")
  endif()
  cmake_path(SET root NORMALIZE "${root}")
  string(REGEX REPLACE "(.)/$" "\\1" root "${root}")
  set(folders apps/ferrule)
  if(ARG_FOLDERS)
    set(folders ${ARG_FOLDERS})
  endif()
  set(allowed_file "${root}/cmake/ByNameAllowed.txt")
  if(ARG_ALLOWED)
    set(allowed_file "${ARG_ALLOWED}")
  endif()

  set(faults "")
  # The allow-list: "<file>: <call>: <why>" a line; "#" starts a comment line.
  set(allowed "")
  if(EXISTS "${allowed_file}")
    file(STRINGS "${allowed_file}" entries)
    foreach(entry IN LISTS entries)
      if(entry MATCHES "^[ \t]*(#|$)")
        continue()
      endif()
      if(NOT entry MATCHES "^[ \t]*([^: \t]+)[ \t]*:[ \t]*([A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*)[ \t]*:[ \t]*([^ \t:].*)$")
        list(APPEND faults "${allowed_file}: a line that is not <file>: <call>: <why by name is right there>: ${entry}")
        continue()
      endif()
      list(APPEND allowed "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
    endforeach()
  endif()
  set(used "")

  list(JOIN TH_BY_NAME_ENDINGS "|" endings)
  string(REPLACE "+" "\\+" endings "${endings}")
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE files RELATIVE "${root}" "${root}/${folder}/*")
    list(SORT files)
    foreach(rel IN LISTS files)
      string(TOLOWER "${rel}" lower)
      if(NOT lower MATCHES "\\.(${endings})$" OR IS_SYMLINK "${root}/${rel}")
        continue()
      endif()
      _th_by_name_file("${root}" "${rel}" calls)
      foreach(call IN LISTS calls)
        string(REPLACE "|" ";" parts "${call}")
        list(GET parts 0 number)
        list(GET parts 1 name)
        if("${rel}|${name}" IN_LIST allowed)
          list(APPEND used "${rel}|${name}")
          continue()
        endif()
        list(APPEND faults "${rel}:${number}: ${name}")
      endforeach()
    endforeach()
  endforeach()
  foreach(entry IN LISTS allowed)
    if(NOT entry IN_LIST used)
      string(REPLACE "|" ": " shown "${entry}")
      list(APPEND faults "${allowed_file}: the entry \"${shown}\" allows no call: take it out")
    endif()
  endforeach()

  if(faults)
    list(JOIN faults "\n  " faults)
    list(JOIN folders ", " shown_folders)
    message(FATAL_ERROR "By name: ${shown_folders} changes or starts something on the disk by a path's name, "
                        "which another process can swap under it. Act through the drive folders the run holds "
                        "(platform::DriveAccess), or, where by name is right, add \"<file>: <call>: <why>\" to "
                        "cmake/ByNameAllowed.txt:\n  ${faults}")
  endif()
endfunction()
