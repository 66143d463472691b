// Files that appear whole or not at all: each is written under a temporary name beside its
// final one (".NAME.XXXXXX", so that a listing hides it) and renamed into place at the end;
// one never committed is removed. Used by the converter's pair of pictures, the GIF capture
// and the recording's screenshots.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace util {

class PendingFile {
 public:
  explicit PendingFile(const std::string& path) : path_(path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    temp_ = dir + "." + name + ".XXXXXX";
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { abandon(); }

  // Makes the temporary file (mode 0666 less the umask, as a new file gets); its descriptor,
  // or -1 with errno.
  int create() {
    fd_ = mkstemp(temp_.data());
    if (fd_ < 0) return -1;
    made_ = true;
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
    return fd_;
  }
  // All of `bytes`; false with errno (ENOSPC for a write that stopped short without one).
  bool write_all(const void* bytes, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
      ssize_t n = ::write(fd_, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = ENOSPC;
        return false;
      }
      p += n, size -= size_t(n);
    }
    return true;
  }
  // Closes the descriptor (unless someone else did: `closed` says so); false with errno.
  bool close_file(bool closed = false) {
    int fd = fd_;
    fd_ = -1;
    return closed || fd < 0 || ::close(fd) == 0;
  }
  // Renames the finished file into place; false with errno.
  bool commit() {
    close_file();
    if (!made_ || rename(temp_.c_str(), path_.c_str()) != 0) return false;
    made_ = false;
    return true;
  }
  // Puts the finished file in place only where no file (nor link) is: false with errno
  // (EEXIST) otherwise.
  bool commit_new() {
    close_file();
    if (!made_) return false;
    if (link(temp_.c_str(), path_.c_str()) == 0) {
      unlink(temp_.c_str());
    } else {
      // A file system without hard links (FAT, the browser's memory file system): a rename
      // where nothing is, a moment after looking.
      if (errno != EMLINK && errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return false;
      struct stat st;
      if (lstat(path_.c_str(), &st) == 0) return errno = EEXIST, false;
      if (rename(temp_.c_str(), path_.c_str()) != 0) return false;
    }
    made_ = false;
    return true;
  }
  // Removes the temporary file now.
  void abandon() {
    close_file();
    if (made_) unlink(temp_.c_str());
    made_ = false;
  }
  const std::string& path() const { return path_; }
  const std::string& temp() const { return temp_; }
  int fd() const { return fd_; }

 private:
  std::string path_, temp_;
  int fd_ = -1;
  bool made_ = false;
};

// Renames every finished file into place, or none: the files already renamed when one
// cannot be get their earlier content back (kept under a second name until all are in
// place). False with errno, and `failed` the file that could not be renamed.
inline bool commit_together(const std::vector<PendingFile*>& files, const PendingFile** failed) {
  std::vector<std::string> kept(files.size());  // the earlier file's second name, if any
  for (size_t i = 0; i < files.size(); ++i) {
    std::string second = files[i]->temp() + ".old";
    if (link(files[i]->path().c_str(), second.c_str()) == 0) kept[i] = second;
  }
  size_t done = 0;
  while (done < files.size() && files[done]->commit()) ++done;
  int saved = errno;
  if (done < files.size()) {
    *failed = files[done];
    for (size_t i = 0; i < done; ++i) {
      if (!kept[i].empty())
        rename(kept[i].c_str(), files[i]->path().c_str()), kept[i].clear();
      else
        unlink(files[i]->path().c_str());
    }
  }
  for (const std::string& second : kept)
    if (!second.empty()) unlink(second.c_str());
  errno = saved;
  return done == files.size();
}

}  // namespace util
