# The include check: a project header may only be included by a target that
# links the library owning it (directly or through the libraries it links),
# and a header under a detail/ folder only by the files of that folder's
# parent. The allowed folders come from the targets' own link declarations
# (kvt_area DEPS and TEST_DEPS, target_link_libraries of the executables),
# written once configuring is over into a map that cmake/VerificarInclusoes.cmake
# reads; the check runs as the CTest test kvt_inclusoes (label "unit").
#
# A target's folder is the property KVT_PASTA when set (kvt_area sets it) or
# else the folder its sources have in common. A target may name, beside its
# declaration and with its reason, more folders it may include from, in the
# property KVT_INCLUSOES_EXTRAS (folders from the project folder).

# Every target declared in `dir` and the folders below it.
function(_kvt_alvos_abaixo dir out)
  get_property(alvos DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subpastas DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subpastas})
    _kvt_alvos_abaixo(${sub} mais)
    list(APPEND alvos ${mais})
  endforeach()
  set(${out} ${alvos} PARENT_SCOPE)
endfunction()

# The project's own sources of a target, as paths from the project folder.
function(_kvt_fontes_do_alvo alvo out)
  get_target_property(fontes ${alvo} SOURCES)
  get_target_property(juntas ${alvo} KVT_FONTES_JUNTAS)
  if(juntas)
    list(APPEND fontes ${juntas})
  endif()
  get_target_property(pasta_cmake ${alvo} SOURCE_DIR)
  set(resultado "")
  foreach(fonte ${fontes})
    if(fonte MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(fonte ${fonte} ABSOLUTE BASE_DIR ${pasta_cmake})
    # Generated in the build folder (the test batches): their sources are
    # checked where they stand.
    string(FIND "${fonte}" "${PROJECT_BINARY_DIR}/" gerada)
    if(gerada EQUAL 0)
      continue()
    endif()
    file(RELATIVE_PATH relativo ${PROJECT_SOURCE_DIR} ${fonte})
    if(NOT relativo MATCHES "^\\.\\./" AND relativo MATCHES "\\.(cpp|h)$")
      list(APPEND resultado ${relativo})
    endif()
  endforeach()
  set(${out} ${resultado} PARENT_SCOPE)
endfunction()

# The folder whose headers belong to a target, from the project folder; empty
# for a target with no folder of its own (an imported library's wrapper).
function(_kvt_pasta_do_alvo alvo out)
  get_target_property(pasta ${alvo} KVT_PASTA)
  if(pasta)
    file(RELATIVE_PATH pasta ${PROJECT_SOURCE_DIR} ${pasta})
  else()
    _kvt_fontes_do_alvo(${alvo} fontes)
    set(pasta "")
    foreach(fonte ${fontes})
      get_filename_component(dir ${fonte} DIRECTORY)
      if(NOT DEFINED comum)
        set(comum ${dir})
      endif()
      string(FIND "${dir}/" "${comum}/" onde)
      while(NOT onde EQUAL 0 AND NOT comum STREQUAL "")
        get_filename_component(comum "${comum}" DIRECTORY)
        string(FIND "${dir}/" "${comum}/" onde)
      endwhile()
    endforeach()
    if(DEFINED comum)
      set(pasta ${comum})
    endif()
  endif()
  set(${out} "${pasta}" PARENT_SCOPE)
endfunction()

# The project targets a target links, directly or through what they pass on.
function(_kvt_dependencias_do_alvo alvo projeto out)
  get_target_property(tipo ${alvo} TYPE)
  if(tipo STREQUAL "INTERFACE_LIBRARY")
    get_target_property(fila ${alvo} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(fila ${alvo} LINK_LIBRARIES)
  endif()
  set(vistos "")
  while(fila)
    list(POP_FRONT fila dep)
    if(dep IN_LIST vistos OR NOT dep IN_LIST projeto)
      continue()
    endif()
    list(APPEND vistos ${dep})
    get_target_property(passados ${dep} INTERFACE_LINK_LIBRARIES)
    if(passados)
      list(APPEND fila ${passados})
    endif()
  endwhile()
  set(${out} ${vistos} PARENT_SCOPE)
endfunction()

function(_kvt_escrever_mapa_inclusoes)
  _kvt_alvos_abaixo(${PROJECT_SOURCE_DIR} todos)
  set(projeto "")
  foreach(alvo ${todos})
    get_target_property(tipo ${alvo} TYPE)
    if(NOT tipo STREQUAL "UTILITY")
      _kvt_pasta_do_alvo(${alvo} pasta)
      if(NOT pasta STREQUAL "")
        list(APPEND projeto ${alvo})
        set(pasta_${alvo} ${pasta})
      endif()
    endif()
  endforeach()

  set(mapa "# Written by cmake/VerificacaoInclusoes.cmake when configuring: do not edit.\n")
  string(APPEND mapa "set(KVT_ALVOS ${projeto})\n")
  foreach(alvo ${projeto})
    _kvt_fontes_do_alvo(${alvo} fontes)
    _kvt_dependencias_do_alvo(${alvo} "${projeto}" deps)
    get_target_property(extras ${alvo} KVT_INCLUSOES_EXTRAS)
    set(permitidas ${pasta_${alvo}})
    if(extras)
      list(APPEND permitidas ${extras})
    endif()
    foreach(dep ${deps})
      list(APPEND permitidas ${pasta_${dep}})
    endforeach()
    list(REMOVE_DUPLICATES permitidas)
    string(APPEND mapa "set(KVT_PASTA_${alvo} \"${pasta_${alvo}}\")\n")
    string(APPEND mapa "set(KVT_FONTES_${alvo} \"${fontes}\")\n")
    string(APPEND mapa "set(KVT_PERMITIDAS_${alvo} \"${permitidas}\")\n")
  endforeach()
  set(arquivo ${PROJECT_BINARY_DIR}/mapa_inclusoes.cmake)
  # Written through a copy so that an unchanged map keeps its date.
  file(WRITE ${arquivo}.novo "${mapa}")
  configure_file(${arquivo}.novo ${arquivo} COPYONLY)

  if(KVT_BUILD_TESTS)
    add_test(NAME kvt_inclusoes
             COMMAND ${CMAKE_COMMAND} -DMAPA=${arquivo} -DRAIZ=${PROJECT_SOURCE_DIR}
                     -P ${PROJECT_SOURCE_DIR}/cmake/VerificarInclusoes.cmake)
    set_tests_properties(kvt_inclusoes PROPERTIES LABELS unit TIMEOUT 120)
    # A clone of the project alone has everything its build and tests read.
    add_test(NAME kvt_projeto_sozinho
             COMMAND ${CMAKE_COMMAND} -DRAIZ=${PROJECT_SOURCE_DIR}
                     -P ${PROJECT_SOURCE_DIR}/cmake/VerificarProjetoSozinho.cmake)
    set_tests_properties(kvt_projeto_sozinho PROPERTIES LABELS unit TIMEOUT 120)
  endif()
endfunction()

# Runs once every folder has declared its targets.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _kvt_escrever_mapa_inclusoes)
