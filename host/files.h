// The host's files as a program and its machine see them: the program's current directory
// (--dir), the sample pictures installed beside the programs, and new files created for
// screenshots, never through a link and never over a file that is already there.
#pragma once
#include <cstdio>
#include <string>

namespace host {

// PREFIX/share/vgakit when this executable is PREFIX/bin/NAME and that directory exists,
// else empty: where `cmake --install` and the Debian package put the sample pictures.
std::string installed_data_dir();

// Opens `name` as the program's C runtime does with `dir` as its current directory (empty:
// the process's own). A relative name opened for reading that is not in `dir` is looked
// for in installed_data_dir().
std::FILE* open_program_file(const std::string& dir, const char* name, const char* mode);

// Creates `name` (relative to the directory `dir_fd`, or AT_FDCWD) for writing, mode 0644.
// Null with errno set when anything is there already, a link included (EEXIST), or when
// it cannot be made.
std::FILE* create_new_file(int dir_fd, const std::string& name);

}  // namespace host
