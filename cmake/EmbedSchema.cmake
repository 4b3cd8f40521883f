# Embeds the numbered schema scripts of schema/ into a C++ source.
#
# Every file is named NNNNN_<what>.sql and holds exactly one statement; its
# place in the list is its version. Numbers must grow; the test program of
# core checks that they run 1, 2, 3 ... without gaps, so that a released
# script is only ever appended to. The list is read again at build time
# whenever a script is added or changed.
function(kvt_embed_schema target schema_dir)
  file(GLOB scripts CONFIGURE_DEPENDS ${schema_dir}/*.sql)
  list(SORT scripts)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/schema_scripts.cpp)
  set(body "")
  set(previous 0)
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME)
    if(NOT name MATCHES "^([0-9]+)_[a-z0-9_]+\\.sql$")
      message(FATAL_ERROR "schema script ${name}: expected NNNNN_name.sql")
    endif()
    math(EXPR number "${CMAKE_MATCH_1}")
    if(NOT number GREATER previous)
      message(FATAL_ERROR "schema script ${name}: its number repeats an earlier one")
    endif()
    set(previous ${number})
    file(READ ${script} text)
    string(STRIP "${text}" text)
    string(REGEX REPLACE ";$" "" text "${text}")
    if(text MATCHES "\\)KVTSQL\"")
      message(FATAL_ERROR "schema script ${name} holds the embedding delimiter")
    endif()
    string(APPEND body "    {\"${name}\", R\"KVTSQL(${text})KVTSQL\"},\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  endforeach()
  set(content "// Generated from schema/*.sql at build time: do not edit.\n#include \"core/schema/schema_scripts.h\"\n\nnamespace kvt::core {\n\nconst std::vector<SchemaScript>& SchemaScripts() {\n  static const std::vector<SchemaScript> scripts = {\n${body}  };\n  return scripts;\n}\n\n}  // namespace kvt::core\n")
  # Written through a copy so that an unchanged list does not rebuild.
  file(WRITE ${out}.new "${content}")
  configure_file(${out}.new ${out} COPYONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
