# Shared build helpers: one place for warnings, module libraries, tests and benchmarks.

function(varnelo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
    -Werror=return-type)
  if(VARNELO_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a unity unit g++ takes the included sources for headers and warns that a coroutine's frame
    # holds a type from their unnamed namespaces, which is harmless within one unit.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# varnelo_layer(NAME DEPENDS LAYER... [LIBS TARGET...])
# The library varnelo_NAME from every .cpp under NAME/. A layer links only layers declared
# before it (DEPENDS names them without the prefix), so the order of the calls is the order of
# the layers, and a layer that calls into one above it fails to link. LIBS adds other targets
# (an engine sub-library, a system library).
function(varnelo_layer name)
  cmake_parse_arguments(L "" "" "DEPENDS;LIBS" ${ARGN})
  if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${name})
    message(FATAL_ERROR "varnelo_layer(${name}): there is no folder ${name}/")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  add_library(varnelo_${name} STATIC ${sources})
  # A layer's sources compile a few to a unit (VARNELO_UNITY): each would otherwise parse the same
  # headers again.
  set_target_properties(varnelo_${name} PROPERTIES UNITY_BUILD ${VARNELO_UNITY})
  target_include_directories(varnelo_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  get_property(below GLOBAL PROPERTY VARNELO_LAYERS)
  foreach(dep ${L_DEPENDS})
    if(NOT dep IN_LIST below)
      message(FATAL_ERROR "varnelo_layer(${name}): ${dep} is not a layer below it (declare ${dep} first)")
    endif()
    target_link_libraries(varnelo_${name} PUBLIC varnelo_${dep})
  endforeach()
  target_link_libraries(varnelo_${name} PUBLIC ${L_LIBS})
  varnelo_warnings(varnelo_${name})
  set_property(GLOBAL APPEND PROPERTY VARNELO_LAYERS ${name})
endfunction()


# varnelo_test(NAME SOURCES ... DEPS ... [LABELS ...])
# A GoogleTest program registered with CTest, one CTest entry per test case.
function(varnelo_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  # test_env.cpp sets the drivers and folders every test program expects (see there).
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/test_env.cpp)
  # A test program's sources compile as one unit: each would otherwise parse GoogleTest and JSON again.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VARNELO_UNITY})
  target_compile_definitions(${name} PRIVATE VARNELO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VARNELO_BUILD_DIR="${CMAKE_BINARY_DIR}")
  # Every test program may use tests/support (namespace test_support).
  target_link_libraries(${name} PRIVATE ${T_DEPS} varnelo_test_support GTest::gtest GTest::gmock GTest::gtest_main
    Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  varnelo_warnings(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  include(GoogleTest)
  if(NOT T_LABELS)
    set(T_LABELS ${name})
  endif()
  # The cost makes CTest start the long programs (the larger time-outs) first on a clean build.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} COST ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()

# varnelo_bench(NAME SOURCES ... DEPS ...): a Google Benchmark program, never run by the tests.
function(varnelo_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  varnelo_warnings(${name})
endfunction()

# Adds every immediate sub-folder of the current folder that has a CMakeLists.txt.
function(varnelo_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    # VARNELO_ONLY (a list of folder names) narrows a build to some areas while others are unfinished.
    # Only the top folders of tests/ and bench/ are narrowed; the shared support always builds.
    if(VARNELO_ONLY AND CMAKE_CURRENT_SOURCE_DIR MATCHES "/(tests|bench)$" AND NOT child IN_LIST VARNELO_ONLY
       AND NOT child STREQUAL "support")
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
