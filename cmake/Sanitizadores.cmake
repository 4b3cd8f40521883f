# KVT_SANITIZAR builds the whole project with AddressSanitizer and
# UndefinedBehaviorSanitizer (`make test-sanitize`, in a build folder of its
# own). Any finding ends the program with an error, so the test that ran it
# fails: undefined behaviour does not go on after its report.
option(KVT_SANITIZAR "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(NOT KVT_SANITIZAR)
  return()
endif()

set(kvt_sanitizadores -fsanitize=address,undefined)
# -O1 keeps the sanitized programs quick enough for every test and their
# reports still readable; frame pointers give whole stacks cheaply.
add_compile_options(${kvt_sanitizadores} -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1)
add_link_options(${kvt_sanitizadores})
# Every check site carries data the sanitizers point into; in a
# position-independent program each such pointer is also a relocation, and
# over sixty test and benchmark programs that alone filled gigabytes.
# Fixed addresses cost the tests nothing.
add_compile_options(-fno-pie)
add_link_options(-no-pie)
# GCC 12 at -O1 warns that values inside libstdc++'s own <regex> code may be
# used uninitialised. The warnings are false (the same code is clean at the
# usual optimisation) and in a library header we do not own; -Werror would
# stop the sanitized build on them, so this build alone leaves that warning out.
list(APPEND KVT_WARNINGS -Wno-maybe-uninitialized)

# The sanitizers' settings travel with the build folder: CTest reads this
# file when it starts, and every test it runs inherits the environment.
# use_tls=0: the Firebird client unloads the engine's plugins (dlclose) when it
# shuts down, and the dynamic thread-local blocks they leave behind make the
# leak check's thread scan crash at exit ("Tracer caught signal 11"). Not
# scanning thread-local storage can only add reports (a block held from a
# thread_local alone would look leaked), never hide one.
set(kvt_supressoes ${PROJECT_SOURCE_DIR}/scripts/sanitizers)
file(WRITE ${PROJECT_BINARY_DIR}/ambiente_sanitizadores.cmake
     "set(ENV{ASAN_OPTIONS} \"detect_leaks=1:strict_init_order=1\")\n"
     "set(ENV{LSAN_OPTIONS} \"use_tls=0:suppressions=${kvt_supressoes}/lsan.supp:print_suppressions=0\")\n"
     "set(ENV{UBSAN_OPTIONS} \"print_stacktrace=1:halt_on_error=1\")\n")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
             ${PROJECT_BINARY_DIR}/ambiente_sanitizadores.cmake)
