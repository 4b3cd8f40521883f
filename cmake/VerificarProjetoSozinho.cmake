# cmake -DRAIZ=<source folder> -P VerificarProjetoSozinho.cmake
#
# A clone of the project alone must build and pass its tests: no file of the
# project may reach for the folder that sits beside the repository on the
# developers' machines (schemas, data and notes are copied into the project
# instead). Fails naming every file and line that does.

# The name is put together here so that this file does not name it itself.
set(vizinha "..")
string(APPEND vizinha "/shared")
string(REPLACE "." "\\." padrao "${vizinha}")

file(GLOB_RECURSE arquivos LIST_DIRECTORIES false RELATIVE ${RAIZ} ${RAIZ}/*)
list(FILTER arquivos EXCLUDE REGEX "^(\\.git|build[^/]*|node_modules|data)/")
list(FILTER arquivos EXCLUDE REGEX "/node_modules/")

set(achados "")
foreach(arquivo ${arquivos})
  file(STRINGS ${RAIZ}/${arquivo} linhas REGEX "${padrao}")
  foreach(linha ${linhas})
    string(APPEND achados "  ${arquivo}: ${linha}\n")
  endforeach()
endforeach()

if(achados)
  message(FATAL_ERROR "These files reach outside the project (${vizinha}):\n${achados}")
endif()
message(STATUS "No file reaches outside the project.")
