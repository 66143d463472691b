// Files that appear whole or not at all: each is written under a temporary name beside its
// final one (".NAME.XXXXXX", so that a listing hides it) and renamed into place at the end;
// one never committed is removed. Used by the converter's pair of pictures, the GIF capture
// and the recording's screenshots.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace util {

class PendingFile;

// Removes every temporary file still pending and says which were lost; async-signal-safe
// (a run's own signal handlers call it).
void remove_pending_files();

// Holds back the signals that would end the process while files are pending, for as long as
// it lives: what must happen together (renaming a pair of files) is not cut in two. A signal
// that came meanwhile is handled when it ends.
class PendingSignalsHeld {
 public:
  PendingSignalsHeld();
  ~PendingSignalsHeld();
  PendingSignalsHeld(const PendingSignalsHeld&) = delete;
  PendingSignalsHeld& operator=(const PendingSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// For as long as it lives, a write beyond the file size limit (ulimit -f) fails with EFBIG,
// as on a full disk, instead of ending the process by SIGXFSZ: for the files whose loss the
// run reports and goes on (screenshots, the recording, the keys).
class FileSizeLimitAsError {
 public:
  FileSizeLimitAsError();
  ~FileSizeLimitAsError();
  FileSizeLimitAsError(const FileSizeLimitAsError&) = delete;
  FileSizeLimitAsError& operator=(const FileSizeLimitAsError&) = delete;

 private:
  struct sigaction saved_;
};

namespace pending_detail {
// The slot a pending file's temporary name and note are kept in for the signal handler;
// null when all are taken (the file is then not removed on a signal).
struct Slot;
Slot* hold(const char* temp, const std::string& note);
void release(Slot* slot);
void silence(Slot* slot);
}  // namespace pending_detail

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

  // The line said on standard error (with its line break) should the process end by a
  // signal before the file is in place.
  void set_note(std::string line) { note_ = std::move(line); }
  // Nothing said for this file should it be lost from now on (another file says it).
  void silence() { pending_detail::silence(slot_); }

  // Makes the temporary file (mode 0666 less the umask, as a new file gets, but always
  // readable and writable by its owner: emscripten's umask is 0777); its descriptor, or -1
  // with errno.
  int create() {
    fd_ = mkstemp(temp_.data());
    if (fd_ < 0) return -1;
    made_ = true;
    hold();
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, (0666 & ~mask) | S_IRUSR | S_IWUSR);
    return fd_;
  }
  // Makes the temporary file, writes all of `bytes` and closes it; false with errno.
  bool fill(const void* bytes, size_t size) {
    return create() >= 0 && write_all(bytes, size) && close_file();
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
    release();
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
    release();
    return true;
  }
  // Removes the temporary file now.
  void abandon() {
    close_file();
    if (made_) unlink(temp_.c_str());
    made_ = false;
    release();
  }
  const std::string& path() const { return path_; }
  const std::string& temp() const { return temp_; }
  int fd() const { return fd_; }

 private:
  void hold() { slot_ = pending_detail::hold(temp_.c_str(), note_); }
  void release() {
    pending_detail::release(slot_);
    slot_ = nullptr;
  }
  std::string path_, temp_, note_;
  int fd_ = -1;
  bool made_ = false;
  pending_detail::Slot* slot_ = nullptr;
};

// Renames every finished file into place, or none: the files already renamed when one
// cannot be get their earlier content back (kept under a second name until all are in
// place), and no signal comes between the renames. False with errno, and `failed` the file
// that could not be renamed.
bool commit_together(const std::vector<PendingFile*>& files, const PendingFile** failed);

// `bytes` as the whole of `path`: written under a temporary name, then renamed into place
// (`only_new`: only where no file nor link is). False with errno; `note` is said should a
// signal end the process meanwhile.
bool write_whole_file(const std::string& path, const void* bytes, size_t size,
                      bool only_new = false, const std::string& note = "");

}  // namespace util
