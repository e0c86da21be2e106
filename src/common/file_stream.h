#pragma once
// A C stream with one owner, closed when the owner goes: for files read whole and let go, where
// a failed close loses nothing (a file written checks its close itself).

#include <cstdio>
#include <memory>

namespace tarvoke {

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileStream = std::unique_ptr<std::FILE, FileClose>;

}  // namespace tarvoke
