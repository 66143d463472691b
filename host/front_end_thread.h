// The thread a front end draws and reads input on.
#pragma once
#include <functional>
#include <thread>

namespace host {

// Starts a front end's own thread. It takes none of the asynchronous signals (SIGINT,
// SIGTERM, SIGHUP, SIGWINCH ...): they reach the program's thread, which acts on them and
// whose waits they interrupt. A crash on it still reaches the platform's handler.
std::thread start_front_end_thread(std::function<void()> body);

}  // namespace host
