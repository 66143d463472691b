// The lines the platform writes to standard error, all with one prefix: the program's name,
// as its option errors have it ("rowedge: --keys: ...", "rowedge: time-out").
#pragma once
#include <cstdio>
#include <string>

namespace host {

// Set once the program's name is known (platform_main); "vgakit" until then.
void set_message_prefix(const std::string& program);
const std::string& message_prefix();
// "NAME: " + the formatted text + a line break, on `err`.
void say(std::FILE* err, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same for a fixed text on standard error with write(2) only: safe in a signal handler.
void say_now(const char* text);

}  // namespace host
