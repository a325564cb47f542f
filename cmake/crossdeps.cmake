# The libraries of a cross build of the Windows programs, taken from the host where the host has
# only their sources or headers: GoogleTest is built from the sources Debian ships in
# /usr/src/googletest, CLI11 is header-only.
if(NOT TARGET CLI11::CLI11)
  find_path(QUILLMERE_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
            NO_DEFAULT_PATH REQUIRED)
  # Only CLI/ is put on the include path: the host's other headers must not reach the Windows
  # build.
  set(cli11_dir ${CMAKE_BINARY_DIR}/cross-include)
  file(MAKE_DIRECTORY ${cli11_dir})
  file(CREATE_LINK ${QUILLMERE_CLI11_INCLUDE}/CLI ${cli11_dir}/CLI SYMBOLIC)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${cli11_dir})
endif()
