// The --record directory of one run. Claimed before the program starts: a new or empty
// directory, or one that holds only an earlier recording (its marker file and screenshots);
// anything else there, or another run recording into it, refuses the run. The earlier
// recording is cleared when the run begins; a claim that never begins (the display would not
// start, a picture could not be read) leaves the directory as it found it. Every screenshot
// is a new file, never written through a link or over a file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/vga.h"

namespace host {

using namespace ::machine;

// Marks a directory as a recording, and is locked while a run records into it.
inline constexpr const char* kRecordingMarker = ".vgakit-record";

class Recording {
 public:
  Recording() = default;
  ~Recording();
  Recording(Recording&& other) noexcept;
  Recording& operator=(Recording&& other) noexcept;
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // Makes or claims `dir` for at most `limit` numbered screenshots; false with one line in
  // `error` (the path quoted) when the directory cannot be used.
  bool claim(const std::string& dir, uint32_t limit, std::string* error);
  bool active() const { return dir_fd_ >= 0; }
  // The run begins: the earlier recording's files go; false with one line in `error`.
  bool begin(std::string* error);

  // Screenshot number `n` (NNNN.png, and NNNN.txt in text mode); none beyond the limit.
  // `title` goes into the PNG as its Title text: what the screen is.
  void shot(int n, const Frame& frame, const std::string& title = "");
  // exit.png (and exit.txt): the screen at the end.
  void exit_shot(const Frame& frame);

  // A screenshot could not be written for want of space (the disk full, a file size limit):
  // the recording stopped there, and the run's status says so.
  bool lost() const { return stopped_; }

  // True for a name that a recording writes: NNNN.png/.txt, exit.png/.txt, and the window's
  // Ctrl+F5 shots PROGRAM-NNNN.png.
  static bool own_name(const std::string& name);

 private:
  void write(const std::string& name, const Frame& frame, const std::string& title = "");
  void warn(const std::string& line);
  // Undoes a claim that did not begin: the marker it made, the directories it made.
  void give_back();

  std::string dir_;
  int dir_fd_ = -1;
  int marker_fd_ = -1;
  uint32_t limit_ = 0;
  bool warned_ = false, limit_said_ = false;
  bool begun_ = false, marker_made_ = false;
  bool stopped_ = false;
  std::vector<std::string> made_dirs_;  // by the claim, innermost first
  std::vector<std::string> earlier_;    // the earlier recording's files
};

}  // namespace host
