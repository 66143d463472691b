// What the browser front end asks of the page (host/web/web_host.js), and its key and pixel
// conversions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_keys.h"
#include "machine/vga.h"

extern "C" {
// Shows `width` x `height` RGBA pixels on the canvas.
void web_host_present(const uint8_t* rgba, int width, int height);
// Hands a --record screenshot to the page, named by the path of the file open as `fd`.
void web_host_screenshot(int fd, const uint8_t* rgba, int width, int height);
// Gives the browser one turn of its event loop (Asyncify suspension); `polls`: the keyboard
// polls the program has made so far, which the page's tests measure its progress by.
void web_host_yield(double polls);
// Sleeps in the browser until a key arrives or `ms` pass; `polls` as for a yield.
void web_host_wait(int ms, double polls);
bool web_host_key_waiting();
bool web_host_mouse_waiting();
// The next key the person pressed or let go of: its KeyboardEvent key and code, and returns
// its modifiers (1 Shift, 2 Ctrl, 4 Alt) and 8 for a release; -1 when there is none.
int web_host_next_key(char* key, int key_size, char* code, int code_size);
// The next move, press or release of the mouse on the screen: the pixel (xy[0], xy[1]) of a
// screen size[0] x size[1] pixels, and returns the buttons held (1 left, 2 right, 4 middle);
// -1 when there is none.
int web_host_next_mouse(int* xy, int* size);
// True while the page plays the speaker: only then are its samples worth handing over.
bool web_host_speaker_wanted();
// The speaker's next `count` samples (16-bit, mono, at the machine's rate) for the page.
void web_host_speaker(const int16_t* samples, int count);
// Console text: stream 1 the program's, 2 the platform's messages.
void web_host_text(int stream, const char* text, int size);
// The keys the program has seen from the `from`-th on, as a key script, `count` in all so
// far; the tick count at start; and the keys of the run's own key script (0: none).
void web_host_keys(const char* script, int from, int count, int start_ticks, int script_keys);
// A replay: the poll at which to hold the run (-1: none); the page's wish for fast forward;
// fast forward begun (no frames from here on), over (the script taken); the run held at
// `polls`, and held still.
double web_host_hold_at();
bool web_host_fast();
void web_host_fast_began();
void web_host_fast_ended();
void web_host_held(double polls);
bool web_host_holding();
// The page's steady clock and the date, in milliseconds (performance.now(), Date.now()).
double web_host_now();
double web_host_date_now();
// The line about the run (program, mode, rate, limit, paused), shown beside the screen.
void web_host_title(const char* title);
}

namespace host {

using namespace ::machine;

// The BIOS word for a KeyboardEvent's key and code with `mods`; 0 for none.
KeyWord bios_word_for(const std::string& key, const std::string& code, KeyMods mods);
// The make code of the key a KeyboardEvent's code names (its place on the keyboard), or when
// the code says none (the key bar's keys), of the key that gives `word`; 0 for none.
uint8_t make_code_for(const std::string& code, KeyWord word);
// The frame as the canvas takes it: RGBA, 320 x 200 or 640 x 400 (text).
void rgba_from(const Frame& frame, std::vector<uint8_t>* rgba, int* width, int* height);

}  // namespace host
