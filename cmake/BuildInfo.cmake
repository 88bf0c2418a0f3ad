# Writes WendlowBuildInfo.h at every build (never at configure time, so the commit and the
# uncommitted-changes flag are those of the sources being built). The file is replaced only
# when its content changes, so an unchanged tree rebuilds nothing.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -P BuildInfo.cmake
set(commit "unknown")
set(dirty 0)
set(number "0")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND ${GIT_EXECUTABLE} -C "${SOURCE_DIR}" rev-parse HEAD
                  OUTPUT_VARIABLE head RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(rc EQUAL 0 AND head)
    set(commit "${head}")
    execute_process(COMMAND ${GIT_EXECUTABLE} -C "${SOURCE_DIR}" rev-list --count HEAD
                    OUTPUT_VARIABLE count RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(rc EQUAL 0 AND count)
      set(number "${count}")
    endif()
    execute_process(COMMAND ${GIT_EXECUTABLE} -C "${SOURCE_DIR}" status --porcelain
                    OUTPUT_VARIABLE changes RESULT_VARIABLE rc ERROR_QUIET)
    if(rc EQUAL 0 AND NOT changes STREQUAL "")
      set(dirty 1)
    endif()
  endif()
endif()
set(content "#pragma once
// Written by cmake/BuildInfo.cmake at build time.
#define WENDLOW_BUILD_VERSION \"${VERSION}\"
#define WENDLOW_BUILD_NUMBER \"${number}\"
#define WENDLOW_BUILD_COMMIT \"${commit}\"
#define WENDLOW_BUILD_DIRTY ${dirty}
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
