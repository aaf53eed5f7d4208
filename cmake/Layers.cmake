# The framework's layers, each on the ones before it: the platform layer, the message core,
# the toolkit-free models and each edition's differences from them, then the two toolkit
# editions, which never meet, and the programs. th_check_layers() fails the configuration
# when a source file of the framework, of a program or of a test includes a project header
# of a folder it may not use, and compiles each folder's chief header (the header that
# includes every public header of its folder) into the folder's library, after checking
# that it lists all of them.
#
# Every include form counts: indented, "# include", angle brackets, and paths with "." or
# ".." (resolved against the including file's folder when they start with one, else against
# the include root, then normalised). A path whose first folder is no project folder is a
# system or toolkit header; a path without a folder is a header beside the file or of the
# test support. A test's own headers count as the folder its tests mirror.

# The include roots' project folders: what a path must start with to be judged.
set(TH_PROJECT_FOLDERS platform core models editions qt juce app engine link)

# Each layer's folders (exact folders, or single headers) a layer may include.
set(_platform "platform")
set(_core "${_platform} core")
set(_models "${_core} models")
set(_qt_base "${_models} editions/XQtEdition.h")
set(_qt_views "${_qt_base} qt/views")
set(_qt_widgets "${_qt_views} qt/widgets")
set(_qt_filebrowser "${_qt_widgets} qt/filebrowser")
set(_juce_base "${_models} editions/XJuceEdition.h juce/base")
set(_juce_views "${_juce_base} juce/views")
set(_juce_widgets "${_juce_views} juce/widgets")
set(_juce_filebrowser "${_juce_widgets} juce/filebrowser")

# <folder below the source root> : <its library, or -> : <the folders it may include>
set(TH_LAYERS
  "framework/platform:th_platform:${_platform}"
  "framework/core:th_core:${_core}"
  "framework/models:th_models:${_models}"
  # Plain data: each edition's differences from the models.
  "framework/editions:-:${_models} editions"
  "framework/qt/views:th_qt:${_qt_views}"
  "framework/qt/widgets:th_widgets:${_qt_widgets}"
  "framework/qt/filebrowser:th_filebrowser:${_qt_filebrowser}"
  # The JUCE edition's base builds without JUCE: no JUCE header, none of the edition's others.
  "framework/juce/base:th_juce_base:${_juce_base}"
  "framework/juce/views:th_juce:${_juce_views}"
  "framework/juce/widgets:th_widgets_juce:${_juce_widgets}"
  "framework/juce/filebrowser:th_filebrowser_juce:${_juce_filebrowser}"
  # The programs: Inkrail's MIDI link is headless; Ferrule's engine runs on the edition's base.
  "apps/inkrail:-:${_qt_filebrowser} app link"
  "apps/inkrail/app:-:${_qt_filebrowser} app link"
  "apps/inkrail/link:-:${_core} link"
  "apps/ferrule:-:${_juce_filebrowser} app engine"
  "apps/ferrule/app:-:${_juce_filebrowser} app engine"
  "apps/ferrule/engine:-:${_core} juce/base engine"
  # The tests, by the rules of what they test; the test support serves both editions.
  "tests/support:-:${_qt_widgets} juce/base juce/views"
  "tests/platform:-:${_platform}"
  "tests/core:-:${_core}"
  "tests/models:-:${_models} editions"
  "tests/qt/views:-:${_qt_views}"
  "tests/qt/widgets:-:${_qt_widgets}"
  "tests/qt/filebrowser:-:${_qt_filebrowser}"
  "tests/juce/base:-:${_juce_base}"
  "tests/juce/views:-:${_juce_views}"
  "tests/juce/widgets:-:${_juce_widgets}"
  "tests/juce/widgets/shellapp:-:${_juce_widgets}"
  "tests/juce/filebrowser:-:${_juce_filebrowser}"
  "tests/inkrail:-:${_qt_filebrowser} app link"
  "tests/inkrail/link:-:${_core} link"
  "tests/inkrail/e2e:-:${_platform}"
  "tests/ferrule:-:${_juce_filebrowser} app engine"
  "tests/ferrule/e2e:-:${_core} engine")

# Each folder's chief header (below framework/).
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

# The faults of one source file (appended to the list named by out): each project include
# outside allowed. folder is the file's folder below root, as TH_LAYERS names it.
function(_th_check_file root folder source allowed out)
  set(found "")
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  file(RELATIVE_PATH name ${root} ${source})
  get_filename_component(here ${source} DIRECTORY)
  foreach(line ${lines})
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(path "${CMAKE_MATCH_1}")
    string(STRIP "${line}" shown)
    if(folder STREQUAL "framework/juce/base" AND path MATCHES "^(juce_|JuceHeader)")
      list(APPEND found "${name}: ${shown}")
      continue()
    endif()
    if(path MATCHES "^\\.\\.?/")
      # Against the file's own folder, then named as its include root names it: a framework
      # or program header by its path there, a test's header by the folder its tests mirror.
      cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${here} NORMALIZE OUTPUT_VARIABLE resolved)
      file(RELATIVE_PATH path ${root} ${resolved})
      if(path MATCHES "^tests/support/")
        continue()
      endif()
      string(REGEX REPLACE "^(framework|apps/inkrail|apps/ferrule|tests)/" "" path "${path}")
    else()
      cmake_path(NORMAL_PATH path)
    endif()
    if(NOT path MATCHES "/")
      continue()  # a header beside the file, or of the test support
    endif()
    if(path MATCHES "^\\.\\./")
      list(APPEND found "${name}: ${shown}")  # climbs out of the include root
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" top "${path}")
    if(NOT top IN_LIST TH_PROJECT_FOLDERS)
      continue()  # a system or toolkit header
    endif()
    get_filename_component(dir "${path}" DIRECTORY)
    if(NOT dir IN_LIST allowed AND NOT path IN_LIST allowed)
      list(APPEND found "${name}: ${shown}")
    endif()
  endforeach()
  set(${out} ${${out}} ${found} PARENT_SCOPE)
endfunction()

# Checks the tree at root (by default the project's); with CHIEF_HEADERS OFF the chief
# headers are left alone (the check's own test).
function(th_check_layers)
  cmake_parse_arguments(ARG "" "ROOT;CHIEF_HEADERS" "" ${ARGN})
  set(root ${PROJECT_SOURCE_DIR})
  if(ARG_ROOT)
    set(root ${ARG_ROOT})
  endif()
  set(faults "")
  foreach(layer ${TH_LAYERS})
    string(REPLACE ":" ";" parts "${layer}")
    list(GET parts 0 folder)
    list(GET parts 2 allowed)
    string(REPLACE " " ";" allowed "${allowed}")
    file(GLOB sources ${root}/${folder}/*.h ${root}/${folder}/*.cpp)
    foreach(source ${sources})
      _th_check_file(${root} ${folder} ${source} "${allowed}" faults)
    endforeach()
  endforeach()

  if(NOT DEFINED ARG_CHIEF_HEADERS OR ARG_CHIEF_HEADERS)
    foreach(chief ${TH_CHIEF_HEADERS})
      get_filename_component(folder ${chief} DIRECTORY)
      file(GLOB headers RELATIVE ${root}/framework ${root}/framework/${folder}/*.h)
      list(REMOVE_ITEM headers ${chief})
      file(STRINGS ${root}/framework/${chief} listed REGEX "^#include \"")
      foreach(header ${headers})
        if(NOT "#include \"${header}\"" IN_LIST listed)
          list(APPEND faults "framework/${chief} does not include ${header}")
        endif()
      endforeach()
    endforeach()
  endif()

  if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "The layers: an include the folder may not use, or a chief header that misses a "
                        "header of its folder:\n  ${faults}")
  endif()

  # Each chief header compiles on its own, as part of its folder's library.
  foreach(layer ${TH_LAYERS})
    string(REPLACE ":" ";" parts "${layer}")
    list(GET parts 0 folder)
    list(GET parts 1 target)
    foreach(chief ${TH_CHIEF_HEADERS})
      get_filename_component(chief_folder ${chief} DIRECTORY)
      if("framework/${chief_folder}" STREQUAL folder AND TARGET ${target})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
          string(REPLACE "/" "_" stem ${chief_folder})
          set(unit ${PROJECT_BINARY_DIR}/chief-headers/${stem}.cpp)
          file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${chief}\"\n")
          target_sources(${target} PRIVATE ${unit})
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
