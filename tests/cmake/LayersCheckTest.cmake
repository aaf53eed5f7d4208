# Configures the tiny project of layers/ on small trees: a tree whose includes keep to the
# layers configures; one with a forbidden include in each form the check must see fails,
# naming every such file and no allowed one; and each way round the check that a tree may
# try (a header reached beside the file in a subfolder, a folder the table does not list, a
# file of another ending or of an ending in capitals, a tool's file, a generated header's
# template, a header generated into the build tree, a file of the build tree, a symbolic link,
# a chief header that misses a header) fails, naming it; the build's own step (-P mode) sees
# what configuring sees; and building one library runs that step first. Every case runs; the
# failures are reported together. Run with -DTH_SOURCE_DIR=... -DWORK_DIR=... -P.
cmake_minimum_required(VERSION 3.25)
include(${TH_SOURCE_DIR}/cmake/Layers.cmake)

function(fail text)
  set_property(GLOBAL APPEND PROPERTY failures "${text}")
endfunction()

function(write_tree root)
  file(REMOVE_RECURSE ${root})
  # Allowed: each layer below, the file's own folder, system and toolkit headers, the
  # edition's own differences, a header beside the file, the test support, a test folder's
  # helpers for the folder testing what uses it, the named helpers of the folder above.
  file(WRITE ${root}/framework/core/XString.h "#pragma once\n#include \"platform/Paths.h\"\n#include <string>\n")
  file(WRITE ${root}/framework/models/XListModel.h "#include \"core/XString.h\"\n  #include \"models/XListRow.h\"\n")
  file(WRITE ${root}/framework/qt/widgets/XButton.cpp
       "#include \"qt/views/XView.h\"\n#include <QWidget>\n#include \"editions/XQtEdition.h\"\n#include \"../views/XFont.h\"\n")
  file(WRITE ${root}/framework/juce/base/XThread.cpp "#include \"juce/base/XThread.h\"\n#include \"XFileOps.h\"\n")
  file(WRITE ${root}/framework/juce/filebrowser/XQFileManager.cpp "#include \"juce/widgets/XButton.h\"\n")
  # (A toolkit header is a fault in the toolkit-free folder only.)
  file(WRITE ${root}/apps/ferrule/app/Window.cpp "#include <juce_core/juce_core.h>\n#include \"juce/widgets/XButton.h\"\n")
  file(WRITE ${root}/apps/ferrule/engine/Script.cpp "#include \"juce/base/XFileOps.h\"\n#include \"engine/Zip.h\"\n")
  file(WRITE ${root}/tests/support/TestRoot.h "#pragma once\n#include <filesystem>\n")
  file(WRITE ${root}/tests/models/list_test.cpp
       "#include \"models/XListModel.h\"\n#include \"editions/XJuceEdition.h\"\n#include \"../../support/TestRoot.h\"\n")
  file(WRITE ${root}/tests/juce/views/file_test.cpp "#include \"../base/FilesFixture.h\"\n#include \"TestRoot.h\"\n")
  file(WRITE ${root}/tests/ferrule/RawZip.h "#pragma once\n#include <zlib.h>\n")
  file(WRITE ${root}/tests/ferrule/FerruleTestSupport.h "#pragma once\n#include \"juce/views/XView.h\"\n")
  file(WRITE ${root}/tests/ferrule/e2e/install_test.cpp "#include \"../RawZip.h\"\n#include \"engine/Zip.h\"\n")
  file(WRITE ${root}/tests/inkrail/link/SimProcess.h "#pragma once\n#include \"TestRoot.h\"\n")
  file(WRITE ${root}/tests/inkrail/e2e/program_test.cpp "#include \"SimProcess.h\"\n#include \"platform/Paths.h\"\n")
  file(WRITE ${root}/tests/inkrail/link/sim_test.cpp "#include \"SurfaceProtocol.h\"\n#include \"link/XDecoder.h\"\n")
  file(WRITE ${root}/tools/surface-sim/SurfaceProtocol.h "#pragma once\n#include <cstdint>\n")
  file(WRITE ${root}/tools/surface-sim/main.cpp "#include \"SurfaceProtocol.h\"\n#include \"platform/Midi.h\"\n")
  file(WRITE ${root}/tools/idle-baseline/main.cpp "#include <QWidget>\n")
endfunction()
set(allowed_files framework/core/XString.h framework/models/XListModel.h framework/qt/widgets/XButton.cpp
    framework/juce/base/XThread.cpp framework/juce/filebrowser/XQFileManager.cpp apps/ferrule/app/Window.cpp
    apps/ferrule/engine/Script.cpp tests/models/list_test.cpp tests/juce/views/file_test.cpp tests/ferrule/e2e/install_test.cpp
    tests/inkrail/link/SimProcess.h tests/inkrail/e2e/program_test.cpp tests/inkrail/link/sim_test.cpp
    tools/surface-sim/SurfaceProtocol.h tools/surface-sim/main.cpp tools/idle-baseline/main.cpp)

# Each folder's chief header, listing every header of its folder.
function(write_chiefs root)
  foreach(chief IN LISTS TH_CHIEF_HEADERS)
    get_filename_component(folder ${chief} DIRECTORY)
    file(GLOB headers RELATIVE ${root}/framework ${root}/framework/${folder}/*.h)
    list(REMOVE_ITEM headers ${chief})
    set(text "#pragma once\n")
    foreach(header IN LISTS headers)
      string(APPEND text "#include \"${header}\"\n")
    endforeach()
    file(WRITE ${root}/framework/${chief} "${text}")
  endforeach()
endfunction()

# Configures the tree at root; CHIEF checks the chief headers, LAYERS are table lines to use,
# SETUP is CMake code the project runs first (${CMAKE_BINARY_DIR} its build tree), STEP builds
# th_core with the check as a step of the build (with Ninja where there is one), AFTER is CMake
# code run once th_core is defined.
function(configure_tree name root result output)
  cmake_parse_arguments(ARG "CHIEF;STEP" "SETUP;AFTER" "LAYERS" ${ARGN})
  set(build ${WORK_DIR}/${name}-build)
  file(REMOVE_RECURSE ${build})
  string(REPLACE ";" "\\;" layers "${ARG_LAYERS}")
  set(options "")
  if(ARG_SETUP)
    file(WRITE ${WORK_DIR}/${name}-setup.cmake "${ARG_SETUP}\n")
    list(APPEND options -DSETUP=${WORK_DIR}/${name}-setup.cmake)
  endif()
  if(ARG_AFTER)
    file(WRITE ${WORK_DIR}/${name}-after.cmake "${ARG_AFTER}\n")
    list(APPEND options -DAFTER=${WORK_DIR}/${name}-after.cmake)
  endif()
  if(ARG_STEP)
    list(APPEND options -DSTEP=ON)
    find_program(ninja NAMES ninja ninja-build)
    if(ninja)
      list(APPEND options -G Ninja)
    endif()
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${TH_SOURCE_DIR}/tests/cmake/layers -B ${build} -DTH_SOURCE_DIR=${TH_SOURCE_DIR}
            -DROOT=${root} -DCHIEF=${ARG_CHIEF} "-DLAYERS=${layers}" ${options}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

set(clean ${WORK_DIR}/clean)
write_tree(${clean})
configure_tree(clean ${clean} code text)
if(NOT code EQUAL 0)
  fail("a tree that keeps to the layers should configure:\n${text}")
endif()

set(chief ${WORK_DIR}/chief)
write_tree(${chief})
write_chiefs(${chief})
configure_tree(chief ${chief} code text CHIEF)
if(NOT code EQUAL 0)
  fail("a tree whose chief headers list their folders' headers should configure:\n${text}")
endif()

# Each forbidden include, in its own file.
set(bad ${WORK_DIR}/bad)
write_tree(${bad})
set(cases
  "framework/qt/views/Up.cpp|#include \"qt/widgets/XButton.h\""
  "framework/models/Indented.h|    #include \"qt/views/XView.h\""
  "framework/models/Spaced.h|#  include \"juce/views/XView.h\""
  "framework/models/Next.h|#include_next <qt/views/XView.h>"
  "framework/core/Angled.h|#include <models/XListModel.h>"
  "framework/models/Climbing.h|#include \"core/../qt/views/XView.h\""
  "framework/qt/views/Relative.cpp|#include \"../widgets/XButton.h\""
  "framework/qt/views/OtherEdition.cpp|#include \"editions/XJuceEdition.h\""
  "framework/juce/base/Toolkit.cpp|#include <juce_core/juce_core.h>"
  "framework/juce/widgets/Registration.cpp|#include \"juce/filebrowser/XFileBrowserControls.h\""
  "apps/inkrail/app/Mixed.cpp|#include \"juce/views/XView.h\""
  "apps/ferrule/engine/Gui.cpp|#include \"juce/views/XView.h\""
  "tests/models/edition_test.cpp|#include \"qt/views/XView.h\""
  "tests/juce/base/up_test.cpp|#include \"../views/ViewFixture.h\""
  # A test subfolder takes the named helpers of the folder above, not the others.
  "tests/ferrule/e2e/gui_test.cpp|#include \"../FerruleTestSupport.h\""
  # The tools are read by their own lines.
  "tools/surface-sim/Window.cpp|#include \"qt/views/XView.h\""
  "tools/idle-baseline/juce_main.cpp|#include \"juce/base/XThread.h\"")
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
  fail("a tree with forbidden includes configured without an error")
endif()
foreach(name ${names})
  string(FIND "${text}" "${name}:" at)
  if(at EQUAL -1)
    fail("the error does not name ${name}:\n${text}")
  endif()
endforeach()
foreach(allowed IN LISTS allowed_files)
  string(FIND "${text}" "${allowed}:" at)
  if(NOT at EQUAL -1)
    fail("an allowed include was named (${allowed}):\n${text}")
  endif()
endforeach()

# A way round: the clean tree (with its chief headers and CHIEF checking them when BASE is
# chief), with FILES written ("<path>|<text>") and REMOVE removed. Configuring must fail (or,
# with PASS, succeed) and the error must say each of SAYS, whitespace runs taken as one space.
function(way_round name)
  cmake_parse_arguments(ARG "PASS" "BASE;SETUP" "FILES;REMOVE;LINKS;SAYS;LAYERS" ${ARGN})
  set(root ${WORK_DIR}/${name})
  write_tree(${root})
  set(options "")
  if(ARG_BASE STREQUAL "chief")
    write_chiefs(${root})
    set(options CHIEF)
  endif()
  foreach(entry IN LISTS ARG_FILES)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} file)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${entry}" ${bar} -1 text)
    file(WRITE ${root}/${file} "${text}\n")
  endforeach()
  foreach(file IN LISTS ARG_REMOVE)
    file(REMOVE ${root}/${file})
  endforeach()
  foreach(entry IN LISTS ARG_LINKS)  # "<link>|<what it points to>"
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 link)
    list(GET parts 1 target)
    file(CREATE_LINK ${target} ${root}/${link} SYMBOLIC)
  endforeach()
  if(ARG_SETUP)
    list(APPEND options SETUP "${ARG_SETUP}")
  endif()
  configure_tree(${name} ${root} code text ${options} LAYERS ${ARG_LAYERS})
  if(ARG_PASS)
    if(NOT code EQUAL 0)
      fail("${name}: should configure:\n${text}")
    endif()
    return()
  endif()
  if(code EQUAL 0)
    fail("${name}: configured without an error")
    return()
  endif()
  string(REGEX REPLACE "[ \t\n]+" " " flat "${text}")
  foreach(expected IN LISTS ARG_SAYS)
    string(FIND "${flat}" "${expected}" at)
    if(at EQUAL -1)
      fail("${name}: the error does not say \"${expected}\":\n${text}")
    endif()
  endforeach()
endfunction()

# A subfolder's header, reached by a quoted path beside the including file, that includes a
# layer above: its folder has no line; with one, the header is read by it, and the include
# that reaches it is judged by the folder it is in.
way_round(subfolder
  FILES "framework/core/XLog.cpp|#include \"detail/Up.h\""
        "framework/core/detail/Up.h|#pragma once\n#include \"models/XListModel.h\""
  SAYS "framework/core/detail holds sources (framework/core/detail/Up.h)")
way_round(subfolder_listed
  FILES "framework/core/XLog.cpp|#include \"detail/Up.h\""
        "framework/core/detail/Up.h|#pragma once\n#include \"models/XListModel.h\""
  LAYERS [[framework/core:th_core:${_core} framework/core/detail]] [[framework/core/detail:-:${_core}]]
  SAYS "framework/core/detail/Up.h: #include \"models/XListModel.h\"")
way_round(subfolder_not_named
  FILES "framework/core/XLog.cpp|#include \"detail/Up.h\"" "framework/core/detail/Up.h|#pragma once"
  LAYERS [[framework/core/detail:-:${_core}]]
  SAYS "framework/core/XLog.cpp: #include \"detail/Up.h\" (framework/core/detail/Up.h)")
way_round(subfolder_named PASS
  FILES "framework/core/XLog.cpp|#include \"detail/Up.h\"" "framework/core/detail/Up.h|#pragma once"
  LAYERS [[framework/core:th_core:${_core} framework/core/detail]] [[framework/core/detail:-:${_core}]])
# A header without a folder that is neither beside the file nor under an include root, but in
# a folder above, and one under another test folder's include root.
way_round(folderless
  FILES "framework/core/Sneaky.cpp|#include \"XListModel.h\""
        "tests/core/sibling_test.cpp|#include \"SimProcess.h\""
  SAYS "framework/core/Sneaky.cpp: #include \"XListModel.h\" (framework/models/XListModel.h)"
       "tests/core/sibling_test.cpp: #include \"SimProcess.h\" (tests/inkrail/link/SimProcess.h)")

# Folders with sources and no line in the table: each named, with the line to add.
way_round(unlisted
  FILES "tests/ferrule/e2e/more/more_test.cpp|#include \"core/XString.h\""
        "apps/tool/main.cpp|int main() {}"
        "framework/models/detail/XRow.h|#pragma once"
  SAYS "tests/ferrule/e2e/more holds sources (tests/ferrule/e2e/more/more_test.cpp)"
       "[[tests/ferrule/e2e/more:-:\${_tests_core} apps/ferrule/engine tests/ferrule/RawZip.h tests/ferrule/TreeSnapshot.h]]"
       "apps/tool holds sources (apps/tool/main.cpp)" "[[apps/tool:-:<what it may include>]]"
       "framework/models/detail holds sources" "[[framework/models/detail:-:\${_models}]]"
       "Its chief header goes in TH_CHIEF_HEADERS")

# A tool's header that the headless link tests include is judged by its folder's line, and a
# file beside it too; a tool folder the table does not list is named.
way_round(tools
  FILES "tools/surface-sim/SurfaceProtocol.h|#pragma once\n#include \"models/XListModel.h\""
        "tools/surface-sim/main.cpp|#include \"SurfaceProtocol.h\"\n#include \"qt/views/XView.h\""
        "tools/bench/run.cpp|int main() {}"
  SAYS "tools/surface-sim/SurfaceProtocol.h: #include \"models/XListModel.h\""
       "tools/surface-sim/main.cpp: #include \"qt/views/XView.h\""
       "tools/bench holds sources (tools/bench/run.cpp)")
# A file of the source tree outside the checked trees, reached by a path, is read and judged
# by its folder, which has no line.
way_round(outside
  FILES "framework/core/XLog.cpp|#include \"../../shared/Up.h\""
        "shared/Up.h|#pragma once\n#include \"qt/views/XView.h\""
  SAYS "framework/core/XLog.cpp: #include \"../../shared/Up.h\" (shared/Up.h)"
       "shared holds sources (shared/Up.h)")

# A header configure_file makes from a template: the template is read as a file of its own
# folder, and an include of the header is judged by the template's folder.
way_round(generated
  FILES "framework/core/XBuild.h.in|#pragma once\n#include \"models/XListModel.h\""
        "framework/core/XLog.cpp|#include \"core/XBuild.h\""
        "framework/models/XStamp.h.in|#pragma once"
        "framework/core/XTime.cpp|#include \"XStamp.h\""
  SAYS "framework/core/XBuild.h.in: #include \"models/XListModel.h\""
       "framework/core/XTime.cpp: #include \"XStamp.h\" (framework/models/XStamp.h.in)")
# A header generated at configure time into the build tree and found through a target's include
# folder, whatever wrote it (file(WRITE), configure_file from a template of another name): it
# is a file of the folder whose build folder holds it, read by that folder's line, and an
# include of it is judged by that folder; one written elsewhere in the build tree is refused.
way_round(generated_write
  SETUP [[
file(WRITE ${CMAKE_BINARY_DIR}/framework/core/XCoreGen.h "#pragma once\n#include \"models/XListModel.h\"\n")
add_library(core_gen INTERFACE)
target_include_directories(core_gen INTERFACE ${CMAKE_BINARY_DIR}/framework/core)]]
  FILES "framework/core/XLog.cpp|#include \"XCoreGen.h\""
  SAYS "${WORK_DIR}/generated_write-build/framework/core/XCoreGen.h: #include \"models/XListModel.h\"")
way_round(generated_configure
  SETUP [[
configure_file(${ROOT}/framework/models/Stamp.h.tmpl ${CMAKE_BINARY_DIR}/framework/models/gen/XStamp.h COPYONLY)
configure_file(${ROOT}/framework/core/Build.tmpl ${CMAKE_BINARY_DIR}/framework/core/XBuild.h)
add_library(stamp INTERFACE)
target_include_directories(stamp INTERFACE $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/framework/models/gen>
                                           $<INSTALL_INTERFACE:include>)
add_library(build_info INTERFACE)
target_include_directories(build_info INTERFACE ${CMAKE_BINARY_DIR}/framework/core/)]]
  FILES "framework/models/Stamp.h.tmpl|#pragma once"
        "framework/core/Build.tmpl|#pragma once\n#include \"models/XListModel.h\""
        "framework/core/XTime.cpp|#include \"XStamp.h\"\n#include <XBuild.h>"
  SAYS "framework/core/XTime.cpp: #include \"XStamp.h\" (${WORK_DIR}/generated_configure-build/framework/models/gen/XStamp.h)"
       "${WORK_DIR}/generated_configure-build/framework/core/XBuild.h: #include \"models/XListModel.h\"")
way_round(generated_elsewhere
  SETUP [[
file(WRITE ${CMAKE_BINARY_DIR}/gen/XOther.h "#pragma once\n")
add_library(gen INTERFACE)
target_include_directories(gen INTERFACE ${CMAKE_BINARY_DIR}/gen)]]
  FILES "framework/core/XLog.cpp|#include \"XOther.h\""
  SAYS "framework/core/XLog.cpp: #include \"XOther.h\" (${WORK_DIR}/generated_elsewhere-build/gen/XOther.h)")
# (A folder's generated header that keeps to its folder's line passes, included by its folder
# and by one that may use it.)
way_round(generated_own PASS
  SETUP [[
file(WRITE ${CMAKE_BINARY_DIR}/framework/core/XCoreGen.h "#pragma once\n#include \"platform/Paths.h\"\n")
add_library(core_gen INTERFACE)
target_include_directories(core_gen INTERFACE ${CMAKE_BINARY_DIR}/framework/core)]]
  FILES "framework/core/XLog.cpp|#include \"XCoreGen.h\"" "framework/models/XRow.h|#include \"XCoreGen.h\"")

# A full path: into the source tree it is judged by the file it names; into the build tree it
# is refused.
way_round(full_path
  FILES "framework/core/XAbs.cpp|#include \"${WORK_DIR}/full_path/framework/qt/views/XView.h\""
        "framework/qt/views/XView.h|#pragma once"
        "framework/core/XGen.cpp|#include \"${WORK_DIR}/full_path-build/gen/XGen.h\""
        "framework/core/XSys.cpp|#include \"/usr/include/stdio.h\""
  SAYS "framework/core/XAbs.cpp: #include" "framework/core/XGen.cpp: #include")
# (A system header by its full path passes.)
way_round(full_path_system PASS FILES "framework/core/XSys.cpp|#include \"/usr/include/stdio.h\"")

# A symbolic link to a header of a higher layer, or to a folder, would pass as a file of the
# folder it sits in: both are refused.
way_round(links
  FILES "framework/qt/views/XView.h|#pragma once"
  LINKS "framework/core/XView.h|../qt/views/XView.h" "framework/core/views|../qt/views"
  SAYS "framework/core/XView.h is a symbolic link" "framework/core/views is a symbolic link")

# A line naming a folder as an include root names it rather than by its path.
way_round(table_entry
  LAYERS [[tests/ferrule/e2e:-:${_tests_core} engine]]
  SAYS "TH_LAYERS: the line of tests/ferrule/e2e names \"engine\"")

# Sources and headers of every ending, and a file of any ending that one of them includes.
way_round(inl
  FILES "framework/core/XLog.inl|#include \"models/XListModel.h\""
  SAYS "framework/core/XLog.inl: #include \"models/XListModel.h\"")
set(endings_files "")
set(endings_says "")
foreach(ending hpp hh hxx cc cxx c++ c ipp tcc C CPP H Hpp)
  list(APPEND endings_files "framework/core/XFile_${ending}.${ending}|#include \"qt/views/XView.h\"")
  list(APPEND endings_says "framework/core/XFile_${ending}.${ending}: #include \"qt/views/XView.h\"")
endforeach()
way_round(endings
  FILES ${endings_files} "framework/core/XTable.cpp|#include \"XTable.def\""
        "framework/core/XTable.def|#include \"models/XListModel.h\""
  SAYS ${endings_says} "framework/core/XTable.def: #include \"models/XListModel.h\"")

# A folder holding only a source of an ending in capitals (which the compiler takes) is named.
way_round(capitals
  FILES "apps/tool/main.CPP|int main() {}" "apps/other/main.c++|int main() {}"
  SAYS "apps/tool holds sources (apps/tool/main.CPP)" "apps/other holds sources (apps/other/main.c++)")

# Chief headers: one missing a header of its folder (of any header ending, or listed only in a
# comment), one gone, a framework folder without one.
way_round(chief_missing BASE chief
  FILES "framework/core/XNew.h|#pragma once"
  SAYS "framework/core/XCore.h does not include core/XNew.h")
way_round(chief_hpp BASE chief
  FILES "framework/models/XNew.hpp|#pragma once"
  SAYS "framework/models/XModels.h does not include models/XNew.hpp")
way_round(chief_commented BASE chief
  FILES "framework/qt/views/XOld.h|#pragma once" "framework/qt/views/XQt.h|#pragma once\n// #include \"qt/views/XOld.h\""
  SAYS "framework/qt/views/XQt.h does not include qt/views/XOld.h")
way_round(chief_gone BASE chief
  REMOVE framework/editions/XEditions.h
  SAYS "framework/editions/XEditions.h: the chief header of framework/editions is missing")
way_round(chief_subfolder BASE chief
  FILES "framework/core/detail/Up.h|#pragma once"
  LAYERS [[framework/core/detail:-:${_core}]]
  SAYS "framework/core/detail has no chief header")
way_round(chief_capitals BASE chief
  FILES "framework/models/XNew.H|#pragma once"
  SAYS "framework/models/XModels.h does not include models/XNew.H")
# A header internal to its folder stays out of the chief header.
way_round(chief_internal_left_out PASS BASE chief
  FILES "framework/core/XSecret.h|// Internal to the core: what two of its files share.\n#pragma once")
way_round(chief_internal_included BASE chief
  FILES "framework/core/XSecret.h|// Internal to the core: what two of its files share.\n#pragma once"
        "framework/core/XCore.h|#pragma once\n#include \"core/XString.h\"\n#include \"core/XSecret.h\""
  SAYS "framework/core/XCore.h includes core/XSecret.h, which is internal to its folder")

# The build's step reads the tree as it is when the build runs: it passes on a tree that keeps
# to the layers and fails, naming the file, once an upward include is added.
set(step ${WORK_DIR}/step)
write_tree(${step})
write_chiefs(${step})
set(step_command ${CMAKE_COMMAND} -DTH_SOURCE_DIR=${step} -DTH_BINARY_DIR=${WORK_DIR}/step-build -P
                 ${TH_SOURCE_DIR}/cmake/LayersCheck.cmake)
execute_process(COMMAND ${step_command} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  fail("the build step fails on a tree that keeps to the layers:\n${out}${err}")
endif()
file(WRITE ${step}/framework/core/XLater.cpp "#include \"models/XListModel.h\"\n")
execute_process(COMMAND ${step_command} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${out}${err}" "framework/core/XLater.cpp: #include \"models/XListModel.h\"" at)
if(code EQUAL 0 OR at EQUAL -1)
  fail("the build step does not refuse an include added to the tree:\n${out}${err}")
endif()

# The build's step reads the generated headers as they are when the build runs, through the
# include folders the configuring found.
set(step_gen ${WORK_DIR}/step_gen)
write_tree(${step_gen})
write_chiefs(${step_gen})
file(WRITE ${step_gen}/framework/core/XLog.cpp "#include \"XCoreGen.h\"\n")
configure_tree(step_gen ${step_gen} code text SETUP [[
file(WRITE ${CMAKE_BINARY_DIR}/framework/core/XCoreGen.h "#pragma once\n")
add_library(core_gen INTERFACE)
target_include_directories(core_gen INTERFACE ${CMAKE_BINARY_DIR}/framework/core)]])
if(NOT code EQUAL 0)
  fail("a tree with a generated header that keeps to the layers should configure:\n${text}")
else()
  file(WRITE ${WORK_DIR}/step_gen-build/framework/core/XCoreGen.h "#pragma once\n#include \"models/XListModel.h\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DTH_SOURCE_DIR=${step_gen} -DTH_BINARY_DIR=${WORK_DIR}/step_gen-build -P
                          ${TH_SOURCE_DIR}/cmake/LayersCheck.cmake
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}${err}" "step_gen-build/framework/core/XCoreGen.h: #include \"models/XListModel.h\"" at)
  if(code EQUAL 0 OR at EQUAL -1)
    fail("the build step does not read a generated header changed after configuring:\n${out}${err}")
  endif()
endif()

# Building a single library (not the whole build) runs the check first: in a fresh build
# th_core builds after the check, and fails once an upward include is added to the tree.
set(library ${WORK_DIR}/library)
write_tree(${library})
write_chiefs(${library})
file(WRITE ${library}/framework/core/XCount.c "int XCount(void) { return 1; }\n")
configure_tree(library ${library} code text STEP)
if(NOT code EQUAL 0)
  fail("a tree with a library should configure:\n${text}")
else()
  set(build_core ${CMAKE_COMMAND} --build ${WORK_DIR}/library-build --target th_core)
  execute_process(COMMAND ${build_core} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}${err}" "Checking the layers" at)
  if(NOT code EQUAL 0 OR at EQUAL -1)
    fail("building th_core in a fresh build does not run the layer check, or fails:\n${out}${err}")
  endif()
  file(WRITE ${library}/framework/core/XLater.h "#include \"models/XListModel.h\"\n")
  execute_process(COMMAND ${build_core} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}${err}" "framework/core/XLater.h: #include \"models/XListModel.h\"" at)
  if(code EQUAL 0 OR at EQUAL -1)
    fail("building th_core does not refuse an include added to the tree:\n${out}${err}")
  endif()
endif()

# A header internal to its folder serves that folder (and the test folder mirroring it) only:
# included from another folder, even one that may use the folder, it is refused.
set(internal ${WORK_DIR}/internal)
write_tree(${internal})
file(WRITE ${internal}/framework/platform/XMidiPorts.h "// Internal to the MIDI layer.\n#pragma once\n")
file(WRITE ${internal}/framework/platform/Midi.cpp "#include \"platform/XMidiPorts.h\"\n")
file(WRITE ${internal}/tests/platform/midi_test.cpp "#include \"platform/XMidiPorts.h\"\n")
file(WRITE ${internal}/framework/core/XLog.cpp "#include \"platform/XMidiPorts.h\"\n")
configure_tree(internal ${internal} code text)
string(FIND "${text}" "framework/core/XLog.cpp: #include \"platform/XMidiPorts.h\"" at)
if(code EQUAL 0 OR at EQUAL -1 OR text MATCHES "Midi\\.cpp:|midi_test\\.cpp:")
  fail("a header internal to the platform folder, included from the core, should be refused (and only there):\n${text}")
endif()

# What the compiler read, whatever brought it in: with Ninja, the build judges the headers
# each object read once it is built. Each way in the build adds, which no #include line shows,
# fails the build naming the object and the header; the tree without it builds.
find_program(ninja NAMES ninja ninja-build)
if(ninja)
  set(outside ${WORK_DIR}/outside-headers)
  file(WRITE ${outside}/XOutside.h "#pragma once\n")
  set(object "CMakeFiles/th_core.dir/.*/framework/core/XCount\\.c\\.o")
  # <case>|<CMake code run once th_core is defined>|<what the failure names>
  set(models_header "\${ROOT}/framework/models/XModelsOnly.h")
  set(ways
      "forced|target_compile_options(th_core PRIVATE -include ${models_header})|${object}: read framework/models/XModelsOnly.h, which framework/core may not use"
      "precompiled|target_precompile_headers(th_core PRIVATE ${models_header})|: read framework/models/XModelsOnly.h, which framework/core may not use"
      "outside|target_include_directories(th_core PRIVATE ${outside})|${object}: read ${outside}/XOutside.h, outside the source tree"
      "internal|target_compile_options(th_core PRIVATE -include \${ROOT}/framework/platform/XMidiPorts.h)|${object}: read framework/platform/XMidiPorts.h, which is internal to framework/platform"
      "none||")
  foreach(way IN LISTS ways)
    string(REPLACE "|" ";" parts "${way}")
    list(GET parts 0 name)
    list(GET parts 1 code_text)
    list(GET parts 2 expected)
    set(root ${WORK_DIR}/deps-${name})
    write_tree(${root})
    file(WRITE ${root}/framework/models/XModelsOnly.h "#pragma once\n")
    write_chiefs(${root})
    file(WRITE ${root}/framework/platform/XMidiPorts.h "// Internal to the MIDI layer.\n#pragma once\n")
    set(source "int XCount(void) { return 1; }\n")
    if(name STREQUAL "outside")
      # (In angle brackets, reaching no file of the tree: what the include lines show passes.)
      set(source "#include <XOutside.h>\n${source}")
    endif()
    file(WRITE ${root}/framework/core/XCount.c "${source}")
    configure_tree(deps-${name} ${root} code text STEP AFTER "${code_text}")
    if(NOT code EQUAL 0)
      fail("${name}: the tree should configure (the build adds the include):\n${text}")
      continue()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/deps-${name}-build
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX REPLACE "[ \t\n]+" " " text "${out}${err}")
    if(name STREQUAL "none")
      if(NOT code EQUAL 0 OR NOT text MATCHES "Checking the headers the objects read")
        fail("a tree whose objects read what they may should build, with the check:\n${text}")
      endif()
    elseif(code EQUAL 0 OR NOT text MATCHES "${expected}")
      fail("${name}: the build should fail naming \"${expected}\":\n${text}")
    endif()
  endforeach()
endif()

get_property(failures GLOBAL PROPERTY failures)
if(failures)
  list(LENGTH failures count)
  list(JOIN failures "\n\n" failures)
  message(FATAL_ERROR "${count} failure(s) of the layer check:\n\n${failures}")
endif()
