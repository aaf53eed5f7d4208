# The framework's layers, each on the ones before it: the platform layer, the message core,
# the toolkit-free models and each edition's differences from them, then the two toolkit
# editions, which never meet, and the programs. th_check_layers() fails the configuration
# when a source file of the framework, of a program, of a test or of a tool includes a project
# file of a folder it may not use, when a folder under framework/, apps/, tests/ or tools/
# holds sources and has no line in TH_LAYERS, when one of those trees holds a symbolic link, or
# when a chief header (the header that includes every public header of its folder) misses
# one; it then compiles each chief header into its folder's library. The same check runs as a
# step of every build (th_layers, by LayersCheck.cmake in -P mode; th_layers_step()), before
# every library and program of the project, so an include added after configuring fails the
# next build of any target (ninja th_core too).
#
# It reads every file with a source or header ending (TH_SOURCE_ENDINGS, in any case: X.CPP and
# X.C too) in framework/, apps/, tests/ and tools/ and their subfolders, each template a
# generated header is made from (<header>.in, read as a file of its own folder), and any file
# of the source tree one of them includes, whatever its ending. Every include form counts:
# indented, "# include", #include_next, angle brackets, and paths with "." or "..". An include
# is followed as the compiler follows it: a quoted one to the including file's folder first,
# then (quoted or angled) through the include roots (TH_INCLUDE_ROOTS); a file reached is judged
# by the folder it is actually in. A path that reaches no file is a generated header when a
# template of its name (<path>.in) lies in the trees, judged by the template's folder; failing
# that, a system or toolkit header unless its first folder is a project folder
# (TH_PROJECT_FOLDERS) or it starts with "." or "..": then it is judged by where it points. An
# include of a full path is judged by the file it names.
#
# A generated header in the build tree is found as the compiler finds it: through the folders
# of the build tree that the project's targets put on their include paths (read from the
# targets when configuring, and kept for the build step in th-layers-build-roots.txt of the
# build tree), or by its full path. Whatever wrote it (file(WRITE), configure_file from a
# template of any name, a build command), it is a file of the folder whose build folder
# (<build tree>/<folder>, where that folder's CMakeLists.txt writes) holds it: read by that
# folder's line, and an include that may reach it allowed only where that folder is. A file
# of the build tree outside every listed folder's build folder is refused. A header is read
# once it exists: one written at configure time by the configuring check, one a build command
# writes by the step of the build after it (before, it reaches nothing and is judged as
# above). An include through a macro (#include SOME_MACRO) cannot be judged by reading, nor
# one the build adds (-include, a precompiled header, an include folder): with Ninja, the step
# th_layers_deps judges after every library and program what each object really read
# (th_check_layers_deps).

# The endings of the sources and headers read.
set(TH_SOURCE_ENDINGS h hh hpp hxx cpp cc cxx c++ c inl ipp tcc)
# The endings of public headers, which the chief header of their folder must include. A header
# whose first line starts "// Internal to" serves its own folder's sources only: the chief
# header must leave it out.
set(TH_HEADER_ENDINGS h hh hpp hxx)
# The folders below the source root that the targets put on the include path, in order.
set(TH_INCLUDE_ROOTS framework apps/inkrail apps/ferrule tests/support tests/inkrail/link tools/surface-sim)
# The first folders of include paths that name project folders through those roots.
set(TH_PROJECT_FOLDERS platform core models editions qt juce app engine link)

# What each layer may include: folders (and single files), named by their path below the
# source root. A file may always include the files of its own folder.
set(_platform "framework/platform")
set(_core "${_platform} framework/core")
set(_models "${_core} framework/models")
set(_qt_base "${_models} framework/editions/XQtEdition.h")
set(_qt_views "${_qt_base} framework/qt/views")
set(_qt_widgets "${_qt_views} framework/qt/widgets")
set(_qt_filebrowser "${_qt_widgets} framework/qt/filebrowser")
set(_juce_base "${_models} framework/editions/XJuceEdition.h framework/juce/base")
set(_juce_views "${_juce_base} framework/juce/views")
set(_juce_widgets "${_juce_views} framework/juce/widgets")
set(_juce_filebrowser "${_juce_widgets} framework/juce/filebrowser")
# A test folder may include what the folder it tests may, the test folders mirroring those
# (tests/juce/views the helpers of tests/juce/base) and the test support.
foreach(_set platform core models qt_views qt_widgets qt_filebrowser juce_base juce_views juce_widgets
             juce_filebrowser)
  string(REGEX REPLACE "framework/[^ ]*\\.[^ ]*" "" _mirrored "${_${_set}}")
  string(REPLACE "framework/" "tests/" _mirrored "${_mirrored}")
  set(_tests_${_set} "${_${_set}} ${_mirrored} tests/support")
endforeach()

# The table: one line for every folder under framework/, apps/ and tests/ that holds sources,
#   <folder below the source root>:<its library, or ->:<what it may include>
# A subfolder is a folder of its own and needs its own line. The lines are kept unexpanded
# ([[...]]) so that the check's messages can quote them.
set(TH_LAYERS
  [[framework/platform:th_platform:${_platform}]]
  [[framework/core:th_core:${_core}]]
  [[framework/models:th_models:${_models}]]
  # Plain data: each edition's differences from the models.
  [[framework/editions:-:${_models}]]
  [[framework/qt/views:th_qt:${_qt_views}]]
  [[framework/qt/widgets:th_widgets:${_qt_widgets}]]
  [[framework/qt/filebrowser:th_filebrowser:${_qt_filebrowser}]]
  # The JUCE edition's base builds without JUCE: no JUCE header, none of the edition's others.
  [[framework/juce/base:th_juce_base:${_juce_base}]]
  [[framework/juce/views:th_juce:${_juce_views}]]
  [[framework/juce/widgets:th_widgets_juce:${_juce_widgets}]]
  [[framework/juce/filebrowser:th_filebrowser_juce:${_juce_filebrowser}]]
  # The programs: Inkrail's MIDI link is headless; Ferrule's engine runs on the edition's base.
  [[apps/inkrail:-:${_qt_filebrowser} apps/inkrail/app apps/inkrail/link]]
  [[apps/inkrail/app:-:${_qt_filebrowser} apps/inkrail/link]]
  [[apps/inkrail/link:-:${_core}]]
  [[apps/ferrule:-:${_juce_filebrowser} apps/ferrule/app apps/ferrule/engine]]
  [[apps/ferrule/app:-:${_juce_filebrowser} apps/ferrule/engine]]
  [[apps/ferrule/engine:-:${_core} framework/juce/base]]
  # The tests, by the rules of what they test; the test support serves both editions.
  [[tests/support:-:${_qt_widgets} framework/juce/base framework/juce/views]]
  [[tests/platform:-:${_tests_platform}]]
  [[tests/core:-:${_tests_core}]]
  [[tests/models:-:${_tests_models} framework/editions]]
  [[tests/qt/views:-:${_tests_qt_views}]]
  [[tests/qt/widgets:-:${_tests_qt_widgets}]]
  [[tests/qt/filebrowser:-:${_tests_qt_filebrowser}]]
  [[tests/juce/base:-:${_tests_juce_base}]]
  [[tests/juce/views:-:${_tests_juce_views}]]
  [[tests/juce/widgets:-:${_tests_juce_widgets}]]
  [[tests/juce/widgets/shellapp:-:${_tests_juce_widgets}]]
  [[tests/juce/filebrowser:-:${_tests_juce_filebrowser}]]
  # The programs' tests also use the surface simulator's protocol and, from a subfolder, the
  # named helpers of the folder above (the end-to-end tests stay headless).
  [[tests/inkrail:-:${_tests_qt_filebrowser} apps/inkrail/app apps/inkrail/link tools/surface-sim/SurfaceProtocol.h]]
  [[tests/inkrail/link:-:${_tests_core} apps/inkrail/link tools/surface-sim/SurfaceProtocol.h]]
  [[tests/inkrail/e2e:-:${_tests_platform} tests/inkrail/link/SimProcess.h]]
  [[tests/ferrule:-:${_tests_juce_filebrowser} apps/ferrule/app apps/ferrule/engine]]
  [[tests/ferrule/e2e:-:${_tests_core} apps/ferrule/engine tests/ferrule/RawZip.h tests/ferrule/TreeSnapshot.h]]
  # The tools: the surface simulator runs on the platform layer alone (its protocol header,
  # which the headless link tests include, on nothing of the project); the idle baselines
  # measure the bare toolkits and use nothing of the project.
  [[tools/surface-sim:-:${_platform}]]
  [[tools/idle-baseline:-:]])

# Each framework folder's chief header (below framework/).
set(TH_CHIEF_HEADERS
  platform/Platform.h
  core/XCore.h
  models/XModels.h
  editions/XEditions.h
  qt/views/XQt.h
  qt/widgets/XWidgets.h
  qt/filebrowser/XFileBrowsers.h
  juce/base/XJuceBase.h
  juce/views/XJuce.h
  juce/widgets/XWidgetsJuce.h
  juce/filebrowser/XFileBrowsers.h)

# Whether the check reads the file at path (below the source root) by itself: a source or a
# header (an ending of TH_SOURCE_ENDINGS, in any case) or a template one is made from
# (<source>.in), in one of the checked trees. Expects _th_endings in the caller's scope.
function(_th_is_read path out)
  string(TOLOWER "${path}" lower)
  if(lower MATCHES "^(framework|apps|tests|tools)/.*\\.(${_th_endings})(\\.in)?$")
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# Whether file (a full path) lies in the build tree, apart from the source tree. Expects
# _th_binary in the caller's scope.
function(_th_in_build file out)
  set(${out} OFF PARENT_SCOPE)
  if(_th_binary AND NOT _th_binary STREQUAL root)
    cmake_path(IS_PREFIX _th_binary "${file}" in_build)
    set(${out} ${in_build} PARENT_SCOPE)
  endif()
endfunction()

# The folder a file of the build tree (a full path) belongs to: the nearest folder with a line
# in TH_LAYERS whose build folder (<build tree>/<folder>, where that folder's CMakeLists.txt
# writes what it generates) holds it; "" when none does. Expects _th_binary and the table's
# lines (_th_line_<folder>) in the caller's scope.
function(_th_build_folder file out)
  set(${out} "" PARENT_SCOPE)
  file(RELATIVE_PATH rel "${_th_binary}" "${file}")
  get_filename_component(dir "${rel}" DIRECTORY)
  while(dir AND NOT dir MATCHES "^\\.\\.(/|$)")
    if(DEFINED _th_line_${dir})
      set(${out} "${dir}" PARENT_SCOPE)
      return()
    endif()
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endfunction()

# Whether target (a file below root) is a header internal to its folder (its first line starts
# "// Internal to") that a file of folder may not read: one of another folder than its own and
# the test folder that mirrors it (tests/platform for framework/platform). Sets out ON or OFF.
function(_th_internal_elsewhere root target folder out)
  set(${out} OFF PARENT_SCOPE)
  get_filename_component(dir "${target}" DIRECTORY)
  string(REGEX REPLACE "^framework/" "tests/" mirror "${dir}")
  if(dir STREQUAL folder OR mirror STREQUAL folder OR NOT EXISTS "${root}/${target}" OR IS_DIRECTORY "${root}/${target}")
    return()
  endif()
  file(STRINGS "${root}/${target}" first LIMIT_COUNT 1)
  if(first MATCHES "^// Internal to")
    set(${out} ON PARENT_SCOPE)
  endif()
endfunction()

# Whether a file of folder (below root, allowed what it may include) whose own folder is beside
# (a full path: the folder in the source tree, or in the build tree for a generated header)
# may include path, written in quotes when quote is ", in angle brackets when it is <: sets out
# to OK or NO followed by the project files the include reaches that the check does not read
# anyway (those of another ending and the build tree's; with NO, all of them, for the
# message). Expects the index of the project's files by name (the global properties
# _th_<run>_named:<name>), _th_run, _th_endings, _th_binary (the build tree, or empty) and
# _th_build_roots (the build tree's include folders) in the caller's scope.
function(_th_judge root folder beside allowed quote path out)
  set(targets "")
  if(IS_ABSOLUTE "${path}")
    cmake_path(SET file NORMALIZE "${path}")
    _th_in_build("${file}" in_build)
    cmake_path(IS_PREFIX root "${file}" in_tree)
    if(NOT in_build AND NOT in_tree)
      set(${out} OK PARENT_SCOPE)  # a system header named by its full path
      return()
    endif()
    set(targets "${file}")
  endif()

  # The files it reaches, found as the compiler finds them: a quoted include beside the file
  # first, then through the include roots and the build tree's include folders; failing
  # those, any project file the path ends (a folder put on the include path that
  # TH_INCLUDE_ROOTS does not name).
  if(targets)
    # Named by its full path.
  elseif(quote STREQUAL "\"")
    cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${beside} NORMALIZE OUTPUT_VARIABLE file)
    if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
      set(targets "${file}")
    endif()
  endif()
  cmake_path(SET normal NORMALIZE "${path}")
  if(NOT targets)
    # The same for every folder: looked for once.
    get_property(rooted GLOBAL PROPERTY "_th_${_th_run}_rooted:${path}")
    if(NOT rooted)
      set(rooted "")
      set(include_roots ${TH_INCLUDE_ROOTS})
      list(TRANSFORM include_roots PREPEND ${root}/)
      foreach(include_root IN LISTS include_roots _th_build_roots)
        cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${include_root} NORMALIZE OUTPUT_VARIABLE file)
        if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
          list(APPEND rooted "${file}")
        endif()
      endforeach()
      # Failing those, any file of the trees whose path ends in it, and then any template a
      # generated header of that path is made from.
      if(NOT normal MATCHES "^\\.\\./")
        foreach(suffix "" ".in")
          if(rooted)
            break()
          endif()
          get_filename_component(name "${normal}${suffix}" NAME)
          string(LENGTH "/${normal}${suffix}" tail_length)
          get_property(named GLOBAL PROPERTY "_th_${_th_run}_named:${name}")
          foreach(file IN LISTS named)
            string(LENGTH "/${file}" length)
            math(EXPR start "${length} - ${tail_length}")
            if(start GREATER_EQUAL 0)
              string(SUBSTRING "/${file}" ${start} -1 tail)
              if(tail STREQUAL "/${normal}${suffix}")
                list(APPEND rooted "${root}/${file}")
              endif()
            endif()
          endforeach()
        endforeach()
      endif()
      if(NOT rooted)
        set(rooted "-")
      endif()
      set_property(GLOBAL PROPERTY "_th_${_th_run}_rooted:${path}" "${rooted}")
    endif()
    if(NOT rooted STREQUAL "-")
      set(targets "${rooted}")
    endif()
  endif()

  if(NOT targets)
    # It reaches no file and no template (a header not written yet): judged by where it points
    # when that is a project folder, else a system or toolkit header.
    if(path MATCHES "^\\.\\.?/")
      cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${beside} NORMALIZE OUTPUT_VARIABLE file)
      list(APPEND targets "${file}")
    elseif(normal MATCHES "^\\.\\./")
      set(${out} NO PARENT_SCOPE)  # climbs out of the include root
      return()
    elseif(normal MATCHES "^([^/]+)/" AND CMAKE_MATCH_1 IN_LIST TH_PROJECT_FOLDERS)
      foreach(include_root IN LISTS TH_INCLUDE_ROOTS)
        list(APPEND targets "${root}/${include_root}/${normal}")
      endforeach()
    else()
      if(quote STREQUAL "<")
        # Found the same way from every folder: no need to ask again.
        set_property(GLOBAL PROPERTY "_th_${_th_run}_system:${path}" ON)
      endif()
      set(${out} OK PARENT_SCOPE)
      return()
    endif()
  endif()

  # Allowed when the compiler may take a file of the folder itself or of one it may use; a
  # file of the build tree (a generated header) is a file of the folder whose build folder
  # holds it, and each one the include may reach must be allowed (one in no such folder never
  # is).
  set(ok NO)
  set(reached "")
  foreach(file IN LISTS targets)
    _th_in_build("${file}" in_build)
    if(in_build)
      _th_build_folder("${file}" owner)
      set(found "")
      if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
        set(found "${file}")
      endif()
      if(NOT owner OR NOT (owner STREQUAL folder OR owner IN_LIST allowed))
        set(${out} NO ${found} PARENT_SCOPE)
        return()
      endif()
      set(ok OK)
      list(APPEND reached ${found})
      continue()
    endif()
    file(RELATIVE_PATH target ${root} ${file})
    if(target MATCHES "^\\.\\./")
      continue()  # outside the source tree
    endif()
    get_filename_component(dir "${target}" DIRECTORY)
    if(dir STREQUAL folder OR dir IN_LIST allowed OR target IN_LIST allowed)
      set(ok OK)
    endif()
    _th_internal_elsewhere("${root}" "${target}" "${folder}" internal)
    if(internal)
      set(${out} NO PARENT_SCOPE)
      return()
    endif()
    if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
      list(APPEND reached "${target}")
    endif()
  endforeach()
  if(ok STREQUAL "OK")
    # Those the check reads anyway need not be followed.
    set(kept "")
    foreach(target IN LISTS reached)
      _th_is_read("${target}" read)
      if(NOT read)
        list(APPEND kept "${target}")
      endif()
    endforeach()
    set(reached "${kept}")
  endif()
  set(${out} ${ok} ${reached} PARENT_SCOPE)
endfunction()

# The faults of one file (appended to the list named by out_faults) and the project files its
# includes reach (appended to the list named by out_reached). rel is the file's path below
# root (or its full path, for a file of the build tree), folder the folder it is judged by,
# allowed what the folder may include. Each include of a folder is judged once for each
# folder its files lie in, the verdict kept in a global property of the run; a system header
# in angle brackets once for all folders.
function(_th_check_file root rel folder allowed out_faults out_reached)
  set(found "")
  set(files "")
  # The JUCE edition's base builds without JUCE: a JUCE header there is a fault.
  set(toolkit_free OFF)
  if(folder MATCHES "^framework/juce/base(/|$)")
    set(toolkit_free ON)
  endif()
  set(file "${rel}")
  if(NOT IS_ABSOLUTE "${rel}")
    set(file "${root}/${rel}")
  endif()
  get_filename_component(beside "${file}" DIRECTORY)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include(_next)?[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include(_next)?[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_2}")
    set(path "${CMAKE_MATCH_3}")
    if(toolkit_free AND path MATCHES "^(juce_|JuceHeader)")
      string(STRIP "${line}" shown)
      list(APPEND found "${rel}: ${shown}")
      continue()
    endif()
    if(quote STREQUAL "<")
      get_property(system GLOBAL PROPERTY "_th_${_th_run}_system:${path}")
      if(system)
        continue()
      endif()
    endif()
    set(key "_th_${_th_run}_verdict:${quote}${folder}|${beside}|${path}")
    get_property(verdict GLOBAL PROPERTY "${key}")
    if("${verdict}" STREQUAL "")
      _th_judge(${root} ${folder} ${beside} "${allowed}" "${quote}" "${path}" verdict)
      set_property(GLOBAL PROPERTY "${key}" ${verdict})
    endif()
    if("${verdict}" STREQUAL "OK")
      continue()
    endif()
    list(POP_FRONT verdict ok)
    list(APPEND files ${verdict})
    if(ok STREQUAL "NO")
      string(STRIP "${line}" shown)
      if(verdict)
        list(JOIN verdict ", " verdict)
        set(shown "${shown} (${verdict})")
      endif()
      list(APPEND found "${rel}: ${shown}")
    endif()
  endforeach()
  set(${out_faults} ${${out_faults}} ${found} PARENT_SCOPE)
  set(${out_reached} ${${out_reached}} ${files} PARENT_SCOPE)
endfunction()

# Every target defined in dir and the folders below it (expects a configuring run).
function(_th_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _th_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The folders of the build tree (_th_binary) that the project's targets put on their own or
# their users' include paths. A generator expression counts by the path it gives in a build
# (its text after the last ':'; install paths aside).
function(_th_collect_build_roots out)
  set(roots "")
  _th_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    set(properties INTERFACE_INCLUDE_DIRECTORIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties INCLUDE_DIRECTORIES)
    endif()
    foreach(property IN LISTS properties)
      get_target_property(dirs ${target} ${property})
      if(NOT dirs)
        continue()
      endif()
      foreach(dir IN LISTS dirs)
        if(dir MATCHES "^\\$<INSTALL_INTERFACE:")
          continue()
        endif()
        if(dir MATCHES "\\$<")
          string(REGEX REPLACE ">+$" "" dir "${dir}")
          string(REGEX REPLACE "^.*:" "" dir "${dir}")
        endif()
        if(NOT IS_ABSOLUTE "${dir}")
          continue()
        endif()
        cmake_path(SET dir NORMALIZE "${dir}")
        string(REGEX REPLACE "(.)/$" "\\1" dir "${dir}")
        _th_in_build("${dir}" in_build)
        if(in_build AND NOT dir IN_LIST roots)
          list(APPEND roots "${dir}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} ${roots} PARENT_SCOPE)
endfunction()

# Checks the tree at root (by default the project's), judging the files of the build tree at
# BINARY (by default the project's when configuring) by their folders; with CHIEF_HEADERS OFF
# the chief headers are left alone (the check's own test, on trees without them). In -P mode
# it only checks: the chief headers are not added to their libraries.
function(th_check_layers)
  cmake_parse_arguments(ARG "" "ROOT;BINARY;CHIEF_HEADERS" "" ${ARGN})
  set(root ${PROJECT_SOURCE_DIR})
  if(ARG_ROOT)
    set(root ${ARG_ROOT})
  endif()
  cmake_path(SET root NORMALIZE "${root}")
  string(REGEX REPLACE "(.)/$" "\\1" root "${root}")
  set(_th_binary "${PROJECT_BINARY_DIR}")
  if(ARG_BINARY)
    set(_th_binary "${ARG_BINARY}")
  endif()
  if(_th_binary)
    cmake_path(SET _th_binary NORMALIZE "${_th_binary}")
    string(REGEX REPLACE "(.)/$" "\\1" _th_binary "${_th_binary}")
  endif()
  # The build tree's folders that targets put on the include path, where generated headers are
  # found: read from the targets when configuring (and kept in the build tree), from what the
  # configuring kept in -P mode.
  set(_th_build_roots "")
  if(_th_binary)
    set(kept_roots ${_th_binary}/th-layers-build-roots.txt)
    if(CMAKE_SCRIPT_MODE_FILE)
      if(EXISTS ${kept_roots})
        file(STRINGS ${kept_roots} _th_build_roots)
      endif()
    else()
      _th_collect_build_roots(_th_build_roots)
      list(JOIN _th_build_roots "\n" text)
      file(WRITE ${kept_roots} "${text}")
    endif()
  endif()
  set(faults "")
  # Each run keeps its file index and verdicts in global properties of its own.
  get_property(_th_run GLOBAL PROPERTY _th_runs)
  math(EXPR _th_run "${_th_run} + 1")
  set_property(GLOBAL PROPERTY _th_runs ${_th_run})

  # The table, expanded.
  set(listed "")
  foreach(line IN LISTS TH_LAYERS)
    string(CONFIGURE "${line}" expanded)
    if(NOT expanded MATCHES "^([^:]+):([^:]+):(.*)$")
      list(APPEND faults "TH_LAYERS: a line that is not <folder>:<library or ->:<what it may include>: ${line}")
      continue()
    endif()
    set(folder "${CMAKE_MATCH_1}")
    set(target "${CMAKE_MATCH_2}")
    string(REGEX MATCHALL "[^ \t]+" allowed "${CMAKE_MATCH_3}")
    foreach(entry IN LISTS allowed)
      if(NOT entry MATCHES "^(framework|apps|tests|tools)/")
        string(CONCAT fault "TH_LAYERS: the line of ${folder} names \"${entry}\": name folders and files by "
                      "their path below the source root (framework/..., apps/..., tests/..., tools/...)")
        list(APPEND faults "${fault}")
      endif()
    endforeach()
    if(folder IN_LIST listed)
      list(APPEND faults "TH_LAYERS: two lines for ${folder}")
    endif()
    list(APPEND listed ${folder})
    set(_th_allowed_${folder} "${allowed}")
    set(_th_line_${folder} "${line}")
    set(_th_target_${folder} "${target}")
  endforeach()

  # Every file of the trees by name, and the sources, headers and templates to read. A symbolic
  # link would let a file of one folder pass as a file of another: none is taken. (The glob
  # lists a link to a folder without going into it.)
  set(trees framework apps tests tools)
  list(TRANSFORM trees PREPEND ${root}/ OUTPUT_VARIABLE globs)
  list(TRANSFORM globs APPEND /*)
  file(GLOB_RECURSE files RELATIVE ${root} ${globs})
  list(JOIN TH_SOURCE_ENDINGS "|" _th_endings)
  string(REPLACE "+" "\\+" _th_endings "${_th_endings}")
  set(queue "")
  foreach(file IN LISTS files)
    if(IS_SYMLINK "${root}/${file}")
      list(APPEND faults "${file} is a symbolic link: the checked trees hold files and folders only")
      continue()
    endif()
    get_filename_component(name "${file}" NAME)
    set_property(GLOBAL APPEND PROPERTY "_th_${_th_run}_named:${name}" "${file}")
    _th_is_read("${file}" read)
    if(read)
      list(APPEND queue "${file}")
      set_property(GLOBAL PROPERTY "_th_${_th_run}_seen:${file}" ON)
    endif()
  endforeach()

  # Each file by its folder's line, and then each file its includes reach that was not read.
  set(unlisted "")
  while(queue)
    set(more "")
    foreach(file IN LISTS queue)
      if(IS_ABSOLUTE "${file}")
        # A generated header of the build tree: a file of the folder whose build folder holds
        # it (one of no such folder was refused where it was included).
        _th_build_folder("${file}" folder)
        if(NOT folder)
          continue()
        endif()
      else()
        get_filename_component(folder "${file}" DIRECTORY)
      endif()
      if(folder STREQUAL "")
        set(folder ".")  # the source root itself
      endif()
      if(NOT DEFINED _th_line_${folder})
        if(NOT folder IN_LIST unlisted)
          list(APPEND unlisted "${folder}")
          set(_th_first_${folder} "${file}")
        endif()
        continue()
      endif()
      set(reached "")
      _th_check_file(${root} "${file}" "${folder}" "${_th_allowed_${folder}}" faults reached)
      foreach(next IN LISTS reached)
        get_property(seen GLOBAL PROPERTY "_th_${_th_run}_seen:${next}")
        if(NOT seen)
          set_property(GLOBAL PROPERTY "_th_${_th_run}_seen:${next}" ON)
          list(APPEND more "${next}")
        endif()
      endforeach()
    endforeach()
    set(queue "${more}")
  endwhile()

  # A folder with sources and no line: the line to add, with the rules of the nearest listed
  # folder above it as a start.
  foreach(folder IN LISTS unlisted)
    set(above "${folder}")
    set(parent "")
    while(above MATCHES "/")
      get_filename_component(above "${above}" DIRECTORY)
      if(DEFINED _th_line_${above})
        set(parent "${above}")
        break()
      endif()
    endwhile()
    # (No semicolon in a fault's text: it would split the list of faults.)
    string(CONCAT message "${folder} holds sources (${_th_first_${folder}}) and has no line in TH_LAYERS. "
                  "Add this line to TH_LAYERS in cmake/Layers.cmake:\n")
    if(parent)
      string(REGEX REPLACE "^[^:]*:[^:]*:" "" rules "${_th_line_${parent}}")
      string(APPEND message "      [[${folder}:-:${rules}]]\n    (the rules of ${parent}, the nearest folder listed "
                    "above it: narrow them to what it needs), ")
    else()
      string(APPEND message "      [[${folder}:-:<what it may include>]]\n    ")
    endif()
    string(APPEND message "and name ${folder} in the lines of the folders that include its files")
    if(folder MATCHES "^framework/")
      string(APPEND message ". Its chief header goes in TH_CHIEF_HEADERS")
    endif()
    list(APPEND faults "${message}")
  endforeach()

  if(NOT DEFINED ARG_CHIEF_HEADERS OR ARG_CHIEF_HEADERS)
    set(chief_folders "")
    foreach(chief IN LISTS TH_CHIEF_HEADERS)
      get_filename_component(folder ${chief} DIRECTORY)
      list(APPEND chief_folders framework/${folder})
      if(NOT EXISTS ${root}/framework/${chief})
        list(APPEND faults "framework/${chief}: the chief header of framework/${folder} is missing")
        continue()
      endif()
      # What it includes, beside it or through framework/.
      file(STRINGS ${root}/framework/${chief} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      set(included "")
      foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
          set(path "${CMAKE_MATCH_1}")
          cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${root}/framework/${folder} NORMALIZE OUTPUT_VARIABLE file)
          if(NOT EXISTS "${file}")
            cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${root}/framework NORMALIZE OUTPUT_VARIABLE file)
          endif()
          file(RELATIVE_PATH file ${root}/framework ${file})
          list(APPEND included "${file}")
        endif()
      endforeach()
      list(JOIN TH_HEADER_ENDINGS "|" header_endings)
      file(GLOB all RELATIVE ${root}/framework ${root}/framework/${folder}/*)
      set(headers "")
      foreach(header IN LISTS all)
        string(TOLOWER "${header}" lower)
        if(lower MATCHES "\\.(${header_endings})$")
          list(APPEND headers "${header}")
        endif()
      endforeach()
      list(REMOVE_ITEM headers ${chief})
      foreach(header IN LISTS headers)
        file(STRINGS ${root}/framework/${header} first LIMIT_COUNT 1)
        if(first MATCHES "^// Internal to")
          if(header IN_LIST included)
            list(APPEND faults "framework/${chief} includes ${header}, which is internal to its folder")
          endif()
        elseif(NOT header IN_LIST included)
          list(APPEND faults "framework/${chief} does not include ${header}")
        endif()
      endforeach()
    endforeach()
    foreach(folder IN LISTS listed)
      if(folder MATCHES "^framework/" AND NOT folder IN_LIST chief_folders)
        string(CONCAT fault "${folder} has no chief header: add the header that includes every public header "
                      "of the folder to TH_CHIEF_HEADERS in cmake/Layers.cmake")
        list(APPEND faults "${fault}")
      endif()
    endforeach()
  endif()

  if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "The layers: an include the folder may not use (or a header internal to another folder), a folder with sources that has no "
                        "line in the table, a symbolic link, or a chief header that misses a header of its "
                        "folder:\n  ${faults}")
  endif()

  # Each chief header compiles on its own, as part of its folder's library.
  if(CMAKE_SCRIPT_MODE_FILE)
    return()
  endif()
  foreach(chief IN LISTS TH_CHIEF_HEADERS)
    get_filename_component(chief_folder ${chief} DIRECTORY)
    set(target "${_th_target_framework/${chief_folder}}")
    if(target AND TARGET ${target})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        string(REPLACE "/" "_" stem ${chief_folder})
        set(unit ${PROJECT_BINARY_DIR}/chief-headers/${stem}.cpp)
        file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${chief}\"\n")
        target_sources(${target} PRIVATE ${unit})
      endif()
    endif()
  endforeach()
endfunction()

# The same rules on what the compiler read: every header each object of the build tree at
# binary really read, as Ninja keeps it (ninja -t deps), so that an include the build adds is
# judged too (a forced -include, a precompiled header, an include folder outside the tree). An
# object of <folder>/CMakeFiles/<target>.dir/<path>.o is judged by the folder of
# <folder>/<path> (a precompiled header's by <folder>); one of a source outside the checked
# folders is not. Each header it read is judged as an include of it: one of the source tree by
# the folder it lies in, and one internal to another folder refused; one of the build tree by
# the folder whose build folder holds it; one elsewhere only under the folders the compiler and
# the toolkits bring (outside_roots: the compiler's own include folders and those of the
# imported targets, kept when configuring in th-layers-outside-roots.txt). A JUCE header read
# by the toolkit-free base is refused. Runs in the build after every library and program
# (th_layers_deps, by LayersDeps.cmake in -P mode).
# The target folder of an object of the build tree (<folder>/CMakeFiles/<target>.dir) in
# out_target, and in out_folder the folder below the source root it is judged by: that of its
# source (root_rel is the source root's path without its leading "/", as CMake writes a source
# outside the target's folder), "-pch-" for a precompiled header, "" for another.
function(_th_deps_folder object root_rel out_target out_folder)
  set(${out_target} "" PARENT_SCOPE)
  set(${out_folder} "" PARENT_SCOPE)
  if(NOT object MATCHES "^((.*/)?CMakeFiles/[^/]+\\.dir)/(.+)$")
    return()
  endif()
  set(target "${CMAKE_MATCH_1}")
  set(dir "${CMAKE_MATCH_2}")
  set(rel "${CMAKE_MATCH_3}")
  set(${out_target} "${target}" PARENT_SCOPE)
  string(REGEX REPLACE "/$" "" dir "${dir}")
  string(LENGTH "${root_rel}" length)
  string(SUBSTRING "${rel}" 0 ${length} head)
  if(head STREQUAL root_rel)
    string(SUBSTRING "${rel}" ${length} -1 rel)
    get_filename_component(folder "${rel}" DIRECTORY)
  elseif(rel MATCHES "^cmake_pch[^/]*$")
    set(folder "-pch-")
  elseif(rel MATCHES "(^|/)__/" OR rel MATCHES "^/")
    set(folder "")
  else()
    get_filename_component(sub "${rel}" DIRECTORY)
    if(dir AND sub)
      set(folder "${dir}/${sub}")
    elseif(sub)
      set(folder "${sub}")
    else()
      set(folder "${dir}")
    endif()
  endif()
  set(${out_folder} "${folder}" PARENT_SCOPE)
endfunction()

# What is wrong with a file of folder reading the header at path (as ninja -t deps writes
# it), or "" (in out); each verdict kept for the run. A macro, so that it sees the caller's
# table, roots and build tree.
macro(_th_deps_judge path out)
  set(_key "_th_deps_${folder}|${path}")
  if(NOT DEFINED "${_key}")
    set(_verdict "")
    cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${_th_binary}" NORMALIZE OUTPUT_VARIABLE _file)
    _th_in_build("${_file}" _in_build)
    cmake_path(IS_PREFIX root "${_file}" _in_tree)
    set(_allowed "${_th_allowed_${folder}}")
    if(_in_build)
      _th_build_folder("${_file}" _owner)
      if(NOT _owner OR NOT (_owner STREQUAL folder OR _owner IN_LIST _allowed))
        file(RELATIVE_PATH _shown "${_th_binary}" "${_file}")
        set(_verdict "read ${_shown} of the build tree, which ${folder} may not use")
      endif()
    elseif(_in_tree)
      file(RELATIVE_PATH _target "${root}" "${_file}")
      get_filename_component(_dir "${_target}" DIRECTORY)
      _th_internal_elsewhere("${root}" "${_target}" "${folder}" _internal)
      if(_internal)
        set(_verdict "read ${_target}, which is internal to ${_dir}")
      elseif(NOT (_dir STREQUAL folder OR _dir IN_LIST _allowed OR _target IN_LIST _allowed))
        set(_verdict "read ${_target}, which ${folder} may not use")
      endif()
    elseif(folder MATCHES "^framework/juce/base(/|$)" AND _file MATCHES "/juce_[a-z_0-9]+/")
      set(_verdict "read ${_file}, a JUCE header, though ${folder} builds without JUCE")
    elseif(NOT roots_regex OR NOT _file MATCHES "^(${roots_regex})")
      set(_verdict "read ${_file}, outside the source tree, the build tree and the compiler's and toolkits' folders")
    endif()
    set("${_key}" "${_verdict}")
  endif()
  set(${out} "${${_key}}")
endmacro()

function(th_check_layers_deps)
  cmake_parse_arguments(ARG "" "ROOT;BINARY;NINJA" "" ${ARGN})
  set(root "${ARG_ROOT}")
  set(_th_binary "${ARG_BINARY}")
  cmake_path(SET root NORMALIZE "${root}")
  string(REGEX REPLACE "(.)/$" "\\1" root "${root}")
  cmake_path(SET _th_binary NORMALIZE "${_th_binary}")
  string(REGEX REPLACE "(.)/$" "\\1" _th_binary "${_th_binary}")
  set(outside_roots "")
  if(EXISTS ${_th_binary}/th-layers-outside-roots.txt)
    file(STRINGS ${_th_binary}/th-layers-outside-roots.txt outside_roots)
  endif()
  foreach(line IN LISTS TH_LAYERS)
    string(CONFIGURE "${line}" expanded)
    if(expanded MATCHES "^([^:]+):([^:]+):(.*)$")
      set(folder "${CMAKE_MATCH_1}")
      string(REGEX MATCHALL "[^ \t]+" allowed "${CMAKE_MATCH_3}")
      set(_th_allowed_${folder} "${allowed}")
      set(_th_line_${folder} "${line}")
    endif()
  endforeach()
  # Nothing to do when neither the record of what was read nor the rules changed since the
  # last time it passed.
  set(inputs "")
  foreach(input ${_th_binary}/.ninja_deps ${_th_binary}/th-layers-outside-roots.txt ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
    if(EXISTS "${input}")
      file(TIMESTAMP "${input}" time "%s")
      file(SIZE "${input}" size)
      string(APPEND inputs "${input} ${time} ${size}\n")
    endif()
  endforeach()
  set(stamp ${_th_binary}/th-layers-deps.stamp)
  if(EXISTS ${stamp})
    file(READ ${stamp} passed)
    if(passed STREQUAL inputs)
      return()
    endif()
  endif()
  file(REMOVE ${stamp})
  execute_process(COMMAND "${ARG_NINJA}" -C "${_th_binary}" -t deps RESULT_VARIABLE code OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "The layers: ninja -t deps cannot read the headers the objects read: ${err}")
  endif()
  # A line a header (behind four spaces) or an object; the headers under the outside roots are
  # taken out first (most of them), in one pass, but for JUCE's (which the toolkit-free base
  # may not read).
  string(REPLACE ";" "\\;" out "${out}")
  string(REPLACE "\n" ";" lines "${out}")
  set(roots_regex "")
  foreach(outside IN LISTS outside_roots)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" outside "${outside}")
    list(APPEND roots_regex "${outside}/")
  endforeach()
  list(JOIN roots_regex "|" roots_regex)
  if(roots_regex)
    list(FILTER lines EXCLUDE REGEX "^    (${roots_regex})([^j]|j[^u]|ju[^c]|juc[^e])*$")
  endif()
  list(FILTER lines EXCLUDE REGEX "^$")
  set(faults "")
  string(SUBSTRING "${root}/" 1 -1 root_rel)
  # The folder each object is judged by; a precompiled header by the folders of its target's
  # other objects, which all read it.
  set(objects "${lines}")
  list(FILTER objects INCLUDE REGEX ": #deps ")
  foreach(line IN LISTS objects)
    string(REGEX REPLACE ": #deps .*$" "" object "${line}")
    _th_deps_folder("${object}" "${root_rel}" target folder)
    if(DEFINED _th_line_${folder} AND target)
      list(APPEND "_th_target_folders_${target}" "${folder}")
    endif()
  endforeach()
  set(folders "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^    (.*)$")
      # An object: the folders it is judged by, or none.
      string(REGEX REPLACE ": #deps .*$" "" object "${line}")
      _th_deps_folder("${object}" "${root_rel}" target folder)
      set(folders "")
      if(folder STREQUAL "-pch-" AND target)
        set(folders ${_th_target_folders_${target}})
        list(REMOVE_DUPLICATES folders)
      elseif(DEFINED _th_line_${folder})
        set(folders "${folder}")
      endif()
      continue()
    endif()
    set(path "${CMAKE_MATCH_1}")
    foreach(folder IN LISTS folders)
      _th_deps_judge("${path}" verdict)
      if(NOT verdict STREQUAL "")
        list(APPEND faults "${object}: ${verdict}")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(REMOVE_DUPLICATES faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "The layers: an object read a header its folder may not use, through an include the build "
                        "adds (-include, a precompiled header, an include folder) or one the sources name:\n  ${faults}")
  endif()
  file(WRITE ${stamp} "${inputs}")
endfunction()

# The folders outside the source and build trees whose headers any object may read: the
# compiler's own include folders, JUCE's modules and those the imported targets (the system's
# libraries and the toolkits) bring.
function(_th_outside_roots out)
  # (JUCE's modules come as plain interface targets, found through JUCE_MODULES_DIR.)
  set(roots ${CMAKE_C_IMPLICIT_INCLUDE_DIRECTORIES} ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES} ${JUCE_MODULES_DIR})
  # Clang's resource folder: besides its headers, the sanitizers' ignore lists, which a
  # sanitizer build records as read by every object.
  foreach(compiler IN ITEMS CMAKE_C_COMPILER CMAKE_CXX_COMPILER)
    if(${compiler}_ID MATCHES "Clang")
      execute_process(COMMAND ${${compiler}} -print-resource-dir OUTPUT_VARIABLE resource
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
      if(NOT failed AND IS_ABSOLUTE "${resource}")
        list(APPEND roots "${resource}")
      endif()
    endif()
  endforeach()
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(imported DIRECTORY ${dir} PROPERTY IMPORTED_TARGETS)
    foreach(target IN LISTS imported)
      if(NOT TARGET ${target})
        continue()  # imported for its own folder only
      endif()
      get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(system ${target} INTERFACE_SYSTEM_INCLUDE_DIRECTORIES)
      foreach(include IN LISTS includes system)
        if(include AND NOT include MATCHES "-NOTFOUND$" AND NOT include MATCHES "\\$<" AND IS_ABSOLUTE "${include}")
          list(APPEND roots "${include}")
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(kept "")
  foreach(dir IN LISTS roots)
    cmake_path(SET dir NORMALIZE "${dir}")
    string(REGEX REPLACE "(.)/$" "\\1" dir "${dir}")
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${dir}" in_tree)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${dir}" in_build)
    if(NOT in_tree AND NOT in_build)
      list(APPEND kept "${dir}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES kept)
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# The check as a step of every build: th_layers runs LayersCheck.cmake in -P mode on the tree
# at ROOT (by default the project's) as it is when the build runs, and every library and
# program of the project depends on it, so that building any one of them (ninja th_core)
# checks first. Call once, after the last target is defined.
function(th_layers_step)
  cmake_parse_arguments(ARG "" "ROOT" "" ${ARGN})
  set(root ${PROJECT_SOURCE_DIR})
  if(ARG_ROOT)
    set(root ${ARG_ROOT})
  endif()
  add_custom_target(
    th_layers ALL
    COMMAND ${CMAKE_COMMAND} -DTH_SOURCE_DIR=${root} -DTH_BINARY_DIR=${PROJECT_BINARY_DIR} -P
            ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LayersCheck.cmake
    COMMENT "Checking the layers"
    VERBATIM)
  _th_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(built "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      add_dependencies(${target} th_layers)
      list(APPEND built ${target})
    endif()
  endforeach()
  # ... and, with Ninja, on the headers every object read, once they are all built.
  if(CMAKE_GENERATOR MATCHES "Ninja" AND built)
    _th_outside_roots(outside_roots)
    list(JOIN outside_roots "\n" text)
    # Rewritten only when the roots change: its time is part of the header check's stamp.
    set(roots_file ${PROJECT_BINARY_DIR}/th-layers-outside-roots.txt)
    set(old_text "")
    if(EXISTS ${roots_file})
      file(READ ${roots_file} old_text)
    endif()
    if(NOT old_text STREQUAL "${text}\n")
      file(WRITE ${roots_file} "${text}\n")
    endif()
    add_custom_target(
      th_layers_deps ALL
      COMMAND ${CMAKE_COMMAND} -DTH_SOURCE_DIR=${root} -DTH_BINARY_DIR=${PROJECT_BINARY_DIR}
              -DTH_NINJA=${CMAKE_MAKE_PROGRAM} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LayersDeps.cmake
      COMMENT "Checking the headers the objects read"
      VERBATIM)
    add_dependencies(th_layers_deps ${built})
  endif()
endfunction()
