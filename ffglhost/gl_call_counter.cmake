# glcount: counts GL calls through glad's table (gl_call_counter.h). Its list of entry points comes from the
# glad header generated for this build, so it always matches the table the library was compiled against.
set(GLCOUNT_GLAD_HEADER ${GLAD_OUT}/include/glad/gl.h)
set(GLCOUNT_LIST ${CMAKE_BINARY_DIR}/glcount/gl_call_list.inc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GLCOUNT_GLAD_HEADER})

file(STRINGS ${GLCOUNT_GLAD_HEADER} glcount_declarations
  REGEX "^GLAD_API_CALL PFN[A-Z0-9_]+PROC glad_gl[A-Za-z0-9_]+;")
if(NOT glcount_declarations)
  message(FATAL_ERROR "glcount: no function pointer declarations found in ${GLCOUNT_GLAD_HEADER}")
endif()
set(glcount_text "// Generated from ${GLCOUNT_GLAD_HEADER}; do not edit.\n")
foreach(declaration IN LISTS glcount_declarations)
  string(REGEX REPLACE "^GLAD_API_CALL (PFN[A-Z0-9_]+PROC) glad_(gl[A-Za-z0-9_]+);.*$" "X(\\2, \\1)"
    entry "${declaration}")
  string(APPEND glcount_text "${entry}\n")
endforeach()
file(WRITE ${GLCOUNT_LIST}.tmp "${glcount_text}")
file(COPY_FILE ${GLCOUNT_LIST}.tmp ${GLCOUNT_LIST} ONLY_IF_DIFFERENT)
file(REMOVE ${GLCOUNT_LIST}.tmp)

add_library(glcount STATIC ${CMAKE_CURRENT_LIST_DIR}/gl_call_counter.cpp)
target_include_directories(glcount PUBLIC ${PROJECT_SOURCE_DIR} PRIVATE ${CMAKE_BINARY_DIR}/glcount)
target_link_libraries(glcount PUBLIC glad)
