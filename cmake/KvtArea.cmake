# kvt_area(<name> [DEPS <targets>...] [TEST_DEPS <targets>...] [UNIT_TESTS <files>...])
#
# Declares one area folder: a static library kvt_<name> from every .cpp of
# the folder (recursively, tests/ excluded) and, when the folder has a
# tests/ subfolder, its test programs registered with CTest:
#   kvt_<name>_tests_unit  the sources named in UNIT_TESTS (paths from the
#                          area folder): no database, no network; label "unit"
#   kvt_<name>_tests_db    every other *_test.cpp: the database and loopback
#                          servers; label "db"
# A new test source that nobody lists lands in the db program, which is
# always safe to run. Sources of tests/ not named *_test.cpp are test support
# and go into both programs.
# Sources are globbed so that adding a file needs no edit here.
set(KVT_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)

# Test programs, their support and the benchmarks' support are compiled
# without optimisation: they are most of what a cold build compiles, they
# spend their time in the server's own (optimised) libraries, and -O0
# compiles them in about half the time. `make bench` builds in a folder of
# its own with KVT_TESTES_OTIMIZADOS=ON, so the figures come from optimised
# code throughout.
option(KVT_TESTES_OTIMIZADOS "Optimise the tests, the test support and the benchmarks too" OFF)
# The same code is also compiled in batches: up to KVT_LOTE_TESTES sources of
# one program are joined into one translation unit, so the headers every test
# includes are parsed once a batch instead of once a file. Names local to a
# test file must therefore be unique within its program. 1 compiles file by
# file.
set(KVT_LOTE_TESTES 8 CACHE STRING "Test sources compiled together in one batch (1: file by file)")
function(kvt_codigo_de_teste)
  if(NOT KVT_TESTES_OTIMIZADOS)
    foreach(alvo ${ARGN})
      target_compile_options(${alvo} PRIVATE -O0)
      if(KVT_LOTE_TESTES GREATER 1)
        _kvt_em_lotes(${alvo})
      endif()
    endforeach()
  endif()
endfunction()

# CMake's own unity build names each source by its absolute path, so a clone
# in another folder compiles other text and misses the compiler cache. These
# batches name their sources from the project's root instead. A source given
# a path by kvt_caminho_fonte compiles alone, with its definition.
function(_kvt_em_lotes alvo)
  get_target_property(fontes ${alvo} SOURCES)
  get_target_property(pasta ${alvo} SOURCE_DIR)
  set(juntas "")
  set(lotes "")
  set(texto "")
  set(noLote 0)
  foreach(fonte ${fontes})
    get_source_file_property(sozinha ${fonte} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT fonte MATCHES "\\.cpp$" OR sozinha)
      continue()
    endif()
    list(APPEND juntas ${fonte})
    get_filename_component(caminho ${fonte} ABSOLUTE BASE_DIR ${pasta})
    file(RELATIVE_PATH relativo ${PROJECT_SOURCE_DIR} ${caminho})
    string(APPEND texto "#include \"${relativo}\"\n")
    math(EXPR noLote "${noLote} + 1")
    if(noLote EQUAL KVT_LOTE_TESTES)
      _kvt_gravar_lote(${alvo} texto lotes)
      set(noLote 0)
    endif()
  endforeach()
  if(noLote GREATER 0)
    _kvt_gravar_lote(${alvo} texto lotes)
  endif()
  # The joined sources leave the target's list (a source may also belong to a
  # program that compiles it alone); the include check reads them here.
  list(REMOVE_ITEM fontes ${juntas})
  set_property(TARGET ${alvo} PROPERTY SOURCES ${fontes} ${lotes})
  set_property(TARGET ${alvo} PROPERTY KVT_FONTES_JUNTAS ${juntas})
  target_include_directories(${alvo} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# Writes the batch held in the variable named `var_texto` (rewritten only when
# it changes, so a new configure does not recompile it), appends its file to
# the list named `var_lotes` and empties the batch.
function(_kvt_gravar_lote alvo var_texto var_lotes)
  set(lista ${${var_lotes}})
  list(LENGTH lista numero)
  set(arquivo ${CMAKE_CURRENT_BINARY_DIR}/lotes/${alvo}_${numero}.cpp)
  file(CONFIGURE OUTPUT ${arquivo} CONTENT "// Generated: test sources compiled together.\n${${var_texto}}")
  list(APPEND lista ${arquivo})
  set(${var_lotes} ${lista} PARENT_SCOPE)
  set(${var_texto} "" PARENT_SCOPE)
endfunction()

# A test source that names KVT_SOURCE_DIR (the project's root, to read data
# files that travel with it) gets it alone: see kvt_caminho_fonte.
function(_kvt_raiz_para_quem_le fontes)
  foreach(fonte ${fontes})
    file(STRINGS ${fonte} usa REGEX "KVT_SOURCE_DIR" LIMIT_COUNT 1)
    if(usa)
      kvt_caminho_fonte(${fonte} KVT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
    endif()
  endforeach()
endfunction()

function(kvt_area name)
  cmake_parse_arguments(AREA "" "" "DEPS;TEST_DEPS;UNIT_TESTS" ${ARGN})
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
  # The folder whose headers are this library's (read by the include check).
  set_target_properties(${lib} PROPERTIES KVT_PASTA ${CMAKE_CURRENT_SOURCE_DIR})

  if(KVT_BUILD_TESTS)
    _kvt_area_tests(${name} "${AREA_TEST_DEPS}" "${AREA_UNIT_TESTS}")
  endif()
endfunction()

# The test programs of one area, split by what their tests need.
function(_kvt_area_tests name test_deps unit_listed)
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  set(support ${test_sources})
  list(FILTER support EXCLUDE REGEX "_test\\.cpp$")
  set(unit "")
  foreach(file ${unit_listed})
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT file IN_LIST test_sources)
      message(FATAL_ERROR "kvt_area(${name}): UNIT_TESTS names ${file}, which is not a test source of the area")
    endif()
    if(NOT file IN_LIST support)
      list(APPEND unit ${file})
    endif()
  endforeach()
  set(db ${test_sources})
  list(FILTER db INCLUDE REGEX "_test\\.cpp$")
  if(unit)
    list(REMOVE_ITEM db ${unit})
  endif()

  set(lib kvt_${name})
  set(link ${lib} ${test_deps} GTest::gtest kvt_main_testes GTest::gmock)
  _kvt_raiz_para_quem_le("${test_sources}")
  if(support)
    # Compiled once for both programs.
    add_library(${lib}_tests_apoio OBJECT ${support})
    target_compile_options(${lib}_tests_apoio PRIVATE ${KVT_WARNINGS})
    target_link_libraries(${lib}_tests_apoio PRIVATE ${link})
    kvt_codigo_de_teste(${lib}_tests_apoio)
    set_target_properties(${lib}_tests_apoio PROPERTIES KVT_PASTA ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    list(APPEND link ${lib}_tests_apoio)
  endif()
  foreach(kind unit db)
    if(NOT ${kind})
      continue()
    endif()
    set(exe ${lib}_tests_${kind})
    add_executable(${exe} ${${kind}})
    target_compile_options(${exe} PRIVATE ${KVT_WARNINGS})
    target_link_libraries(${exe} PRIVATE ${link})
    kvt_codigo_de_teste(${exe})
    set_target_properties(${exe} PROPERTIES KVT_PASTA ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    add_test(NAME ${exe} COMMAND ${exe} --gtest_brief=1)
    set_tests_properties(${exe} PROPERTIES TIMEOUT 1800 LABELS ${kind})
  endforeach()
endfunction()

# The unit tests of the text scans again with the narrower paths that
# processors without AVX2 take (ProcessadorTemAvx2), so that both are tested
# on any machine: kvt_teste_sem_avx2(<test program> <gtest filter>).
function(kvt_teste_sem_avx2 exe filtro)
  add_test(NAME ${exe}_sem_avx2 COMMAND ${exe} --gtest_brief=1 --gtest_filter=${filtro})
  set_tests_properties(${exe}_sem_avx2 PROPERTIES ENVIRONMENT KVT_SEM_AVX2=1 TIMEOUT 600 LABELS unit)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/VerificacaoInclusoes.cmake)
