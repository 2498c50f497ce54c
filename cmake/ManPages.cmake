# add_man_page(tool "summary" doc_dir "other tools"): man/<tool>.1.gz, made at build time by help2man from the
# tool's own --help, installed under share/man/man1; SEE ALSO names the other tools. The version comes from the project, not from running
# --version, so the page is the same for every commit of a release.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(NOT HELP2MAN OR NOT GZIP)
  message(STATUS "help2man or gzip not found (Debian: help2man): no man pages")
endif()
add_custom_target(man_pages ALL)

function(add_man_page tool summary doc_dir other_tools)
  if(NOT HELP2MAN OR NOT GZIP)
    return()
  endif()
  set(out_dir ${CMAKE_BINARY_DIR}/man)
  set(include_file ${out_dir}/${tool}.h2m)
  set(MAN_DOC_DIR ${doc_dir})
  set(MAN_DOC_LOOKS share/morvanith/looks/)
  set(MAN_SEE_ALSO "")
  foreach(other IN LISTS other_tools)
    if(MAN_SEE_ALSO)
      string(APPEND MAN_SEE_ALSO ",\n")
    endif()
    string(APPEND MAN_SEE_ALSO ".BR ${other} (1)")
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/man-page-sections.h2m.in ${include_file} @ONLY)
  set(page ${out_dir}/${tool}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION} --name=${summary}
            --include=${include_file} --output=${page}.raw $<TARGET_FILE:${tool}>
    COMMAND awk -v out=${page} -f ${PROJECT_SOURCE_DIR}/cmake/man_option_lines.awk ${page}.raw
    COMMAND ${GZIP} -9nf ${page}
    DEPENDS ${tool} ${include_file} ${PROJECT_SOURCE_DIR}/cmake/man_option_lines.awk
    COMMENT "Man page of ${tool}"
    VERBATIM)
  add_custom_target(man_page_${tool} DEPENDS ${page}.gz)
  add_dependencies(man_pages man_page_${tool})
  install(FILES ${page}.gz DESTINATION share/man/man1)
endfunction()
