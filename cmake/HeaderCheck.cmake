# Every header compiles on its own: one generated unit per header that includes only that header,
# so a header that leans on another being included first fails the build. The units compile without
# optimisation or debug information and outside the unity batches (a batch would lend each header
# what the one before it included). The standard library's common headers (and Qt's, in the model's
# and the application's checks) come precompiled: parsing them anew for each of some 350 headers
# would cost a two-core build five minutes, and the fault this check is for is one of our headers
# leaning on another of ours.
option(SORVANE_HEADER_CHECK "Compile every header on its own" ON)

# sorvane_header_check(MODULE TARGET [QT_PCH header...])
function(sorvane_header_check module target)
  cmake_parse_arguments(H "" "" "QT_PCH" ${ARGN})
  if(NOT SORVANE_HEADER_CHECK OR NOT TARGET ${target})
    return()
  endif()
  file(GLOB_RECURSE _headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src
    ${CMAKE_SOURCE_DIR}/src/${module}/*.h)
  if(NOT _headers)
    return()
  endif()
  set(_dir ${CMAKE_BINARY_DIR}/header_check/${module})
  set(_units)
  foreach(h ${_headers})
    string(REPLACE "/" "__" _stem ${h})
    string(REGEX REPLACE "\\.h$" ".cpp" _stem ${_stem})
    file(CONFIGURE OUTPUT ${_dir}/${_stem} CONTENT "#include \"${h}\"\n" @ONLY)
    list(APPEND _units ${_dir}/${_stem})
  endforeach()
  # Units of headers that were moved or deleted would otherwise linger unused.
  file(GLOB _old ${_dir}/*.cpp)
  foreach(f ${_old})
    if(NOT f IN_LIST _units)
      file(REMOVE ${f})
    endif()
  endforeach()
  add_library(header_check_${module} OBJECT ${_units})
  target_link_libraries(header_check_${module} PRIVATE ${target})
  set_target_properties(header_check_${module} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
  target_compile_options(header_check_${module} PRIVATE -O0 -g0)
  set(_std ${SORVANE_PCH_HEADERS})
  list(FILTER _std EXCLUDE REGEX "nlohmann")
  target_precompile_headers(header_check_${module} PRIVATE ${_std} ${H_QT_PCH})
endfunction()
