# Every outside library the project links, all from Debian packages
# (installed by scripts/setup.sh).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(simdjson 3.0 REQUIRED)
find_package(spdlog REQUIRED)
find_package(CLI11 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(date REQUIRED)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(XMLSEC REQUIRED IMPORTED_TARGET xmlsec1-openssl)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# Certificates on tokens (PKCS#11).
pkg_check_modules(P11 REQUIRED IMPORTED_TARGET libp11)
# The first entry of zip archives inside the tax authorities' answers.
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
# Unicode normalisation and folding of users' names (NFC, NFKC_Casefold,
# character categories) and their confusable skeletons (the spoof checker,
# in ICU's i18n library): none of the other libraries does it.
find_package(ICU 63 REQUIRED COMPONENTS uc i18n)

find_path(FIREBIRD_INCLUDE_DIR firebird/Interface.h REQUIRED)
find_library(FIREBIRD_CLIENT_LIBRARY fbclient REQUIRED)
add_library(kvt_firebird INTERFACE)
target_include_directories(kvt_firebird SYSTEM INTERFACE ${FIREBIRD_INCLUDE_DIR})
target_link_libraries(kvt_firebird INTERFACE ${FIREBIRD_CLIENT_LIBRARY})

if(KVT_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KVT_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
