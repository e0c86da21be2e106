# Cross-builds the Windows product on Linux with MinGW-w64 and runs what it built under Wine.
#
# The posix-thread compilers are the ones with std::thread and std::mutex; the default
# (win32-thread) ones lack them and cannot build GoogleTest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVOKE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVOKE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVOKE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVOKE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TARVOKE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Fully static: a Windows machine (or a Wine prefix) has no MinGW runtime DLLs, and an exe that
# needs them exits with code 53 before printing anything.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Every executable built here (tarvoke.exe, pubserver.exe, the tests) runs through this.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/windows/run-under-wine.sh)

# Settings that need the project itself (GoogleTest, the manifest); only for this project, not
# for the small projects CMake builds while it probes the compilers.
set(CMAKE_PROJECT_tarvoke_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/windows/project-settings.cmake)
