# Cross-builds the Windows programs (64-bit) with Debian's MinGW-w64 compilers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLMERE_MINGW_TRIPLE x86_64-w64-mingw32)
# The POSIX thread model of the compilers: std::thread and std::mutex need it.
find_program(CMAKE_C_COMPILER NAMES ${QUILLMERE_MINGW_TRIPLE}-gcc-posix ${QUILLMERE_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QUILLMERE_MINGW_TRIPLE}-g++-posix ${QUILLMERE_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QUILLMERE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLMERE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run with nothing beside them: the C and C++ runtimes and winpthread are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The test programs run under Wine.
find_program(QUILLMERE_WINE_PROGRAM NAMES wine wine64)
if(QUILLMERE_WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLMERE_WINE_PROGRAM})
endif()
