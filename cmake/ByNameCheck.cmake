# The by-name check as a build step: cmake -DTH_SOURCE_DIR=<source root> -P ByNameCheck.cmake.
# It reads apps/ferrule as it is now, so a by-name call added after configuring fails the next
# build (see ByName.cmake).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ByName.cmake)
th_check_by_name(ROOT ${TH_SOURCE_DIR})
