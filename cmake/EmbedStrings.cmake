# Compiles resources/strings/en.json into the platform library as a byte array.
# Included from the top CMakeLists.txt; the same file runs in script mode (cmake -P) to write the
# generated source.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" _hex HEX)
  file(SIZE "${INPUT}" _size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  # Line breaks every 32 bytes keep the generated file readable for compilers and editors.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" _bytes "${_bytes}")
  file(WRITE "${OUTPUT}.tmp"
    "// Generated from resources/strings/en.json; do not edit.\n"
    "#include <cstddef>\n"
    "namespace sorvane::detail {\n"
    "extern const unsigned char kEnglishStrings[] = {\n${_bytes}0x00};\n"
    "extern const std::size_t kEnglishStringsSize = ${_size};\n"
    "}\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

set(_sorvane_en ${CMAKE_SOURCE_DIR}/resources/strings/en.json)
set(_sorvane_en_cpp ${CMAKE_BINARY_DIR}/generated/strings_en.cpp)
add_custom_command(OUTPUT ${_sorvane_en_cpp}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${_sorvane_en} -DOUTPUT=${_sorvane_en_cpp}
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedStrings.cmake
  DEPENDS ${_sorvane_en} ${CMAKE_SOURCE_DIR}/cmake/EmbedStrings.cmake
  COMMENT "Embedding the English strings table"
  VERBATIM)
target_sources(sorvane_platform PRIVATE ${_sorvane_en_cpp})
