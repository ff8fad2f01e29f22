# SPDX-License-Identifier: GPL-3.0-or-later
# The hardened build Debian gives its packages, for every program, module and test of the tree:
# position-independent executables, -fstack-protector-strong, -D_FORTIFY_SOURCE=2 at optimised
# builds, format-string checks, full RELRO and immediate binding (-Wl,-z,relro -Wl,-z,now).
# The flags come from dpkg-buildflags with every hardening feature on, so that a machine's
# policy (and DEB_*FLAGS_APPEND) is followed; without dpkg-buildflags, the same list is used.
# The sanitizer build turns it off (TARNEL_HARDENING=OFF): the fortified libc calls would hide
# the accesses that AddressSanitizer checks.
option(TARNEL_HARDENING "Build with Debian's hardening flags" ON)
if(NOT TARNEL_HARDENING)
  return()
endif()

set(TARNEL_HARDENING_SOURCE "fixed list (no dpkg-buildflags)")
set(hardening_cppflags -Wdate-time -D_FORTIFY_SOURCE=2)
set(hardening_cxxflags -fstack-protector-strong -Wformat -Werror=format-security)
set(hardening_ldflags -Wl,-z,relro -Wl,-z,now)

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  set(TARNEL_HARDENING_SOURCE ${DPKG_BUILDFLAGS})
  set(options "$ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all")
  string(STRIP "${options}" options)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${options}"
        ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${status})")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # The build type chooses optimisation and debugging information, and the build tree's
    # paths stay in the debugging information (the tests and the fuzz reports point at them).
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|f(file|debug|macro)-prefix-map=.*)$")
    string(TOLOWER ${kind} name)
    set(hardening_${name} ${flags})
  endforeach()
endif()

# Position-independent executables: Debian's compiler makes them by default (dpkg-buildflags
# reports "pie" as built in and adds no flag); any other compiler is asked for them.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("#ifndef __PIE__\n#error not PIE\n#endif\nint main() {}"
  TARNEL_COMPILER_MAKES_PIE)
if(NOT TARNEL_COMPILER_MAKES_PIE)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

# _FORTIFY_SOURCE needs the optimiser; a Debug build leaves it out.
set(fortify ${hardening_cppflags})
list(FILTER fortify INCLUDE REGEX "^-D_FORTIFY_SOURCE")
list(FILTER hardening_cppflags EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
add_compile_options(${hardening_cppflags} ${hardening_cxxflags}
  "$<$<NOT:$<CONFIG:Debug>>:${fortify}>")
add_link_options(${hardening_ldflags})
list(JOIN hardening_cppflags " " shown)
string(JOIN " " shown "${shown}" ${fortify} ${hardening_cxxflags} ${hardening_ldflags})
message(STATUS "Hardening flags from ${TARNEL_HARDENING_SOURCE}: ${shown}")
