# GoogleTest built from source for builds that cannot use the build machine's compiled copy: a cross build
# (Debian's libgtest-dev ships the sources in /usr/src/googletest) or a machine without the package. Gives the
# same GTest::gtest and GTest::gtest_main targets as find_package(GTest).
set(MORVANITH_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, used when no GTest package is found")
if(NOT EXISTS ${MORVANITH_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GTest package and no GoogleTest sources in MORVANITH_GOOGLETEST_SOURCE "
                      "(${MORVANITH_GOOGLETEST_SOURCE}); Debian: apt-get install libgtest-dev")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
# Our warnings-as-errors are for our code; GoogleTest keeps the flags its own build chooses.
get_directory_property(morvanith_saved_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${MORVANITH_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${morvanith_saved_options}")
# GoogleTest 1.12 defines the GTest:: aliases itself; older releases do not.
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()
