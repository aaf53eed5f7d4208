# The layer check on the headers each object read, as a step of the build: cmake
# -DTH_SOURCE_DIR=<source root> -DTH_BINARY_DIR=<build tree> -DTH_NINJA=<ninja> -P
# LayersDeps.cmake (see th_check_layers_deps in Layers.cmake).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
th_check_layers_deps(ROOT ${TH_SOURCE_DIR} BINARY ${TH_BINARY_DIR} NINJA ${TH_NINJA})
