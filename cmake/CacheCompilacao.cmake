# The compiler cache (ccache), shared by every clone and build folder of the
# project on a machine: a clone of the same commit in another folder (CI's
# fresh clone, a second work tree) finds what another folder compiled.
#   CCACHE_BASEDIR    paths under the source root reach the compiler relative
#                     to the build folder, so they are the same in any clone;
#   CCACHE_NOHASHDIR  the build folder's own path is left out of the key
#                     (the line tables, and the file names a failed test
#                     prints, then name the folder that compiled first);
#   CCACHE_DEPEND     a miss takes the included files from the compiler's
#                     own dependency file instead of running the
#                     preprocessor first: a cold build costs what it would
#                     without the cache.
# Paths the code needs at run time (schemas, test data) are therefore never
# compiler options of a whole target: kvt_caminho_fonte gives one to the one
# source that reads it, so that only that file depends on the folder.
# `ccache -s` shows the hits and misses; `ccache -z` zeroes them.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1 CCACHE_MAXSIZE=20G
      ${CCACHE_PROGRAM})
endif()

# kvt_caminho_fonte(<source> <NAME> <value>): defines NAME as the string
# <value> (an absolute path) for <source> alone, a path relative to the
# calling folder. Call it from the folder that creates the source's target.
function(kvt_caminho_fonte fonte nome valor)
  set_property(SOURCE ${fonte} APPEND PROPERTY COMPILE_DEFINITIONS "${nome}=\"${valor}\"")
  set_property(SOURCE ${fonte} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
