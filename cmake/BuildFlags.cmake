# Flags for every build, so that what the tests run is what the packages ship.
#
# The source and build folders are mapped out of debug info, __FILE__ and so of the build-ids: two checkouts
# in different folders build the same bytes. GCC takes the last matching map, so the build folder (often
# inside the source folder) comes second.
if(NOT MSVC)
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
endif()

if(WIN32)
  # A PE header's link time would make every build of the DLL differ.
  add_link_options(LINKER:--no-insert-timestamp)
elseif(NOT MSVC AND NOT MORVANITH_SANITIZE)
  # Debian's hardening: checked libc calls (they need the optimiser, so not in Debug builds), a stack
  # protector, and relocations made read-only and bound at load time. Sanitizers bring their own checks.
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2> -fstack-protector-strong)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
