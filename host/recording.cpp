/*
 * Keeps one run's screenshots in a directory that no other run may use meanwhile. claim checks
 * that the directory holds nothing but an earlier recording, then marks and locks it without
 * deleting anything; begin later removes the earlier files, and shot and exit_shot add new ones
 * through write. Until begin is called, destroying the object undoes the claim. The lock belongs
 * to the open marker descriptor, so it travels with the object when that is moved. On an inactive
 * recording begin succeeds and the shots do nothing.
 */
#include "host/recording.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "host/files.h"
#include "host/messages.h"
#include "host/options.h"
#include "host/screenshot.h"
#include "util/pending_file.h"
#include "util/printable.h"

namespace host {

using namespace ::machine;

namespace {


// Tests the half-open range from..to; an empty range is false, so a name without a number never
// passes for a numbered one.
bool digits(const std::string& s, size_t from, size_t to) {
  if (to <= from) return false;
  for (size_t i = from; i < to; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

bool ends_with(const std::string& s, const char* end) {
  size_t n = std::strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// The entries of the directory `fd` (without . and ..); false when it cannot be read.
bool entries(int fd, std::vector<std::string>* names) {
  // closedir closes the descriptor that fdopendir was given, so the listing uses one of its own
  // and the caller's fd stays open with its read position untouched.
  int copy = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return false;
  DIR* d = fdopendir(copy);
  if (!d) {
    close(copy);
    return false;
  }
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  closedir(d);
  return true;
}

}  // namespace

// Decides what begin may delete. "exit.png", "0012.txt" and "10000.png" pass, "012.png" does not.
// In "demo-0012.png" the stem has 9 characters and the dash is at 4, which leaves exactly 4
// digits; the same stem with .txt is refused.
bool Recording::own_name(const std::string& name) {
  bool png = ends_with(name, ".png"), txt = ends_with(name, ".txt");
  if (!png && !txt) return false;
  std::string stem = name.substr(0, name.size() - 4);
  if (stem == "exit" || (stem.size() >= 4 && digits(stem, 0, stem.size()))) return true;
  // PROGRAM-NNNN.png
  size_t dash = stem.rfind('-');
  return png && dash != std::string::npos && dash > 0 && stem.size() - dash - 1 == 4 &&
         digits(stem, dash + 1, stem.size());
}

// give_back comes first because it still needs dir_fd_. Closing the marker descriptor releases the
// lock.
Recording::~Recording() {
  if (!begun_) give_back();
  if (marker_fd_ >= 0) close(marker_fd_);
  if (dir_fd_ >= 0) close(dir_fd_);
}

// The marker goes before the directories, since rmdir fails on one that still holds it. made_dirs_
// lists the deepest directory first, so each is empty by the time its turn comes.
void Recording::give_back() {
  if (marker_made_) unlinkat(dir_fd_, kRecordingMarker, 0);
  for (const std::string& dir : made_dirs_) rmdir(dir.c_str());  // only while empty
}

Recording::Recording(Recording&& other) noexcept { *this = std::move(other); }

// Swapping leaves each descriptor with one owner: the source takes over what this object held, and
// its destructor closes that and gives it back. A new member must be added here or it is lost in a
// move.
Recording& Recording::operator=(Recording&& other) noexcept {
  if (this != &other) {
    std::swap(dir_, other.dir_);
    std::swap(dir_fd_, other.dir_fd_);
    std::swap(marker_fd_, other.marker_fd_);
    std::swap(limit_, other.limit_);
    std::swap(warned_, other.warned_);
    std::swap(limit_said_, other.limit_said_);
    std::swap(begun_, other.begun_);
    std::swap(marker_made_, other.marker_made_);
    std::swap(made_dirs_, other.made_dirs_);
    std::swap(earlier_, other.earlier_);
    std::swap(stopped_, other.stopped_);
  }
  return *this;
}

bool Recording::claim(const std::string& dir, uint32_t limit, std::string* error) {
  // Assigning a fresh Recording swaps the half-made claim into the temporary, whose destructor
  // undoes it at once. The message is complete before that, so the clean-up cannot disturb errno
  // for it.
  auto fail = [&](const std::string& what) {
    *error = "--record: " + what;
    *this = Recording();
    return false;
  };
  auto fail_errno = [&](const std::string& what) { return fail(what + ": " + std::strerror(errno)); };
  // A link would record into a place the user did not name, and the run would clear it.
  std::string last = dir;
  while (last.size() > 1 && last.back() == '/') last.pop_back();
  struct stat link_st;
  if (lstat(last.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode))
    return fail(util::named(dir) + " is a symbolic link: name the directory itself");
  std::error_code ec;
  // The directories that are not there yet, so that a claim given back removes them again.
  std::vector<std::string> missing;
  // Walks upwards: if only /a exists, /a/b/c yields /a/b/c and then /a/b. The root is its own
  // parent, hence the extra break below.
  for (std::filesystem::path p = std::filesystem::absolute(dir, ec); !ec && !p.empty();
       p = p.parent_path()) {
    std::error_code status_ec;
    if (std::filesystem::symlink_status(p, status_ec).type() !=
        std::filesystem::file_type::not_found)
      break;
    missing.push_back(p.string());
    if (p == p.parent_path()) break;
  }
  ec.clear();
  std::filesystem::create_directories(dir, ec);
  // Stored before ec is tested, so that a path made only in part is removed too.
  made_dirs_ = std::move(missing);
  if (ec) return fail("cannot make the directory " + util::named(dir) + ": " + ec.message());
  dir_ = dir;
  limit_ = limit;
  dir_fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) return fail_errno("cannot open the directory " + util::named(dir));

  std::vector<std::string> names;
  if (!entries(dir_fd_, &names)) return fail_errno("cannot read the directory " + util::named(dir));
  bool marked = false;
  for (const std::string& name : names) {
    if (name == kRecordingMarker) {
      marked = true;
    } else if (!own_name(name)) {
      return fail(util::named(dir) + " holds " + util::named(name) +
                  ", which is not a screenshot: record into a new or empty directory");
    } else if (struct stat st; fstatat(dir_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
               !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      // Found now, not while clearing: a refusal then would leave the earlier recording halved.
      return fail(util::named(dir) + " holds " + util::named(name) +
                  ", which is not a file: record into a new or empty directory");
    }
  }
  // An empty directory needs no marker, but one with only "0001.png" in it is refused, as the name
  // alone does not prove that a recording wrote it.
  if (!marked && !names.empty())
    return fail(util::named(dir) + " holds files that no recording marked as its own: record into "
                "a new or empty directory");

  marker_fd_ = openat(dir_fd_, kRecordingMarker,
                      O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (marker_fd_ < 0) return fail_errno("cannot write in " + util::named(dir));
  // Only a marker this claim created is removed on giving back; that of an earlier recording
  // stays.
  marker_made_ = !marked;
  struct stat st;
  if (fstat(marker_fd_, &st) != 0 || !S_ISREG(st.st_mode))
    return fail(util::named(dir + "/" + kRecordingMarker) + " is not a plain file");
  if (flock(marker_fd_, LOCK_EX | LOCK_NB) != 0)
    return fail(errno == EWOULDBLOCK ? util::named(dir) + " is being recorded into by another run"
                                     : "cannot lock " + util::named(dir) + ": " + std::strerror(errno));
  for (const std::string& name : names)
    if (name != kRecordingMarker) earlier_.push_back(name);
  return true;
}

bool Recording::begin(std::string* error) {
  if (!active()) return true;
  // Set before the first deletion: if one fails, the marker stays and the next run still
  // recognises the remaining files.
  begun_ = true;
  // An earlier recording: its files go (links as links, never what they point to).
  for (const std::string& name : earlier_) {
    if (unlinkat(dir_fd_, name.c_str(), 0) != 0 && errno != ENOENT) {
      *error = "--record: cannot remove the earlier " + util::named(dir_ + "/" + name) + ": " +
               std::strerror(errno);
      return false;
    }
  }
  earlier_.clear();
  return true;
}

void Recording::shot(int n, const Frame& frame, const std::string& title) {
  if (!active()) return;
  // The limit is inclusive: with 100, shot 100 is written and shot 101 prints the notice, once.
  if (uint32_t(n) > limit_) {
    if (!limit_said_) {
      limit_said_ = true;
      say(stderr,
          "--record: %u screenshots taken, the most --record-limit allows; no more are "
          "written but the one at exit",
          unsigned(limit_));
    }
    return;
  }
  char name[16];
  // Pads to four digits, 12 giving "0012"; from 10000 on the name grows longer, which own_name
  // accepts.
  std::snprintf(name, sizeof name, "%04d", n);
  write(name, frame, title);
}

void Recording::exit_shot(const Frame& frame) {
  if (active()) write("exit", frame);
}

void Recording::write(const std::string& name, const Frame& frame, const std::string& title) {
  if (stopped_) return;
  // Each file under a temporary name, put in place whole and only where nothing is.
  std::string file = name + ".png";
  PngShape shape;
  shape.title = title;
  bool ok = write_png(frame, dir_ + "/" + file, shape);
  if (ok && frame.mode == DisplayMode::text80x25) {
    file = name + ".txt";
    std::string lines = text_lines(frame);
    util::FileSizeLimitAsError limit;
    ok = util::write_whole_file(dir_ + "/" + file, lines.data(), lines.size(), true);
  }
  if (ok) return;
  // Read before the strings below are built, as they could change errno. A failure that left errno
  // at 0 counts as EIO and so ends the recording.
  int failure = errno ? errno : EIO;
  // A full disk (or a file size limit) ends the recording: every later shot would fail too.
  bool full = failure == ENOSPC || failure == EDQUOT || failure == EFBIG || failure == EIO;
  std::string line = "cannot write " + util::named(dir_ + "/" + file) + ": " + std::strerror(failure);
  if (full) {
    stopped_ = true;
    warned_ = false;  // this line is told even after another failure was
    line += "; recording stopped";
  }
  warn(line);
}

// The first failure is told; later ones would repeat it at every key.
void Recording::warn(const std::string& line) {
  if (warned_) return;
  warned_ = true;
  say(stderr, "--record: %s", line.c_str());
}

}  // namespace host
