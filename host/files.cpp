/*
 * Opens a program's files, a relative name first in the given directory and then, for reads, in
 * the installed data directory, and creates files that must not exist yet.
 */
#include "host/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

std::string installed_data_dir() {
  static const std::string dir = [] {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Run as /usr/bin/x, this gives /usr/share/vgakit if that is a directory, else an empty
    // string.
    if (ec || exe.parent_path().filename() != "bin") return std::string();
    fs::path data = exe.parent_path().parent_path() / "share" / "vgakit";
    return fs::is_directory(data, ec) ? data.string() : std::string();
  }();
  return dir;
}

std::FILE* open_program_file(const std::string& dir, const char* name, const char* mode) {
  bool relative = name[0] != '/';
  std::string path = relative && !dir.empty() ? dir + "/" + name : name;
  std::FILE* f = std::fopen(path.c_str(), mode);
  // Only a missing file is looked for again; other failures keep their errno.
  if (f || errno != ENOENT || !relative || mode[0] != 'r') return f;
  std::string data = installed_data_dir();
  if (data.empty()) return nullptr;
  f = std::fopen((data + "/" + name).c_str(), mode);
  if (!f) errno = ENOENT;  // as for the program's own directory
  return f;
}

std::FILE* create_new_file(int dir_fd, const std::string& name) {
  // O_EXCL fails on an existing name, even a dangling link, so nothing is overwritten.
  int fd = openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0644);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    // close() may change errno, so fdopen's reason is kept.
    int e = errno;
    close(fd);
    errno = e;
  }
  return f;
}

}  // namespace host
