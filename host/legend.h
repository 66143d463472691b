// The key legend the window and the terminal show over the screen on F1: the run's title,
// the program's keys (the guide's rows) and the front end's own, as lines of text, and for
// the window those lines drawn in the BIOS font. Drawn outside the machine: nothing of it
// reaches video memory, screenshots or --record.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace host {

using LegendRows = std::vector<std::pair<std::string, std::string>>;

// The lines, at most `width` columns each, in ASCII: the title, the program's rows (keys,
// then what they do), then the hotkeys of the window (terminal: false) or the terminal.
std::vector<std::string> legend_lines(const std::string& title, const LegendRows& program,
                                      bool terminal, size_t width);

// The lines in the 8 x 16 BIOS font, light on a dark backdrop that lets the screen show
// through a little: RGBA, 8 pixels a column and 16 a line, with a margin of 8 around.
struct LegendImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
LegendImage render_legend(const std::vector<std::string>& lines);

}  // namespace host
