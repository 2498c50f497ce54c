# The built Windows plug-in files as a host's loader sees them, read with objdump -p on the build machine:
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump "-DFILES=a.dll|b.dll" -P pe_tables_check.cmake
# Each must be a 64-bit PE DLL that exports exactly plugMain and SetLogCallback, undecorated and by name,
# and imports only DLLs every Windows has: no opengl32 (the host's context brings GL) and no MinGW runtime
# DLLs (a user's machine has none).
cmake_minimum_required(VERSION 3.20)

set(allowed_imports kernel32.dll msvcrt.dll user32.dll gdi32.dll advapi32.dll)
set(entry_points SetLogCallback plugMain)

if(NOT OBJDUMP OR NOT FILES)
  message(FATAL_ERROR "usage: cmake -DOBJDUMP=tool -DFILES=a.dll|b.dll -P pe_tables_check.cmake")
endif()
string(REPLACE "|" ";" files "${FILES}")

set(failures)
foreach(file IN LISTS files)
  execute_process(COMMAND ${OBJDUMP} -p ${file} RESULT_VARIABLE status OUTPUT_VARIABLE dump ERROR_VARIABLE why)
  if(NOT status EQUAL 0)
    list(APPEND failures "${file}: objdump failed: ${why}")
    continue()
  endif()
  # Square brackets would group CMake list items: read them as angle brackets.
  string(REPLACE "[" "<" dump "${dump}")
  string(REPLACE "]" ">" dump "${dump}")
  if(NOT dump MATCHES "file format pei-x86-64" OR NOT dump MATCHES "\\(PE32\\+\\)")
    list(APPEND failures "${file}: not a 64-bit PE file")
  endif()

  string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
  set(imports)
  foreach(line IN LISTS import_lines)
    string(REGEX REPLACE "^DLL Name: " "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" lower)
    list(APPEND imports ${name})
    if(NOT lower IN_LIST allowed_imports)
      list(APPEND failures "${file}: imports ${name}")
    endif()
  endforeach()

  # Names follow the "<Ordinal/Name Pointer> Table" heading, one "<   n> name" line each, up to a blank line.
  set(exports)
  string(FIND "${dump}" "<Ordinal/Name Pointer> Table" at)
  if(NOT at EQUAL -1)
    string(SUBSTRING "${dump}" ${at} -1 rest)
    string(REGEX MATCH "^[^\n]*\n((\t< *[0-9]+> [^\n]*\n)*)" table "${rest}")
    string(REGEX MATCHALL "> [^\n]+" names "${CMAKE_MATCH_1}")
    foreach(name IN LISTS names)
      string(REGEX REPLACE "^> " "" name "${name}")
      list(APPEND exports ${name})
    endforeach()
  endif()
  list(SORT exports)
  if(NOT exports STREQUAL entry_points)
    list(APPEND failures "${file}: exports by name [${exports}], expected [${entry_points}]")
  endif()
  # Every address must belong to a name: no ordinal-only exports, and no forwarders into other DLLs.
  string(REGEX MATCHALL "\\+base< *[0-9]+> [0-9a-f]+ [A-Za-z]+ RVA" addresses "${dump}")
  list(LENGTH addresses address_count)
  string(REGEX MATCHALL "Forwarder RVA" forwarders "${dump}")
  if(NOT address_count EQUAL 2 OR forwarders)
    list(APPEND failures "${file}: ${address_count} export addresses (${forwarders}), expected 2 functions")
  endif()
  message(STATUS "${file}: imports [${imports}], exports [${exports}]")
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "PE tables:\n  ${text}")
endif()
