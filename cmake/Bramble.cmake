# Helpers shared by every subsystem's CMakeLists.txt.

# Adds every direct child folder of DIR that has a CMakeLists.txt (skipping DIR/engine,
# which is added on its own so that engine targets exist before game targets read them).
function(bramble_add_subdirectories DIR)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/${DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    get_filename_component(leaf "${child}" NAME)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt" AND NOT leaf STREQUAL "engine")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# bramble_module(NAME [DEPS ...]): a static library `bramble_NAME` from the .cpp files of the
# calling folder. Includes are rooted at src/, so code writes #include "engine/core/Device.h".
function(bramble_module NAME)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(bramble_${NAME} STATIC ${sources})
  target_include_directories(bramble_${NAME} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  # The game's folders form one-way layers (docs/architecture.md), so DEPS name only lower ones.
  target_link_libraries(bramble_${NAME} PUBLIC ${ARG_DEPS})
endfunction()

# bramble_tests(NAME [GL] [DEPS ...]): one GoogleTest executable `test_NAME` from the .cpp files of
# the calling folder; every test case becomes its own CTest entry so ctest -j spreads them. GL marks
# programs that open a window.
function(bramble_tests NAME)
  cmake_parse_arguments(ARG "GL" "" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(ARG_GL)
    list(APPEND sources "${CMAKE_SOURCE_DIR}/tests/support/PinGlDriver.cpp")
  endif()
  add_executable(test_${NAME} ${sources})
  target_include_directories(test_${NAME} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(test_${NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(test_${NAME} PRIVATE
    BRAMBLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" BRAMBLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(test_${NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${NAME};${ARG_LABELS}")
endfunction()
