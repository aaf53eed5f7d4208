# The framework's layers, each on the ones before it: the platform layer, the message core,
# the toolkit-free models, then the two toolkit editions, which never meet, and the
# programs. th_check_layers() fails the configuration when a file of the framework includes
# a project header of a layer it may not use, and compiles each folder's chief header (the
# header that includes every public header of its folder) into the folder's library, after
# checking that it lists all of them.

# <folder below framework/> : <its library> : <the header paths it may include>
set(TH_LAYERS
  "platform:th_platform:platform/"
  "core:th_core:platform/ core/"
  "models:th_models:platform/ core/ models/"
  "editions:th_editions:platform/ core/ models/ editions/"
  "qt/views:th_qt:platform/ core/ models/ editions/XQtEdition.h qt/"
  "qt/widgets:th_widgets:platform/ core/ models/ editions/XQtEdition.h qt/"
  "qt/filebrowser:th_filebrowser:platform/ core/ models/ editions/XQtEdition.h qt/"
  # The JUCE edition's base builds without JUCE: no JUCE header, none of the edition's others.
  "juce/base:th_juce_base:platform/ core/ models/ editions/XJuceEdition.h juce/base/"
  "juce/views:th_juce:platform/ core/ models/ editions/XJuceEdition.h juce/"
  "juce/widgets:th_widgets_juce:platform/ core/ models/ editions/XJuceEdition.h juce/"
  "juce/filebrowser:th_widgets_juce:platform/ core/ models/ editions/XJuceEdition.h juce/")

# Each folder's chief header.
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

function(th_check_layers)
  set(root ${PROJECT_SOURCE_DIR}/framework)
  set(faults "")
  foreach(layer ${TH_LAYERS})
    string(REPLACE ":" ";" parts "${layer}")
    list(GET parts 0 folder)
    list(GET parts 2 allowed)
    string(REPLACE " " ";" allowed "${allowed}")
    file(GLOB sources ${root}/${folder}/*.h ${root}/${folder}/*.cpp)
    foreach(source ${sources})
      file(STRINGS ${source} lines REGEX "^#include [\"<]")
      foreach(line ${lines})
        if(folder STREQUAL "juce/base" AND line MATCHES "^#include <juce_")
          list(APPEND faults "framework/${folder}: ${line}")
          continue()
        endif()
        if(NOT line MATCHES "^#include \"([^\"]+)\"")
          continue()
        endif()
        set(path ${CMAKE_MATCH_1})
        if(NOT path MATCHES "/")
          continue()  # a header beside the file
        endif()
        set(ok FALSE)
        foreach(prefix ${allowed})
          string(FIND "${path}" "${prefix}" at)
          if(at EQUAL 0)
            set(ok TRUE)
          endif()
        endforeach()
        if(NOT ok)
          file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
          list(APPEND faults "${name}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()

  foreach(chief ${TH_CHIEF_HEADERS})
    get_filename_component(folder ${chief} DIRECTORY)
    file(GLOB headers RELATIVE ${root} ${root}/${folder}/*.h)
    list(REMOVE_ITEM headers ${chief})
    file(STRINGS ${root}/${chief} listed REGEX "^#include \"")
    foreach(header ${headers})
      if(NOT "#include \"${header}\"" IN_LIST listed)
        list(APPEND faults "framework/${chief} does not include ${header}")
      endif()
    endforeach()
  endforeach()

  if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "The framework's layers: an include the layer may not use, or a chief header that "
                        "misses a header of its folder:\n  ${faults}")
  endif()

  # Each chief header compiles on its own, as part of its folder's library.
  foreach(layer ${TH_LAYERS})
    string(REPLACE ":" ";" parts "${layer}")
    list(GET parts 0 folder)
    list(GET parts 1 target)
    foreach(chief ${TH_CHIEF_HEADERS})
      get_filename_component(chief_folder ${chief} DIRECTORY)
      if(chief_folder STREQUAL folder AND TARGET ${target})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
          string(REPLACE "/" "_" stem ${folder})
          set(unit ${PROJECT_BINARY_DIR}/chief-headers/${stem}.cpp)
          file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${chief}\"\n")
          target_sources(${target} PRIVATE ${unit})
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
