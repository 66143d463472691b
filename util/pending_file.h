// Files that appear whole or not at all: each is written under a temporary name beside its
// final one (".NAME.XXXXXX", so that a listing hides it) and renamed into place at the end;
// one never committed is removed. Used by the converter's pair of pictures, the GIF capture
// and the recording's screenshots.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace util {

class PendingFile;

// The temporary files not yet in place, for a process that ends by a signal: each slot a
// path and a line, both prepared beforehand so that the handler only unlinks and writes.
struct PendingSlot {
  std::atomic<const char*> temp{nullptr};
  std::atomic<const char*> note{nullptr};  // said on standard error when the file is lost, or null
  size_t note_size = 0;
};
inline PendingSlot g_pending_slots[8];
inline int g_pending_count = 0;  // slots in use, for the handler below
inline struct sigaction g_pending_saved[4];
constexpr int kPendingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// Removes every temporary file still pending and says which were lost; async-signal-safe.
inline void remove_pending_files() {
  for (PendingSlot& slot : g_pending_slots) {
    const char* temp = slot.temp.exchange(nullptr);
    if (!temp) continue;
    unlink(temp);
    const char* note = slot.note.load();
    if (note) (void)!::write(2, note, slot.note_size);
  }
}

// A signal whose default action ends the process while a file is pending: the temporary
// files go first, then the process ends by the signal as it would have.
inline void end_by_signal_removing_pending(int sig) {
  remove_pending_files();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Takes the signals left at their default action while any file is pending; one handled by
// someone else (the run's own handlers, which remove the files themselves) stays theirs.
inline void pending_signals_take(bool first) {
  for (size_t i = 0; i < std::size(kPendingSignals); ++i) {
    struct sigaction sa {};
    if (first) {
      sigaction(kPendingSignals[i], nullptr, &g_pending_saved[i]);
      if (g_pending_saved[i].sa_handler != SIG_DFL || (g_pending_saved[i].sa_flags & SA_SIGINFO))
        continue;
      sa.sa_handler = end_by_signal_removing_pending;
      sa.sa_flags = SA_NODEFER;
      sigemptyset(&sa.sa_mask);
      sigaction(kPendingSignals[i], &sa, nullptr);
    } else if (g_pending_saved[i].sa_handler == SIG_DFL &&
               !(g_pending_saved[i].sa_flags & SA_SIGINFO)) {
      sigaction(kPendingSignals[i], &g_pending_saved[i], nullptr);
    }
  }
}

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
  void silence() {
    if (slot_) slot_->note = nullptr;
  }

  // Makes the temporary file (mode 0666 less the umask, as a new file gets); its descriptor,
  // or -1 with errno.
  int create() {
    fd_ = mkstemp(temp_.data());
    if (fd_ < 0) return -1;
    made_ = true;
    hold();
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
  void hold() {
    for (PendingSlot& slot : g_pending_slots) {
      if (slot.temp.load()) continue;
      slot.note = note_.empty() ? nullptr : note_.c_str();
      slot.note_size = note_.size();
      slot.temp = temp_.c_str();
      slot_ = &slot;
      if (g_pending_count++ == 0) pending_signals_take(true);
      return;
    }
  }
  void release() {
    if (!slot_) return;
    slot_->temp = nullptr;
    slot_ = nullptr;
    if (--g_pending_count == 0) pending_signals_take(false);
  }
  std::string path_, temp_, note_;
  int fd_ = -1;
  bool made_ = false;
  PendingSlot* slot_ = nullptr;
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
