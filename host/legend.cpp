#include "host/legend.h"

#include <algorithm>

#include "host/hotkeys.h"
#include "machine/console.h"

namespace host {

using namespace ::machine;

namespace {

// `text` in lines of at most `width` columns, broken at spaces (a longer word is cut).
std::vector<std::string> wrapped(const std::string& text, size_t width) {
  std::vector<std::string> out;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out.push_back(line);
      line.clear();
    }
    while (word.size() > width) {
      out.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty() || out.empty()) out.push_back(line);
  return out;
}

// Rows as two columns: the keys, then what they do; keys too long for the column stand on
// lines of their own, what they do under them.
void append_rows(const LegendRows& rows, size_t width, std::vector<std::string>* out) {
  size_t column = 0;
  const size_t widest = std::max<size_t>(width / 3, 6);
  for (const auto& [keys, does] : rows)
    if (keys.size() <= widest) column = std::max(column, keys.size());
  const size_t indent = column + 2;
  for (const auto& [keys, does] : rows) {
    std::vector<std::string> meaning = wrapped(does, width > indent ? width - indent : 1);
    if (keys.size() <= column) {
      out->push_back(keys + std::string(indent - keys.size(), ' ') + meaning[0]);
      meaning.erase(meaning.begin());
    } else {
      for (const std::string& line : wrapped(keys, width)) out->push_back(line);
    }
    for (const std::string& line : meaning) out->push_back(std::string(indent, ' ') + line);
  }
}

// The title's UTF-8 as the BIOS font can draw it: its dash and multiplication sign in ASCII,
// anything else beyond ASCII as '?'.
std::string in_ascii(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += char(c);
    } else if (text.compare(i, 3, "\u2014") == 0) {
      out += '-', i += 2;
    } else if (text.compare(i, 2, "\u00D7") == 0) {
      out += 'x', i += 1;
    } else if ((c & 0xC0) != 0x80) {
      out += '?';  // the first byte of another character; its other bytes are skipped
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> legend_lines(const std::string& title, const LegendRows& program,
                                      bool terminal, size_t width) {
  if (width < 20) width = 20;
  std::vector<std::string> out = wrapped(in_ascii(title), width);
  out.emplace_back();
  out.push_back("The program's keys");
  append_rows(program, width, &out);
  out.emplace_back();
  out.push_back(terminal ? "The terminal's keys" : "The window's keys");
  LegendRows own;
  for (const HotkeyEntry& h : kHotkeys)
    if (terminal ? h.terminal : h.window) own.emplace_back(h.keys, h.action);
  append_rows(own, width, &out);
  return out;
}

LegendImage render_legend(const std::vector<std::string>& lines) {
  size_t columns = 0;
  for (const std::string& line : lines) columns = std::max(columns, line.size());
  LegendImage image;
  image.width = int(columns) * 8 + 16;
  image.height = int(lines.size()) * 16 + 16;
  image.rgba.assign(size_t(image.width) * size_t(image.height) * 4, 0);
  for (size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i + 3] = 216;  // the backdrop
  for (size_t row = 0; row < lines.size(); ++row) {
    for (size_t col = 0; col < lines[row].size(); ++col) {
      const uint8_t* glyph = font8x16(uint8_t(lines[row][col]));
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
          if (!(glyph[y] & (0x80 >> x))) continue;
          size_t px = size_t(8 + col * 8 + size_t(x)), py = size_t(8 + row * 16 + size_t(y));
          uint8_t* p = &image.rgba[(py * size_t(image.width) + px) * 4];
          p[0] = p[1] = p[2] = 235;
          p[3] = 255;
        }
      }
    }
  }
  return image;
}

}  // namespace host
