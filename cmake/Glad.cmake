# glad 2 for the OpenGL core profile up to 4.1, no extensions, generated at configure time from the
# XML that Debian's python3-glad ships (--reproducible: never fetch the registry).
set(GLAD_OUT ${CMAKE_BINARY_DIR}/glad)
if(NOT EXISTS ${GLAD_OUT}/src/gl.c)
  find_program(GLAD_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT GLAD_PYTHON)
    find_program(GLAD_PYTHON NAMES python3 python REQUIRED)
  endif()
  execute_process(
    COMMAND ${GLAD_PYTHON} -m glad --quiet --reproducible --api gl:core=4.1 --extensions= --out-path ${GLAD_OUT} c
    RESULT_VARIABLE glad_result ERROR_VARIABLE glad_error)
  if(NOT glad_result EQUAL 0 OR NOT EXISTS ${GLAD_OUT}/src/gl.c)
    message(FATAL_ERROR "glad generation failed (is python3-glad installed?): ${glad_error}")
  endif()
endif()
add_library(glad STATIC ${GLAD_OUT}/src/gl.c)
target_include_directories(glad SYSTEM PUBLIC ${GLAD_OUT}/include)
if(NOT MSVC)
  target_compile_options(glad PRIVATE -w)
endif()
