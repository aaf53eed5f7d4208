# The layer check as a build step: cmake -DTH_SOURCE_DIR=<source root> -DTH_BINARY_DIR=<build
# tree> -P LayersCheck.cmake. It reads the tree as it is now, so an include added after
# configuring fails the next build.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
th_check_layers(ROOT ${TH_SOURCE_DIR} BINARY ${TH_BINARY_DIR})
