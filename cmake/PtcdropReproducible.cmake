# SPDX-License-Identifier: MIT
# Builds that give the same bytes wherever and whenever they run: the build steps that stamp
# a time (rcc stamps each embedded file with its modification time) take the time of the
# last commit from SOURCE_DATE_EPOCH instead (an exported SOURCE_DATE_EPOCH wins); folders get
# fixed modes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(PTCDROP_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_program(PTCDROP_GIT git)
  if(PTCDROP_GIT)
    execute_process(
      COMMAND ${PTCDROP_GIT} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE PTCDROP_SOURCE_DATE_EPOCH
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
  endif()
endif()
if(PTCDROP_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM
               "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${PTCDROP_SOURCE_DATE_EPOCH}")
endif()

# Folders made by installing get these modes whatever the umask of the one who builds; the
# package's folders come from here.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
