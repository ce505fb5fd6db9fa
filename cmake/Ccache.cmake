# ccache, set up so that a fresh clone in another folder hits the objects of an earlier build:
# paths below the checkout are made relative, the working folder is not hashed, and the
# file-prefix map (which names the checkout's absolute path, and makes every path in the object
# relative) is left out of the hash.
option(SORVANE_CCACHE "Compile through ccache when it is installed" ON)
if(SORVANE_CCACHE)
  find_program(CCACHE_PROGRAM ccache)
endif()
if(SORVANE_CCACHE AND CCACHE_PROGRAM)
  if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_cache_root "$ENV{XDG_CACHE_HOME}")
  else()
    set(_cache_root "$ENV{HOME}/.cache")
  endif()
  set(SORVANE_CCACHE_DIR "${_cache_root}/sorvane-ccache" CACHE PATH "ccache folder")
  set(_launcher ${CMAKE_COMMAND} -E env
    "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}"
    "CCACHE_DIR=${SORVANE_CCACHE_DIR}"
    CCACHE_NOHASHDIR=1
    "CCACHE_IGNOREOPTIONS=-ffile-prefix-map=*"
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    CCACHE_MAXSIZE=8G
    ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()
