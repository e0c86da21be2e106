#pragma once
// Lets the shared pubserver sources (pubserver/server/), written against POSIX, compile for
// Windows: the few names MinGW lacks. Force-included into those sources only. Their behaviour
// on Windows does not rest on these: the process effects (crash, hang) are the Windows
// server's own, and files are opened through the C runtime, which takes UTF-8 paths because
// pubserver.exe declares UTF-8 as its code page.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// Every open there asks for O_CLOEXEC, so this also makes each one binary, as every file is on
// POSIX: in the C runtime's default text mode a 0x1A byte (which a Publisher file's signature
// holds) ends the reading.
#ifndef O_CLOEXEC
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef SIGKILL
#define SIGKILL 9
#endif

inline int pause() {
  Sleep(INFINITE);
  return -1;
}
