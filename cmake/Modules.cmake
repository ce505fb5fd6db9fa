# Headers nearly every unit parses, precompiled once per target: the standard library pieces the
# code base uses everywhere and the JSON library (kept out of our own headers, which only name it).
set(SORVANE_PCH_HEADERS
  <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <map> <memory> <mutex>
  <optional> <string> <string_view> <thread> <unordered_map> <vector> <nlohmann/json.hpp>)
set(SORVANE_TEST_PCH_HEADERS ${SORVANE_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
# What of Qt Core the model's headers bring into nearly every model unit.
set(SORVANE_QT_CORE_PCH_HEADERS <QObject> <QTimer> <QPointer> <QString> <QThread> <QCoreApplication>)

# Unity builds: a target's sources compiled in batches, one unit per batch, so each batch parses the
# shared headers and instantiates the shared templates once. The sources of one batch share a
# translation unit, so file-local names must not clash: each test file keeps its helpers and tests
# in a namespace named after the file (`namespace foo_test { namespace { ... } }`).
option(SORVANE_UNITY "Compile modules, test binaries and benchmarks in unity batches" ON)
set(SORVANE_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

# sorvane_unity(OUT_VAR TARGET_NAME SOURCES src... [ALONE file-name...])
# The sources to build for TARGET_NAME: batch files that include the sources, plus the ALONE ones
# (a test main, a file that replaces the allocator) as they are. The batch files include the
# sources by paths relative to themselves and are rewritten only when their list changes, so a
# clone in another folder produces the same text and ccache hits; the prefix map turns the
# spelled "batch folder/../../.." back into the checkout root for debug paths and messages.
function(sorvane_unity out target)
  cmake_parse_arguments(U "" "" "SOURCES;ALONE" ${ARGN})
  if(NOT SORVANE_UNITY)
    set(${out} ${U_SOURCES} PARENT_SCOPE)
    return()
  endif()
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  file(MAKE_DIRECTORY ${_dir})
  file(RELATIVE_PATH _up ${_dir} ${CMAKE_SOURCE_DIR})
  list(SORT U_SOURCES)
  set(_result)
  set(_batches)
  set(_text "")
  set(_members)
  set(_count 0)
  set(_index 0)
  list(LENGTH U_SOURCES _total)
  set(_seen 0)
  foreach(src ${U_SOURCES})
    math(EXPR _seen "${_seen} + 1")
    get_filename_component(_name ${src} NAME)
    if(_name IN_LIST U_ALONE)
      list(APPEND _result ${src})
    else()
      file(RELATIVE_PATH _rel ${_dir} ${src})
      string(APPEND _text "#include \"${_rel}\"\n")
      list(APPEND _members ${src})
      math(EXPR _count "${_count} + 1")
    endif()
    if(_count GREATER 0 AND (_count EQUAL SORVANE_UNITY_BATCH OR _seen EQUAL _total))
      set(_batch ${_dir}/batch_${_index}.cpp)
      file(CONFIGURE OUTPUT ${_batch} CONTENT "// generated: unity batch of ${target}\n${_text}" @ONLY)
      set_source_files_properties(${_batch} PROPERTIES SORVANE_UNITY_MEMBERS "${_members}")
      list(APPEND _batches ${_batch})
      set(_members)
      math(EXPR _index "${_index} + 1")
      set(_text "")
      set(_count 0)
    endif()
  endforeach()
  # Batch files of an earlier, longer list would otherwise linger unused.
  file(GLOB _old ${_dir}/batch_*.cpp)
  foreach(f ${_old})
    if(NOT f IN_LIST _batches)
      file(REMOVE ${f})
    endif()
  endforeach()
  # A source's private type may hold one from its anonymous namespace; GCC warns about that for
  # any type not in the main file, which in a batch is every type.
  set_source_files_properties(${_batches} PROPERTIES
    COMPILE_OPTIONS "-ffile-prefix-map=${_dir}/${_up}/=;-Wno-subobject-linkage")
  set(${out} ${_result} ${_batches} PARENT_SCOPE)
endfunction()

# Loading the precompiled header costs a unit about as much as parsing the JSON library, so units
# that never touch JSON parse their few headers themselves.
function(sorvane_pch_only_where_json target)
  set(_users 0)
  foreach(src ${ARGN})
    get_source_file_property(_members ${src} SORVANE_UNITY_MEMBERS)
    if(_members)
      set(_text "")
      foreach(m ${_members})
        file(READ ${m} _part)
        string(APPEND _text "${_part}")
      endforeach()
    else()
      file(READ ${src} _text)
    endif()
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

# sorvane_module(NAME [DEPS module...] [NO_UNITY] [PCH_ALL] [HEADERS] [ALONE file-name...])
# PCH_ALL: every source takes the precompiled header, not only those that touch JSON.
# HEADERS: the module's headers are listed too, so AUTOMOC finds the Q_OBJECT ones although the
# sources it would look beside are compiled in unity batches.
# A static library sorvane_NAME from every source under src/NAME. Its headers are reached as
# "NAME/..." through an include root of its own, so a module that does not depend on another
# cannot include it.
function(sorvane_module name)
  cmake_parse_arguments(M "NO_UNITY;PCH_ALL;HEADERS" "" "DEPS;ALONE" ${ARGN})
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
  if(M_NO_UNITY)
    set(_build ${_srcs})
  else()
    sorvane_unity(_build sorvane_${name} SOURCES ${_srcs} ALONE ${M_ALONE})
  endif()
  if(M_HEADERS)
    file(GLOB_RECURSE _hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.h)
    list(APPEND _build ${_hdrs})
  endif()
  add_library(sorvane_${name} STATIC ${_build})
  if(M_PCH_ALL)
    target_precompile_headers(sorvane_${name} PRIVATE ${SORVANE_PCH_HEADERS})
  else()
    sorvane_pch_only_where_json(sorvane_${name} ${_build})
  endif()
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
  sorvane_unity(_build ${name}_tests SOURCES ${_srcs} ALONE main.cpp rt_guard.cpp)
  add_executable(${name}_tests ${_build})
  target_link_libraries(${name}_tests PRIVATE sorvane_${name} sorvane_testsupport
    GTest::gtest GTest::gmock)
  # A module whose tests need their own main (an event loop, say) keeps it in tests/NAME/main.cpp.
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/tests/${name}/main.cpp)
    target_link_libraries(${name}_tests PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_precompile_headers(${name}_tests PRIVATE ${SORVANE_TEST_PCH_HEADERS})
  get_target_property(_libs sorvane_${name} LINK_LIBRARIES)
  if("Qt6::Core" IN_LIST _libs)
    target_precompile_headers(${name}_tests PRIVATE ${SORVANE_QT_CORE_PCH_HEADERS})
  endif()
  # Test bodies are many small functions full of assertion macros: -O2 spends most of their compile
  # time for no gain, and their debug information a tenth more. The code under test keeps its own
  # flags in its library.
  target_compile_options(${name}_tests PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1 -g0>)
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
