# Shared helpers of the project's CMake files.

# Warnings of the project's own code; third-party sources never get these.
add_library(th_warnings INTERFACE)
target_compile_options(th_warnings INTERFACE -Wall -Wextra)
# g++ has no unused-private-field warning; clang (fuzz builds) keeps to g++'s set here.
target_compile_options(th_warnings INTERFACE $<$<CXX_COMPILER_ID:Clang>:-Wno-unused-private-field>)
if(TH_WERROR)
  target_compile_options(th_warnings INTERFACE -Werror)
endif()

add_library(th_sanitize INTERFACE)
if(TH_SANITIZE)
  target_compile_options(th_sanitize INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(th_sanitize INTERFACE -fsanitize=address,undefined)
endif()
if(TH_TSAN AND (TH_SANITIZE OR TH_FUZZ))
  message(FATAL_ERROR "TH_TSAN builds alone: ThreadSanitizer cannot be combined with TH_SANITIZE or TH_FUZZ")
endif()
if(TH_TSAN)
  target_compile_options(th_sanitize INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(th_sanitize INTERFACE -fsanitize=thread)
endif()
if(TH_FUZZ)
  # Fuzz builds instrument every object of the project for coverage.
  target_compile_options(th_sanitize INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(th_sanitize INTERFACE -fsanitize=address,undefined)
endif()

# The message core (messages, handlers, loopers, ports and the pools under them) is built
# for link-time optimization where the build is not instrumented: a post and its dispatch
# cross these files a dozen times, and inlined across them a message costs a seventh fewer
# instructions. Their objects keep ordinary code as well, so that a program that does not
# ask for it (a test) links as before; the programs that ship and the benchmarks link with
# th_lto_link.
set(TH_LTO_CORE OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT (TH_SANITIZE OR TH_TSAN OR TH_FUZZ))
  include(CheckIPOSupported)
  check_ipo_supported(RESULT TH_LTO_CORE LANGUAGES CXX)
endif()
add_library(th_lto_link INTERFACE)
if(TH_LTO_CORE)
  target_link_options(th_lto_link INTERFACE -flto=auto)
endif()

# th_module(<target> [SOURCES <files>...] [EXCLUDE <files>...] [DEPS <libs>...])
# A library of every .cpp in the calling folder (adding a source file needs no CMake edit),
# less the EXCLUDE files; or, with SOURCES, of those files (names relative to the folder;
# a .cpp brings its .h along).
function(th_module target)
  cmake_parse_arguments(ARG "" "" "SOURCES;EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_SOURCES)
    set(sources "")
    set(headers "")
    foreach(file ${ARG_SOURCES})
      list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      string(REGEX REPLACE "\\.cpp$" ".h" header ${file})
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
        list(APPEND headers ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      endif()
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(file ${ARG_EXCLUDE})
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      string(REGEX REPLACE "\\.cpp$" ".h" header ${file})
      list(REMOVE_ITEM headers ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    endforeach()
  endif()
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/framework)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE th_warnings ${ARG_PRIVATE_DEPS})
    target_link_libraries(${target} PUBLIC th_sanitize)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/framework)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} th_sanitize)
  endif()
endfunction()

# th_tests(LABEL <label> LIBS <libs>... [GUI] [XVFB] [MAIN <main library>]
#          [TESTS <files>... | EXCLUDE <files>...] [OWN_DISPLAY <files>...])
# One GoogleTest program per *_test.cpp in the calling folder (less the EXCLUDE files; or
# only the TESTS files), each registered with CTest under the label. Every test program
# runs in a fresh temporary machine root (see tests/support/test_main.cpp); MAIN picks the
# variant of that main (th_test_main by default; th_test_main_juce_base and
# th_test_main_juce install the installer's edition first). GUI marks tests that need a
# toolkit: Qt tests run on the offscreen platform, XVFB tests need the DISPLAY that
# scripts/test.sh provides; the OWN_DISPLAY files run on an Xvfb display of their own
# (tests/support/own-display.sh), for tests that must not share the pointer and the
# keyboard focus with the other tests. With TH_GUI_TESTS off, GUI and XVFB tests are not built.
function(th_tests)
  if(NOT TH_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI;XVFB" "LABEL;MAIN" "LIBS;TESTS;EXCLUDE;OWN_DISPLAY" ${ARGN})
  if((ARG_GUI OR ARG_XVFB) AND NOT TH_GUI_TESTS)
    return()
  endif()
  if(NOT ARG_MAIN)
    set(ARG_MAIN th_test_main)
  endif()
  if(ARG_TESTS)
    list(TRANSFORM ARG_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE tests)
  else()
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(file ${ARG_EXCLUDE})
      list(REMOVE_ITEM tests ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
  endif()
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(file ${src} NAME)
    set(exe ${ARG_LABEL}_${name})
    string(REPLACE "-" "_" exe ${exe})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} ${ARG_MAIN} th_warnings)
    if(file IN_LIST ARG_OWN_DISPLAY)
      add_test(NAME ${exe} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/own-display.sh $<TARGET_FILE:${exe}>)
    else()
      add_test(NAME ${exe} COMMAND ${exe})
    endif()
    set(labels ${ARG_LABEL})
    if(ARG_GUI OR ARG_XVFB)
      list(APPEND labels gui)
    endif()
    set_tests_properties(${exe} PROPERTIES LABELS "${labels}" TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TH_SOURCE_DIR=${PROJECT_SOURCE_DIR};TH_BINARY_DIR=${PROJECT_BINARY_DIR}")
  endforeach()
endfunction()

# th_benchmarks(LIBS <libs>...): one Google Benchmark program per *_bench.cpp in the folder.
function(th_benchmarks)
  if(NOT TH_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  foreach(src ${benches})
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(file ${src} NAME)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark th_warnings th_lto_link)
  endforeach()
endfunction()

# th_fuzzers(LIBS <libs>...): one libFuzzer program per *_fuzz.cpp in the folder (fuzz builds only).
function(th_fuzzers)
  if(NOT TH_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
  foreach(src ${fuzzers})
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(file ${src} NAME)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} th_warnings)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY TH_FUZZ_TARGETS ${name})
  endforeach()
endfunction()
