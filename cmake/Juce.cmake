# JUCE 7 from Debian: the modules are compiled once into one static library that the
# programs and tests link. JUCE's own sources get no project warnings and no -Werror; its
# headers are included as system headers.
find_package(JUCE CONFIG REQUIRED)

add_library(th_juce_modules STATIC)
target_link_libraries(th_juce_modules
  PRIVATE
    juce::juce_gui_extra
    juce::juce_gui_basics
    juce::juce_graphics
    juce::juce_data_structures
    juce::juce_events
    juce::juce_core)
set(th_juce_definitions
  JUCE_STANDALONE_APPLICATION=1
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_XRANDR=1
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
target_compile_definitions(th_juce_modules PUBLIC ${th_juce_definitions})
# Line tables only for JUCE's own sources: enough for a stack trace, a fraction of the size.
target_compile_options(th_juce_modules PRIVATE -w -g1)

# Publish what the module targets give their users: definitions and include folders (as SYSTEM).
foreach(module juce_gui_extra juce_gui_basics juce_graphics juce_data_structures juce_events juce_core)
  get_target_property(defs juce::${module} INTERFACE_COMPILE_DEFINITIONS)
  if(defs)
    target_compile_definitions(th_juce_modules PUBLIC ${defs})
  endif()
  get_target_property(incs juce::${module} INTERFACE_INCLUDE_DIRECTORIES)
  if(incs)
    target_include_directories(th_juce_modules SYSTEM PUBLIC ${incs})
  endif()
endforeach()

find_package(PkgConfig REQUIRED)
pkg_check_modules(TH_JUCE_LINUX REQUIRED IMPORTED_TARGET freetype2 fontconfig libpng libjpeg zlib)
# giflib decodes the skins' GIF pictures (JUCE's own GIF reader is not safe on damaged files);
# Debian's giflib has no pkg-config file.
find_package(GIF REQUIRED)
target_link_libraries(th_juce_modules PUBLIC PkgConfig::TH_JUCE_LINUX GIF::GIF Threads::Threads ${CMAKE_DL_LIBS} rt)
