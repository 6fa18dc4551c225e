# Cross build for 64-bit Windows with mingw-w64 (POSIX threads flavour, for std::thread and
# std::mutex). Tests built with it run under Wine: see scripts/test-windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELVORAN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELVORAN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVORAN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVORAN_MINGW_TRIPLE}-windres)
set(CMAKE_ASM_COMPILER ${KELVORAN_MINGW_TRIPLE}-gcc-posix)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVORAN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own runtime (libstdc++, libgcc, winpthread) is linked in, so test binaries run
# without DLLs copied next to them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Unit tests run through Wine.
find_program(KELVORAN_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KELVORAN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVORAN_WINE})
endif()
