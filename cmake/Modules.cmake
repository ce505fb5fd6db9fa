# Headers nearly every unit parses, precompiled once per target: the standard library pieces the
# code base uses everywhere and the JSON library (kept out of our own headers, which only name it).
set(SORVANE_PCH_HEADERS
  <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <map> <memory> <mutex>
  <optional> <string> <string_view> <thread> <unordered_map> <vector> <nlohmann/json.hpp>)
set(SORVANE_TEST_PCH_HEADERS ${SORVANE_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# Loading the precompiled header costs a unit about as much as parsing the JSON library, so units
# that never touch JSON parse their few headers themselves.
function(sorvane_pch_only_where_json target)
  set(_users 0)
  foreach(src ${ARGN})
    file(READ ${src} _text)
    if(_text MATCHES "[Jj][Ss][Oo][Nn]")
      math(EXPR _users "${_users} + 1")
    else()
      set_source_files_properties(${src} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  if(_users GREATER 0)
    target_precompile_headers(${target} PRIVATE ${SORVANE_PCH_HEADERS})
  endif()
endfunction()

# sorvane_module(NAME [DEPS module...])
# A static library sorvane_NAME from every source under src/NAME. Its headers are reached as
# "NAME/..." through an include root of its own, so a module that does not depend on another
# cannot include it.
function(sorvane_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp ${CMAKE_SOURCE_DIR}/src/${name}/*.c)
  if(NOT _srcs)
    return()
  endif()
  set(_inc ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${_inc})
  if(NOT EXISTS ${_inc}/${name})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${name} ${_inc}/${name} SYMBOLIC)
  endif()
  add_library(sorvane_${name} STATIC ${_srcs})
  sorvane_pch_only_where_json(sorvane_${name} ${_srcs})
  target_include_directories(sorvane_${name} PUBLIC ${_inc})
  foreach(dep ${M_DEPS})
    if(TARGET sorvane_${dep})
      target_link_libraries(sorvane_${name} PUBLIC sorvane_${dep})
    else()
      # The dependency has no code yet; its lower modules still apply.
      get_property(_lower GLOBAL PROPERTY SORVANE_DEPS_${dep})
      foreach(l ${_lower})
        if(TARGET sorvane_${l})
          target_link_libraries(sorvane_${name} PUBLIC sorvane_${l})
        endif()
      endforeach()
    endif()
  endforeach()
  if(NOT name STREQUAL "platform" AND TARGET sorvane_platform)
    target_link_libraries(sorvane_${name} PUBLIC sorvane_platform)
  endif()
  set_property(GLOBAL PROPERTY SORVANE_DEPS_${name} ${M_DEPS} platform)
  set_property(GLOBAL APPEND PROPERTY SORVANE_MODULES ${name})
endfunction()

# sorvane_module_tests(NAME): one GoogleTest binary NAME_tests from tests/NAME.
function(sorvane_module_tests name)
  if(NOT TARGET sorvane_${name})
    return()
  endif()
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name}_tests ${_srcs})
  target_link_libraries(${name}_tests PRIVATE sorvane_${name} sorvane_testsupport
    GTest::gtest GTest::gmock)
  # A module whose tests need their own main (an event loop, say) keeps it in tests/NAME/main.cpp.
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/tests/${name}/main.cpp)
    target_link_libraries(${name}_tests PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_precompile_headers(${name}_tests PRIVATE ${SORVANE_TEST_PCH_HEADERS})
  # Test bodies are many small functions full of assertion macros: -O2 spends most of their compile
  # time for no gain. The code under test keeps its own flags in its library.
  target_compile_options(${name}_tests PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
