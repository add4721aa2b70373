# SPDX-License-Identifier: MIT
# Read by cpack as it builds the package. The package's time stamps (its files' and the
# archives') are the time of the last commit when the build was configured (see
# cmake/PtcdropReproducible.cmake), so that building the same commit again gives the same
# bytes; a SOURCE_DATE_EPOCH already set wins, and outside a git clone the package keeps
# the build time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_PTCDROP_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_PTCDROP_SOURCE_DATE_EPOCH})
endif()
