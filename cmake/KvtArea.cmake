# kvt_area(<name> [DEPS <targets>...] [TEST_DEPS <targets>...])
#
# Declares one area folder: a static library kvt_<name> from every .cpp of
# the folder (recursively, tests/ excluded) and, when the folder has a
# tests/ subfolder, one test program kvt_<name>_tests registered with CTest.
# Sources are globbed so that adding a file needs no edit here.
set(KVT_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)

function(kvt_area name)
  cmake_parse_arguments(AREA "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  set(lib kvt_${name})
  if(sources)
    add_library(${lib} STATIC ${sources})
    target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${lib} PRIVATE ${KVT_WARNINGS})
    target_link_libraries(${lib} PUBLIC ${AREA_DEPS})
  else()
    # An area that has no sources yet still gives its name to its users.
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${lib} INTERFACE ${AREA_DEPS})
  endif()

  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(KVT_BUILD_TESTS AND test_sources)
    set(exe ${lib}_tests)
    add_executable(${exe} ${test_sources})
    target_compile_options(${exe} PRIVATE ${KVT_WARNINGS})
    target_link_libraries(${exe} PRIVATE ${lib} ${AREA_TEST_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${exe} PRIVATE
      KVT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KVT_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
    add_test(NAME ${exe} COMMAND ${exe} --gtest_brief=1)
    set_tests_properties(${exe} PROPERTIES TIMEOUT 1800)
  endif()
endfunction()
