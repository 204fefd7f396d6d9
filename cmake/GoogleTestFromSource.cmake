# GoogleTest for a cross build: Debian installs it compiled for Linux alone,
# with its sources in /usr/src/googletest (package googletest), which are
# built here for the target, for this build only and never installed.
set(TARNEX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources built for cross builds")
if(NOT EXISTS ${TARNEX_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${TARNEX_GOOGLETEST_SOURCE} (Debian: googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# GoogleTest has its own warning settings; the project's (and -Werror) stay
# on the project's code.
get_directory_property(tarnex_saved_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${TARNEX_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${tarnex_saved_options}")
