# Configures the tiny project of editions/ twice: with one edition per program it
# configures; with a program that reaches both it fails, naming the program and the
# libraries. Run with -DTH_SOURCE_DIR=... -DWORK_DIR=... -P.
function(configure_case name mix result output)
  set(build ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${build})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${TH_SOURCE_DIR}/tests/cmake/editions -B ${build}
            -DTH_SOURCE_DIR=${TH_SOURCE_DIR} -DMIX=${mix}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

configure_case(apart OFF code text)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "one edition per program should configure:\n${text}")
endif()

configure_case(mixed ON code text)
if(code EQUAL 0)
  message(FATAL_ERROR "a program linking both editions configured without an error")
endif()
string(REGEX REPLACE "[ \n]+" " " flat "${text}")
foreach(expected "would link both" "installer: Qt edition (th_widgets, th_qt) and JUCE edition (th_juce)")
  string(FIND "${flat}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the error does not say \"${expected}\":\n${text}")
  endif()
endforeach()
string(FIND "${flat}" "viewer:" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "a program of one edition was named:\n${text}")
endif()
