#include "util/pending_file.h"

#include <atomic>
#include <iterator>

namespace util {

namespace pending_detail {

// The temporary files not yet in place, for a process that ends by a signal: each slot a
// path and a line, both prepared beforehand so that the handler only unlinks and writes.
struct Slot {
  std::atomic<const char*> temp{nullptr};
  std::atomic<const char*> note{nullptr};  // said on standard error when the file is lost, or null
  std::atomic<size_t> note_size{0};
};

}  // namespace pending_detail

namespace {

using pending_detail::Slot;

Slot g_slots[8];
int g_count = 0;  // slots in use
struct sigaction g_saved[4];
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// A signal whose default action ends the process while a file is pending: the temporary
// files go first, then the process ends by the signal as it would have.
void end_by_signal_removing_pending(int sig) {
  remove_pending_files();
  signal(sig, SIG_DFL);
  raise(sig);
}

bool left_at_default(const struct sigaction& sa) {
  return sa.sa_handler == SIG_DFL && !(sa.sa_flags & SA_SIGINFO);
}

// Takes the signals left at their default action while any file is pending; one handled by
// someone else (the run's own handlers, which remove the files themselves) stays theirs.
void take_signals(bool first) {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (first) {
      sigaction(kSignals[i], nullptr, &g_saved[i]);
      if (!left_at_default(g_saved[i])) continue;
      struct sigaction sa {};
      sa.sa_handler = end_by_signal_removing_pending;
      sa.sa_flags = SA_NODEFER;
      sigemptyset(&sa.sa_mask);
      sigaction(kSignals[i], &sa, nullptr);
    } else if (left_at_default(g_saved[i])) {
      sigaction(kSignals[i], &g_saved[i], nullptr);
    }
  }
}

}  // namespace

namespace pending_detail {

Slot* hold(const char* temp, const std::string& note) {
  PendingSignalsHeld held;  // the slot and the handlers made whole before a signal sees them
  for (Slot& slot : g_slots) {
    if (slot.temp.load()) continue;
    slot.note = note.empty() ? nullptr : note.c_str();
    slot.note_size = note.size();
    slot.temp = temp;
    if (g_count++ == 0) take_signals(true);
    return &slot;
  }
  return nullptr;
}

void release(Slot* slot) {
  if (!slot) return;
  PendingSignalsHeld held;
  slot->temp = nullptr;
  if (--g_count == 0) take_signals(false);
}

void silence(Slot* slot) {
  if (slot) slot->note = nullptr;
}

}  // namespace pending_detail

void remove_pending_files() {
  for (Slot& slot : g_slots) {
    const char* temp = slot.temp.exchange(nullptr);
    if (!temp) continue;
    unlink(temp);
    const char* note = slot.note.load();
    if (note) (void)!::write(2, note, slot.note_size.load());
  }
}

PendingSignalsHeld::PendingSignalsHeld() {
  sigset_t block;
  sigemptyset(&block);
  for (int sig : kSignals) sigaddset(&block, sig);
  pthread_sigmask(SIG_BLOCK, &block, &saved_);
}

PendingSignalsHeld::~PendingSignalsHeld() {
  int saved = errno;
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  errno = saved;
}

FileSizeLimitAsError::FileSizeLimitAsError() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &saved_);
}

FileSizeLimitAsError::~FileSizeLimitAsError() {
  int saved = errno;
  sigaction(SIGXFSZ, &saved_, nullptr);
  errno = saved;
}

bool commit_together(const std::vector<PendingFile*>& files, const PendingFile** failed) {
  PendingSignalsHeld held;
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

bool write_whole_file(const std::string& path, const void* bytes, size_t size, bool only_new,
                      const std::string& note) {
  PendingFile file(path);
  file.set_note(note);
  if (!file.fill(bytes, size)) return false;
  return only_new ? file.commit_new() : file.commit();
}

}  // namespace util
