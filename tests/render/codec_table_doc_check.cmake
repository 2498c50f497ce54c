# cmake -DRENDER=morvanith-render -DDOC=file.md -P codec_table_doc_check.cmake
# The documentation's codec table (the Markdown table whose first column is `--codec`, indented or not) must be
# the one the tool prints with --codec-table-markdown, line for line: the tool's table is the only source.
cmake_minimum_required(VERSION 3.20)
if(NOT RENDER OR NOT DOC)
  message(FATAL_ERROR "usage: cmake -DRENDER=morvanith-render -DDOC=file.md -P codec_table_doc_check.cmake")
endif()

execute_process(COMMAND "${RENDER}" --codec-table-markdown RESULT_VARIABLE status OUTPUT_VARIABLE generated
                ERROR_VARIABLE errors TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${RENDER} --codec-table-markdown: exit ${status}: ${errors}")
endif()
if(NOT generated MATCHES "^\\| `--codec` \\|")
  message(FATAL_ERROR "${RENDER} --codec-table-markdown printed no codec table:\n${generated}")
endif()

file(READ "${DOC}" text)
string(REGEX MATCH "\n *\\| `--codec` \\|[^\n]*(\n *\\|[^\n]*)*" documented "${text}")
if(documented STREQUAL "")
  message(FATAL_ERROR "${DOC} has no codec table (a Markdown table whose first heading is `--codec`); it should "
                      "hold:\n${generated}")
endif()
string(REGEX REPLACE "\n +\\|" "\n|" documented "${documented}")
string(SUBSTRING "${documented}" 1 -1 documented)
string(APPEND documented "\n")
if(NOT documented STREQUAL generated)
  message(FATAL_ERROR "the codec table in ${DOC} differs from the tool's; replace it with:\n${generated}\n"
                      "It holds:\n${documented}")
endif()
message(STATUS "the codec table in ${DOC} is the tool's")
