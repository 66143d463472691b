// vgakit_kit_manual IN.md OUT.7: the manual page vgakit-kit(7) made from the kit's guide,
// docs/writing-programs.md, so that the page and the guide say the same. It knows the few
// things the guide is written with: headings, paragraphs, fenced code, tables, lists, inline
// code, emphasis, links and images (dropped, as a terminal shows none).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Text as roff shows it: backslashes escaped, a line never starting with a control character.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\\' ? std::string("\\e") : std::string(1, c);
  return out;
}

std::string line_start(std::string line) {
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) line = "\\&" + line;
  return line;
}

// Markdown's inline marks: `code` and **bold** in bold, [text](link) as its text, <img ...> and
// other tags left out.
std::string inline_text(const std::string& md) {
  std::string out;
  for (size_t i = 0; i < md.size();) {
    if (md[i] == '`') {
      const size_t end = md.find('`', i + 1);
      if (end != std::string::npos) {
        out += "\\fB" + escaped(md.substr(i + 1, end - i - 1)) + "\\fR";
        i = end + 1;
        continue;
      }
    }
    if (md.compare(i, 2, "**") == 0) {
      const size_t end = md.find("**", i + 2);
      if (end != std::string::npos) {
        out += "\\fB" + inline_text(md.substr(i + 2, end - i - 2)) + "\\fR";
        i = end + 2;
        continue;
      }
    }
    if (md[i] == '[') {
      const size_t close = md.find("](", i);
      const size_t end = close == std::string::npos ? close : md.find(')', close);
      if (end != std::string::npos) {
        out += inline_text(md.substr(i + 1, close - i - 1));
        i = end + 1;
        continue;
      }
    }
    if (md[i] == '<') {
      const size_t end = md.find('>', i);
      if (end != std::string::npos) {
        i = end + 1;
        continue;
      }
    }
    if (md[i] == '\\' && i + 1 < md.size() && md[i + 1] != 'n') {  // an escaped character
      out += escaped(md.substr(i + 1, 1));
      i += 2;
      continue;
    }
    out += escaped(md.substr(i, 1));
    ++i;
  }
  return out;
}

// The cells of a table row "| a | b |" (a `|` inside code stays in its cell).
std::vector<std::string> cells(const std::string& row) {
  std::vector<std::string> out;
  std::string cell;
  bool code = false;
  for (size_t i = 1; i < row.size(); ++i) {
    if (row[i] == '`') code = !code;
    if (row[i] == '|' && !code) {
      out.push_back(cell);
      cell.clear();
      continue;
    }
    cell += row[i];
  }
  for (std::string& c : out) {
    while (!c.empty() && c.front() == ' ') c.erase(0, 1);
    while (!c.empty() && c.back() == ' ') c.pop_back();
  }
  return out;
}

std::string manual(std::istream& in) {
  std::string page = ".TH VGAKIT-KIT 7 \"\" \"vgakit " + std::string(VGAKIT_VERSION) +
                     "\" \"vgakit\"\n.SH NAME\nvgakit-kit \\- write programs of your own for "
                     "vgakit's emulated PC: the kit, its drawing calls and the machine\n";
  std::string line;
  bool code = false, title_seen = false;
  std::vector<std::string> header;  // the table being read: its head
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      page += code ? ".fi\n.RE\n" : ".PP\n.RS 4\n.nf\n";
      code = !code;
      continue;
    }
    if (code) {
      page += line_start(escaped(line)) + "\n";
      continue;
    }
    if (line.rfind("|", 0) == 0) {
      std::vector<std::string> row = cells(line);
      if (header.empty()) {
        header = row;
        continue;
      }
      if (line.find("---") != std::string::npos) continue;  // the head's rule
      // A row as a tagged paragraph: its first cell, then the others under it.
      page += ".TP\n" + line_start(inline_text(row.empty() ? "" : row[0])) + "\n";
      for (size_t i = 1; i < row.size(); ++i) {
        if (row[i].empty()) continue;
        const std::string head = i < header.size() && !header[i].empty() ? header[i] + ": " : "";
        page += line_start(inline_text(head + row[i])) + "\n" + (i + 1 < row.size() ? ".br\n" : "");
      }
      continue;
    }
    header.clear();
    if (line.rfind("# ", 0) == 0) {  // the title: the page's NAME says it
      title_seen = true;
      page += ".SH DESCRIPTION\n";
      continue;
    }
    if (line.rfind("## ", 0) == 0) {
      std::string heading = inline_text(line.substr(3));
      for (char& c : heading)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      page += ".SH \"" + heading + "\"\n";
      continue;
    }
    if (line.rfind("- ", 0) == 0) {
      page += ".IP \\(bu 2\n" + line_start(inline_text(line.substr(2))) + "\n";
      continue;
    }
    if (line.empty()) {
      page += ".PP\n";
      continue;
    }
    if (!title_seen) continue;
    size_t indent = line.find_first_not_of(' ');
    page += line_start(inline_text(line.substr(indent == std::string::npos ? 0 : indent))) + "\n";
  }
  if (page.find(".SH") == std::string::npos || code) return std::string();
  return page + ".SH SEE ALSO\nvgakit(7)\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vgakit_kit_manual IN.md OUT.7\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  const std::string page = in ? manual(in) : std::string();
  if (page.empty()) {
    std::fprintf(stderr, "vgakit_kit_manual: %s is not the guide it expects\n", argv[1]);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << page;
  if (!out) {
    std::fprintf(stderr, "vgakit_kit_manual: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
