# add_ffgl_plugin(name objects libs...): an FFGL plug-in file named exactly <name>.so / <name>.dll whose only
# exports are plugMain and SetLogCallback.
function(add_ffgl_plugin name objects)
  add_library(${name} SHARED $<TARGET_OBJECTS:${objects}>)
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "")
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
  elseif(NOT APPLE)
    target_link_options(${name} PRIVATE
      "LINKER:--version-script=${CMAKE_SOURCE_DIR}/cmake/ffgl_exports.map" "LINKER:--no-undefined")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/ffgl_exports.map)
  endif()
endfunction()
