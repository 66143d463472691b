// The last-resort restore of host state for a process that must end at once: a second
// interrupt, a time-out the program does not reach a sync point for, a fatal signal.
#pragma once

namespace host {

// A front end that changes host state (terminal modes, the cursor, ...) registers a function
// that puts it back using only async-signal-safe calls (write, tcsetattr). While one is
// registered, every signal whose default action ends the process (a crash, SIGPIPE, SIGXFSZ,
// SIGUSR1, ...; SIGINT, SIGTERM, SIGHUP and SIGALRM are the platform's) calls it first, and
// the process then ends by that signal as it would have. Null removes it.
void set_emergency_restore(void (*restore)());
// Calls the registered function once; safe inside a signal handler.
void emergency_restore();

}  // namespace host
