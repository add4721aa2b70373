# SPDX-License-Identifier: MIT
# Run by cpack once the .deb is written (CPACK_POST_BUILD_SCRIPTS). The ar archive of a .deb
# records the mode of each of its members as cpack's files had it, which follows the umask of
# whoever builds; dpkg ignores those modes. Each is set to 100644, as dpkg-deb writes them,
# so that the package's bytes do not depend on the umask.
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" size)
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is not an ar archive")
  endif()
  set(mode_file "${CMAKE_CURRENT_BINARY_DIR}/ptcdrop-ar-mode")
  file(WRITE "${mode_file}" "100644  ")
  # Each member: a 60-byte header (name 16, time 12, owner 6, group 6, mode 8, size 10,
  # "`\n"), then its data, padded to an even length.
  set(position 8)
  while(position LESS size)
    math(EXPR mode_at "${position} + 40")
    math(EXPR size_at "${position} + 48")
    file(READ "${package}" member_size OFFSET ${size_at} LIMIT 10)
    string(STRIP "${member_size}" member_size)
    execute_process(
      COMMAND dd "if=${mode_file}" "of=${package}" bs=1 seek=${mode_at} conv=notrunc status=none
      COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR position "${position} + 60 + ${member_size} + (${member_size} % 2)")
  endwhile()
  file(REMOVE "${mode_file}")
endforeach()
