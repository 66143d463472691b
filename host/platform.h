// What main() does for every program: machine options -> machine -> the program's entry
// point -> host restored -> exit status.
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "host/front_end_registry.h"
#include "host/options.h"

namespace host {

using namespace ::machine;

// The status of a run whose recording or capture was lost (sysexits' EX_IOERR).
inline constexpr int kOutputLostStatus = 74;

using FrontEndFactory = std::function<std::unique_ptr<FrontEnd>(
    DisplayKind kind, const MachineOptions& options, std::string* error)>;

// Runs `entry` on a machine built from argv's machine options and returns the exit status:
// the program's own, 2 for an unusable option (nothing runs), 124 on time-out, 125 when a
// headless run waits for a key the script does not hold, 129/130/143 on SIGHUP/SIGINT/SIGTERM,
// 69 (kDisplayLostStatus) when the window's connection to the display server is lost, 70
// when the platform itself fails, 74 (instead of 0) when the program ended well but its
// --record screenshots or --capture GIF could not be written (the disk full, a file size
// limit; one line says what was lost).
// Signal handlers and the time-out timer are installed for the run and removed after it.
// `make` builds the front end for a display other than none (tests pass their own).
int platform_main(int argc, char** argv, int (*entry)(), const FrontEndFactory& make = make_front_end,
                  std::FILE* out = stdout, std::FILE* err = stderr);

// What --help says about the program and what --list-kernels prints (see ProgramGuide);
// main() sets it before platform_main.
void set_program_guide(ProgramGuide guide);


}  // namespace host
