# SPDX-License-Identifier: MIT
# Read by cpack as it builds the package. The package's time stamps (its files' and the
# archives') are the time of the last commit, so that building the same commit again gives
# the same bytes; a SOURCE_DATE_EPOCH already set wins, and outside a git clone the
# package keeps the build time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(PTCDROP_GIT git)
  if(PTCDROP_GIT)
    execute_process(
      COMMAND ${PTCDROP_GIT} -C "${CPACK_PTCDROP_SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE commit_time
      OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status
      ERROR_QUIET)
    if(status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
    endif()
  endif()
endif()
