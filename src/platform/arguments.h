#pragma once

// The program's arguments as UTF-8 on every system. On Windows the narrow
// arguments are in the ANSI code page, which cannot hold every file name;
// they are taken from the wide command line instead. One implementation
// for each platform.

#include <string>
#include <vector>

namespace platform {

class Arguments {
 public:
  // From main's arguments (on Windows only their count is a fallback).
  Arguments(int argc, char** argv);

  int count() const { return count_; }
  // count() arguments, the program's name first; they last as long as this.
  const char* const* values() const { return values_; }

 private:
  int count_;
  const char* const* values_;
  // Where the arguments are converted: their texts and the pointers to them.
  std::vector<std::string> texts_;
  std::vector<const char*> pointers_;
};

} // namespace platform
