# Configures the tiny project of layers/ on small trees: a tree whose includes keep to the
# layers configures; one with a forbidden include in each form the check must see fails,
# naming every such file and no allowed one. Run with -DTH_SOURCE_DIR=... -DWORK_DIR=... -P.
function(write_tree root)
  file(REMOVE_RECURSE ${root})
  # Allowed: each layer below, the file's own folder, system and toolkit headers, the
  # edition's own differences, a header beside the file, the test support.
  file(WRITE ${root}/framework/core/XString.h "#pragma once\n#include \"platform/Paths.h\"\n#include <string>\n")
  file(WRITE ${root}/framework/models/XListModel.h "#include \"core/XString.h\"\n  #include \"models/XListRow.h\"\n")
  file(WRITE ${root}/framework/qt/widgets/XButton.cpp
       "#include \"qt/views/XView.h\"\n#include <QWidget>\n#include \"editions/XQtEdition.h\"\n#include \"../views/XFont.h\"\n")
  file(WRITE ${root}/framework/juce/base/XThread.cpp "#include \"juce/base/XThread.h\"\n#include \"XFileOps.h\"\n")
  file(WRITE ${root}/framework/juce/filebrowser/XQFileManager.cpp "#include \"juce/widgets/XButton.h\"\n")
  file(WRITE ${root}/apps/ferrule/engine/Script.cpp "#include \"juce/base/XFileOps.h\"\n#include \"engine/Zip.h\"\n")
  file(WRITE ${root}/tests/models/list_test.cpp
       "#include \"models/XListModel.h\"\n#include \"editions/XJuceEdition.h\"\n#include \"../../support/TestRoot.h\"\n")
  file(WRITE ${root}/tests/juce/views/file_test.cpp "#include \"../base/FilesFixture.h\"\n")
endfunction()

function(configure_tree name root result output)
  set(build ${WORK_DIR}/${name}-build)
  file(REMOVE_RECURSE ${build})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${TH_SOURCE_DIR}/tests/cmake/layers -B ${build} -DTH_SOURCE_DIR=${TH_SOURCE_DIR}
            -DROOT=${root}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

set(clean ${WORK_DIR}/clean)
write_tree(${clean})
configure_tree(clean ${clean} code text)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "a tree that keeps to the layers should configure:\n${text}")
endif()

# Each forbidden include, in its own file.
set(bad ${WORK_DIR}/bad)
write_tree(${bad})
set(cases
  "framework/qt/views/Up.cpp|#include \"qt/widgets/XButton.h\""
  "framework/models/Indented.h|    #include \"qt/views/XView.h\""
  "framework/models/Spaced.h|#  include \"juce/views/XView.h\""
  "framework/core/Angled.h|#include <models/XListModel.h>"
  "framework/models/Climbing.h|#include \"core/../qt/views/XView.h\""
  "framework/qt/views/Relative.cpp|#include \"../widgets/XButton.h\""
  "framework/qt/views/OtherEdition.cpp|#include \"editions/XJuceEdition.h\""
  "framework/juce/base/Toolkit.cpp|#include <juce_core/juce_core.h>"
  "framework/juce/widgets/Registration.cpp|#include \"juce/filebrowser/XFileManagerControls.h\""
  "apps/inkrail/app/Mixed.cpp|#include \"juce/views/XView.h\""
  "apps/ferrule/engine/Gui.cpp|#include \"juce/views/XView.h\""
  "tests/models/edition_test.cpp|#include \"qt/views/XView.h\""
  "tests/juce/base/up_test.cpp|#include \"../views/ViewFixture.h\"")
set(names "")
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  file(WRITE ${bad}/${file} "${line}\n")
  list(APPEND names ${file})
endforeach()
configure_tree(bad ${bad} code text)
if(code EQUAL 0)
  message(FATAL_ERROR "a tree with forbidden includes configured without an error")
endif()
foreach(name ${names})
  string(FIND "${text}" "${name}:" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the error does not name ${name}:\n${text}")
  endif()
endforeach()
foreach(allowed framework/core/XString.h framework/models/XListModel.h framework/qt/widgets/XButton.cpp
        framework/juce/base/XThread.cpp framework/juce/filebrowser/XQFileManager.cpp apps/ferrule/engine/Script.cpp
        tests/models/list_test.cpp tests/juce/views/file_test.cpp)
  string(FIND "${text}" "${allowed}:" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "an allowed include was named (${allowed}):\n${text}")
  endif()
endforeach()
