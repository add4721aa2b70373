# SPDX-License-Identifier: MIT
# PTCDROP_DEBIAN_FLAGS: compiles and links with Debian's build flags, as a Debian package
# must be built: dpkg-buildflags with every hardening feature on (stack protector,
# fortified functions, read-only relocations bound at start). The everyday preset, which
# the package is made from, turns it on; the sanitizer builds leave it off.
option(PTCDROP_DEBIAN_FLAGS "Build with dpkg-buildflags (hardening=+all), as the package is" OFF)
if(NOT PTCDROP_DEBIAN_FLAGS)
  return()
endif()
find_program(PTCDROP_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT PTCDROP_DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags (Debian: dpkg-dev) not found: built without Debian's flags")
  return()
endif()

# ptcdrop_debian_flags(<kind> <variable>): the flags of one kind as a list.
function(ptcdrop_debian_flags kind variable)
  # Run from the source folder: dpkg-buildflags maps the folder it runs in to "." in file
  # names (-ffile-prefix-map), so that no build path ends up in the programs.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${PTCDROP_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${variable} ${flags} PARENT_SCOPE)
endfunction()

ptcdrop_debian_flags(CPPFLAGS cppflags)
ptcdrop_debian_flags(CXXFLAGS cxxflags)
ptcdrop_debian_flags(LDFLAGS ldflags)
# Debian 12's dpkg knows fewer hardening features than later ones: those turn on
# control-flow protection and stack clash protection too, and fortify at level 3, which
# also checks the copies into buffers whose size is only known at run time (most of ours:
# QByteArray, std::vector), where level 2 checks none.
list(TRANSFORM cppflags REPLACE "^-D_FORTIFY_SOURCE=2$" "-D_FORTIFY_SOURCE=3")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
  list(APPEND cxxflags -fcf-protection)
endif()
list(APPEND cxxflags -fstack-clash-protection)
# The build folder holds generated sources (moc, uic, rcc); it is mapped too, after the source
# folder that may hold it, so that its own mapping is the one that applies.
add_compile_options(${cppflags} ${cxxflags} -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
add_link_options(${ldflags})
message(STATUS "Debian build flags: ${cppflags} ${cxxflags} ${ldflags}")
