#include "host/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/bmp.h"
#include "host/emergency.h"
#include "host/files.h"
#include "host/machine.h"
#include "host/messages.h"
#include "util/pending_file.h"
#include "util/printable.h"
#include "util/version.h"

namespace host {

using namespace ::machine;

namespace {

// Set once an asynchronous exit was asked for; a second request ends the process at once.
volatile sig_atomic_t g_exit_asked = 0;
volatile sig_atomic_t g_alarms = 0;
double g_grace_seconds = 5;
ProgramGuide g_guide;

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGALRM};


// Console text held back while the terminal front end draws on stdout, written there once
// the terminal is restored (a demo's final rate line would be lost with the alternate screen
// otherwise). Only the last kKeep bytes are kept: a demo may print on every pass.
class HeldOutput {
 public:
  HeldOutput() {
    cookie_io_functions_t io{};
    io.write = [](void* self, const char* data, size_t size) -> ssize_t {
      static_cast<HeldOutput*>(self)->append(data, size);
      return ssize_t(size);
    };
    file_ = fopencookie(this, "w", io);
  }
  ~HeldOutput() {
    if (file_) std::fclose(file_);
  }
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;
  std::FILE* file() { return file_; }
  void write_to(std::FILE* out) {
    if (file_) std::fflush(file_);
    std::fwrite(text_.data(), 1, text_.size(), out);
    text_.clear();
  }

 private:
  static constexpr size_t kKeep = 64 * 1024;
  void append(const char* data, size_t size) {
    text_.append(data, size);
    if (text_.size() > 2 * kKeep) text_.erase(0, text_.size() - kKeep);
  }
  std::string text_;
  std::FILE* file_ = nullptr;
};

[[noreturn]] void end_now(int status, const char* why) {
  emergency_restore();
  util::remove_pending_files();
  say_now(why);
  _exit(status);
}

void arm_timer(double seconds) {
  itimerval it{};
  it.it_value.tv_sec = time_t(seconds);
  it.it_value.tv_usec = suseconds_t((seconds - double(time_t(seconds))) * 1e6);
  if (seconds > 0 && it.it_value.tv_sec == 0 && it.it_value.tv_usec == 0) it.it_value.tv_usec = 1;
  setitimer(ITIMER_REAL, &it, nullptr);
}

void on_signal(int sig) {
  int status = sig == SIGINT ? 130 : sig == SIGHUP ? 129 : sig == SIGALRM ? 142 : 143;
  if (g_exit_asked) end_now(status, "interrupted");
  g_exit_asked = 1;
  request_exit(status);
}

// First alarm of the run's own timer: the run ends at the program's next sync point. If the
// program does not reach one within the grace period, the process ends anyway. A SIGALRM sent
// by kill, raise or sigqueue (a user code, at most 0) is a signal like the others.
void on_alarm(int sig, siginfo_t* info, void*) {
  if (info && info->si_code <= 0) {
    on_signal(sig);
  } else if (g_alarms == 0) {
    g_alarms = 1;
    g_exit_asked = 1;
    request_exit(124);
    arm_timer(g_grace_seconds);
  } else {
    end_now(124, "time-out");
  }
}

void install(int sig, struct sigaction* saved) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  if (sig == SIGALRM) {
    sa.sa_sigaction = on_alarm;
    sa.sa_flags = SA_SIGINFO;
  } else {
    sa.sa_handler = on_signal;
  }
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, saved);
}

std::string base_name(const char* path) {
  std::string name = path ? path : "program";
  if (size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  return name;
}

// What was wrong with the file the program read last, when `status` is a loader's code.
std::string load_status_note(Machine& machine, int status) {
  const std::string& name = machine.last_read();
  if (name.empty()) return "";
  std::vector<uint8_t> head;
  const std::vector<uint8_t>* converted = machine.pictures() ? machine.pictures()->bytes(name) : nullptr;
  if (converted) {
    head.assign(converted->begin(), converted->begin() + std::min<size_t>(64, converted->size()));
  } else if (std::FILE* f = open_program_file(machine.options().program_dir, name.c_str(), "rb")) {
    head.resize(64);
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
  }
  char why[200];
  if (bmp_status_words(status, head.data(), uint32_t(head.size()), why, sizeof why) <= 0) return "";
  return util::escaped(name) + ": " + why + " (status " + std::to_string(status) +
         "); vgakit-picture converts any picture";
}

}  // namespace

namespace {

// --keys-out's file: a new or regular file (written under a temporary name and renamed into
// place), or a device or pipe written as it is; never a symbolic link, which would write
// where the user did not name.
bool probe_keys_out(const std::string& path, std::string* error) {
  std::string name = util::named(path);
  struct stat st;
  bool exists = lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode))
    return *error = "--keys-out: " + name + " is a symbolic link: name the file itself", false;
  if (exists && S_ISDIR(st.st_mode)) errno = EISDIR;
  else if (exists && !S_ISREG(st.st_mode) && access(path.c_str(), W_OK) == 0) return true;
  else if (!exists || S_ISREG(st.st_mode)) {
    util::PendingFile trial(path);
    if (trial.create() >= 0) return true;
  }
  *error = "--keys-out: cannot write " + name + ": " + std::strerror(errno);
  return false;
}

bool write_keys_out(const std::string& path, const std::string& script, std::string* error) {
  util::FileSizeLimitAsError limit;
  struct stat st;
  bool written;
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode) &&
      !S_ISDIR(st.st_mode)) {
    int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    written = fd >= 0;
    for (size_t done = 0; written && done < script.size();) {
      ssize_t n = write(fd, script.data() + done, script.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = ENOSPC;
      if (n <= 0) written = false;
      else done += size_t(n);
    }
    int saved = errno;
    if (fd >= 0 && close(fd) != 0 && written) written = false, saved = errno;
    errno = saved;
  } else if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    written = false;
    errno = ELOOP;
  } else {
    written = util::write_whole_file(path, script.data(), script.size());
  }
  if (written) return true;
  *error = "--keys-out: cannot write " + util::named(path) + ": " + std::strerror(errno);
  return false;
}

}  // namespace

void set_program_guide(ProgramGuide guide) { g_guide = std::move(guide); }

int platform_main(int argc, char** argv, int (*entry)(), const FrontEndFactory& make,
                  std::FILE* out, std::FILE* err) {
  std::string program = base_name(argc > 0 ? argv[0] : nullptr);
  // Every line the platform writes names the program, as the option errors do.
  struct Prefix {
    std::string before = message_prefix();
    explicit Prefix(const std::string& program) { set_message_prefix(program); }
    ~Prefix() { set_message_prefix(before); }
  } prefix(program);
  MachineOptions options;
  std::string error;
  if (!parse_options(argc, argv, &options, &error)) {
    std::fprintf(err, "%s: %s\n", program.c_str(), error.c_str());
    return 2;
  }
  if (options.list_kernels && g_guide.kernel_list.empty()) {
    std::fprintf(err, "%s: unknown option '--list-kernels' (see --help)\n", program.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(usage(program, g_guide).c_str(), out);
    return 0;
  }
  if (options.list_kernels) {
    std::fputs(g_guide.kernel_list.c_str(), out);
    return 0;
  }
  if (options.version) {
    std::fprintf(out, "%s (vgakit) %s\n", program.c_str(), VGAKIT_VERSION);
    for (auto line : util::version_lines()) std::fprintf(out, "%s\n", line().c_str());
    return 0;
  }
  if (!options.program_dir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(options.program_dir, ec)) {
      std::fprintf(err, "%s: --dir: no directory '%s'%s%s\n", program.c_str(),
                   util::escaped(options.program_dir).c_str(), ec ? ": " : "",
                   ec ? ec.message().c_str() : "");
      return 2;
    }
  }
  Recording recording;
  if (!options.record_dir.empty() &&
      !recording.claim(options.record_dir, options.record_limit, &error)) {
    std::fprintf(err, "%s: %s\n", program.c_str(), error.c_str());
    return 2;
  }


  auto pictures = std::make_unique<PictureFiles>();
  if (!options.picture_path.empty() && !pictures->convert(options.picture_path, &error)) {
    std::fprintf(err, "%s: --picture: %s\n", program.c_str(), error.c_str());
    return 2;
  }
  // The file for --keys-out is tried now, so that a run that cannot write it does not start;
  // nothing is written to it until the run has ended.
  if (!options.keys_out_path.empty() && !probe_keys_out(options.keys_out_path, &error)) {
    std::fprintf(err, "%s: %s\n", program.c_str(), error.c_str());
    return 2;
  }
  if (!options.capture_path.empty() && !Capture::probe(options.capture_path, &error)) {
    std::fprintf(err, "%s: %s\n", program.c_str(), error.c_str());
    return 2;
  }

  // Automatic display: the first front end worth trying on this host that starts, else none.
  const bool automatic = options.display == DisplayKind::automatic;
  std::vector<DisplayKind> candidates = {options.display};
  if (automatic) candidates = automatic_displays();
  std::unique_ptr<FrontEnd> front_end;
  std::string front_end_error;  // the first front end's that did not start
  options.display = DisplayKind::none;
  for (DisplayKind kind : candidates) {
    if (kind == DisplayKind::none) break;
    std::string why;
    front_end = make(kind, options, &why);
    if (front_end) {
      options.display = kind;
      // A front end that --display=auto tried first did not start: which one it chose.
      if (!front_end_error.empty())
        for (const FrontEndEntry* entry : front_ends())
          if (entry->kind == kind)
            std::fprintf(err, "%s: %s; --display=auto chose the %s front end\n", program.c_str(),
                         front_end_error.c_str(), entry->name);
      break;
    }
    if (front_end_error.empty()) front_end_error = why;
  }
  if (!front_end && !front_end_error.empty()) {
    if (!automatic) {
      std::fprintf(err, "%s: %s\n", program.c_str(), front_end_error.c_str());
      return 2;
    }
    std::fprintf(err, "%s: %s; running without a display\n", program.c_str(),
                 front_end_error.c_str());
  }
  if (!options.timeout_seconds && options.display == DisplayKind::none)
    options.timeout_seconds = 60;

  // A program that leaves through the C library's exit() skips the machine's destructor.
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    at_exit_registered = true;
    std::atexit([] {
      if (Machine::has_current()) Machine::current().restore_host();
    });
  }

  int status;
  std::string status_note;  // printed once the host is restored
  bool line_open = false;   // the program's last line of text has no line break
  struct sigaction saved[std::size(kHandledSignals)];
  // The terminal front end draws on the terminal: console text reaches it through the
  // emulated screen, and stdout only once the terminal is back.
  bool drawn_on_out = options.display == DisplayKind::terminal && out == stdout &&
                      isatty(STDOUT_FILENO);
  std::optional<HeldOutput> held;
  if (drawn_on_out) held.emplace();
  // Everything is ready: the earlier recording in the --record directory goes now (a run
  // refused before this point leaves the directory as it found it).
  if (!recording.begin(&error)) {
    std::fprintf(err, "%s: %s\n", program.c_str(), error.c_str());
    return 2;
  }
  bool output_lost = false;  // the recording or the capture could not be written
  // What follows once the machine has given the host back.
  auto after_machine = [&](int exit_status) {
    arm_timer(0);
    for (size_t i = 0; i < std::size(kHandledSignals); ++i)
      sigaction(kHandledSignals[i], &saved[i], nullptr);
    if (held) held->write_to(out);
    // On a terminal, the shell's prompt then starts a line of its own.
    if (line_open && isatty(fileno(out))) std::fputc('\n', out);
    if (!status_note.empty())
      std::fprintf(err, "%s: %s\n", program.c_str(), status_note.c_str());
    std::fflush(out);
    return exit_status == 0 && output_lost ? kOutputLostStatus : exit_status;
  };
  {
    Machine machine(options, std::move(front_end), held ? held->file() : out,
                    std::move(recording));
    if (!options.picture_path.empty()) machine.set_pictures(std::move(pictures));
    machine.set_screens(g_guide.screens);
    machine.set_modes(g_guide.modes, g_guide.other_mode);
    machine.set_legend(g_guide.legend);
    if (!options.capture_path.empty())
      machine.set_capture(std::make_unique<Capture>(options.capture_path, options.capture_frames,
                                                    options.scaled_screenshots));
    g_exit_asked = 0;
    g_alarms = 0;
    for (size_t i = 0; i < std::size(kHandledSignals); ++i)
      install(kHandledSignals[i], &saved[i]);
    if (options.timeout_seconds) {
      g_grace_seconds = std::min(5.0, *options.timeout_seconds);
      arm_timer(*options.timeout_seconds);
    }
    // A program ended by end_run: a time-out says so.
    auto ended_by_exit = [&](int exit_status) {
      if (exit_status == 124 && g_alarms) std::fprintf(err, "%s: time-out\n", program.c_str());
      return exit_status;
    };
    // What follows the program, however it ended, while the machine still stands.
    auto after_program = [&](int program_status) {
      machine.record_exit();
      output_lost = machine.recording_lost();
      if (!options.capture_path.empty()) {
        std::string capture_error;
        if (!machine.finish_capture(&capture_error)) {
          std::fprintf(err, "%s: %s\n", program.c_str(), capture_error.c_str());
          output_lost = true;
        }
      }
      if (!options.sound_out_path.empty()) {
        std::string sound_error;
        if (!machine.write_sound(&sound_error)) {
          std::fprintf(err, "%s: %s\n", program.c_str(), sound_error.c_str());
          output_lost = true;
        }
      }
      if (options.status_note.value_or(!options.picture_path.empty()))
        status_note = load_status_note(machine, program_status);
      line_open = machine.console().host_line_open();
      if (!options.keys_out_path.empty()) {
        std::string script =
            key_script_text(machine.keyboard().taken(), machine.replay_start_ticks()) + "\n";
        std::string keys_error;
        if (!write_keys_out(options.keys_out_path, script, &keys_error)) {
          std::fprintf(err, "%s: %s\n", program.c_str(), keys_error.c_str());
          output_lost = true;
        }
      }
    };
    // An end_run that cannot unwind finishes the run where it stands.
    set_run_finisher([&](int exit_status) {
      exit_status = ended_by_exit(exit_status);
      after_program(exit_status);
      machine.restore_host();
      return after_machine(exit_status);
    });
#ifdef VGAKIT_END_RUN_IN_PLACE
    status = entry();
#else
    try {
      status = entry();
    } catch (const ProgramExit& e) {
      status = ended_by_exit(e.status);
    } catch (const std::exception& e) {
      std::fprintf(err, "%s: platform failure: %s\n", program.c_str(), e.what());
      status = 70;
    } catch (...) {
      std::fprintf(err, "%s: platform failure\n", program.c_str());
      status = 70;
    }
#endif
    set_run_finisher(nullptr);
    after_program(status);
  }  // the machine restores the front end's host state here
  return after_machine(status);
}

}  // namespace host
