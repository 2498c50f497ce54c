# embed_glsl(target file.glsl:kName ...) makes an interface library whose header
# "shaders/<target>.h" holds each file as `inline constexpr char kName[]`, byte for byte.
function(embed_glsl target)
  set(out_dir ${CMAKE_BINARY_DIR}/embedded/shaders)
  set(header ${out_dir}/${target}.h)
  set(inputs)
  set(pairs)
  foreach(entry IN LISTS ARGN)
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 file)
    list(GET parts 1 name)
    list(APPEND inputs ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    list(APPEND pairs "${CMAKE_CURRENT_SOURCE_DIR}/${file}=${name}")
  endforeach()
  string(REPLACE ";" "|" pairs_arg "${pairs}")
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -DOUT=${header} "-DPAIRS=${pairs_arg}" -P ${CMAKE_SOURCE_DIR}/cmake/EmbedGlslRun.cmake
    DEPENDS ${inputs} ${CMAKE_SOURCE_DIR}/cmake/EmbedGlslRun.cmake
    COMMENT "Embedding GLSL into ${target}.h"
    VERBATIM)
  add_custom_target(${target}_gen DEPENDS ${header})
  add_library(${target} INTERFACE)
  add_dependencies(${target} ${target}_gen)
  target_include_directories(${target} INTERFACE ${CMAKE_BINARY_DIR}/embedded)
  set_property(GLOBAL APPEND PROPERTY MORVANITH_GLSL_FILES ${inputs})
endfunction()
