// Build-time tool: turns a PC screen font (PSF 1 or 2, gzipped, from the system's console
// fonts) into a C++ table of 256 glyphs indexed by code page 437 character.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Unicode code points of code page 437, 0x80..0xFF; 0x00..0x7F map to ASCII.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// gzopen also reads files that are not compressed, so a plain PSF works too. gzread gives 0 at the
// end and a negative count on an error, which is how the last line tells a whole file from a
// broken one.
bool read_all(const char* path, std::vector<uint8_t>* out) {
  gzFile f = gzopen(path, "rb");
  if (!f) return false;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out->insert(out->end(), buf, buf + n);
  gzclose(f);
  return n == 0;
}

// The caller must have four bytes at `at`; load_font's minimum of 32 bytes covers its last field,
// at 28.
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (uint32_t(d[at + 3]) << 24);
}

// Decodes one UTF-8 sequence at d[i]; advances i.
uint32_t utf8(const std::vector<uint8_t>& d, size_t& i) {
  uint8_t c = d[i++];
  // The lead byte gives the number of continuation bytes and the mask for its own bits: E2 96 88
  // has two, E2 & 0F leaves 2, and six bits from each of the others make 0x2588. The caller
  // ensures i is in range; a sequence cut off by the end of the data stops early.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
  while (extra-- > 0 && i < d.size()) cp = (cp << 6) | (d[i++] & 0x3F);
  return cp;
}

// The glyph rows stay inside `data`, and find_glyph returns pointers into it, so a Font must
// outlive their use.
struct Font {
  std::vector<uint8_t> data;
  size_t header = 0, bytes_per_glyph = 0, glyphs = 0;
  bool has_table = false;
  std::map<uint32_t, size_t> glyph_of;  // code point -> glyph
};

bool load_font(const char* path, int height, Font* f) {
  std::vector<uint8_t>& d = f->data;
  if (!read_all(path, &d) || d.size() < 32) {
    std::fprintf(stderr, "fontgen: cannot read %s\n", path);
    return false;
  }
  bool psf2 = le32(d, 0) == 0x864AB572;
  if (psf2) {
    f->header = le32(d, 8);
    f->has_table = le32(d, 12) & 1;
    f->glyphs = le32(d, 16);
    f->bytes_per_glyph = le32(d, 20);
    // A width of 8 means one byte per row, the layout of the generated table.
    if (le32(d, 24) != uint32_t(height) || le32(d, 28) != 8) {
      std::fprintf(stderr, "fontgen: %s is not an 8 x %d font\n", path, height);
      return false;
    }
  } else if (d[0] == 0x36 && d[1] == 0x04) {
    f->header = 4;
    // PSF 1 states no width: its glyphs are 8 wide, so the bytes per glyph are also the height.
    f->glyphs = (d[2] & 1) ? 512 : 256;
    f->has_table = d[2] & 6;
    f->bytes_per_glyph = d[3];
    if (int(f->bytes_per_glyph) != height) {
      std::fprintf(stderr, "fontgen: %s is not an 8 x %d font\n", path, height);
      return false;
    }
  } else {
    std::fprintf(stderr, "fontgen: %s is not a PSF font\n", path);
    return false;
  }
  // The Unicode table follows the last glyph: with 256 glyphs of 16 bytes in PSF 1, at 4 + 4096 =
  // 4100. At least 256 glyphs are needed because a font without a table is indexed directly by
  // character.
  size_t table = f->header + f->glyphs * f->bytes_per_glyph;
  if (table > d.size() || f->glyphs < 256) {
    std::fprintf(stderr, "fontgen: %s is truncated\n", path);
    return false;
  }
  if (!f->has_table) return true;
  size_t i = table;
  // One list of code points per glyph, in glyph order; a terminator leaves the inner loop and
  // moves on to the next glyph.
  for (size_t g = 0; g < f->glyphs && i < d.size(); ++g) {
    bool in_sequence = false;
    while (i < d.size()) {
      uint32_t cp;
      if (psf2) {
        // FF and FE never occur in UTF-8, so they can be tested before decoding.
        if (d[i] == 0xFF) { ++i; break; }
        // What follows up to the terminator are sequences of several code points; they are read
        // past but not recorded, since a lone character must not map to a combined glyph.
        if (d[i] == 0xFE) { ++i; in_sequence = true; continue; }
        cp = utf8(d, i);
      } else {
        if (i + 1 >= d.size()) { i = d.size(); break; }
        cp = d[i] | (d[i + 1] << 8);
        i += 2;
        if (cp == 0xFFFF) break;
        if (cp == 0xFFFE) { in_sequence = true; continue; }
      }
      // emplace keeps the first glyph when a code point is listed twice.
      if (!in_sequence) f->glyph_of.emplace(cp, g);
    }
  }
  return true;
}

// The glyph rows for code point `cp`, or null when the font has none.
const uint8_t* find_glyph(const Font& f, uint32_t cp, int ch) {
  // Without a table the character code itself is the glyph number, and `cp` is ignored.
  size_t g = size_t(ch);
  if (f.has_table) {
    auto it = f.glyph_of.find(cp);
    if (it == f.glyph_of.end()) return nullptr;
    g = it->second;
  }
  return &f.data[f.header + g * f.bytes_per_glyph];
}

}  // namespace

// fontgen HEIGHT FUNCTION OUT.cpp FONT.psf.gz...: each character's glyph comes from the first
// font that has it; characters no font has stay blank, as do the control characters.
int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: fontgen HEIGHT FUNCTION OUT.cpp FONT.psf.gz...\n");
    return 2;
  }
  int height = std::stoi(argv[1]);
  std::vector<Font> fonts(size_t(argc - 4));
  // Fonts are all loaded before the output is opened, so a bad font leaves an earlier output file
  // as it was.
  for (int i = 4; i < argc; ++i)
    if (!load_font(argv[i], height, &fonts[size_t(i - 4)])) return 1;
  std::FILE* out = std::fopen(argv[3], "w");
  if (!out) return 1;
  std::fprintf(out, "// Generated by tools/fontgen from the system's console fonts.\n#include \"machine/console.h\"\n\n");
  std::fprintf(out, "namespace machine {\nnamespace {\nconst uint8_t kGlyphs[256][%d] = {\n", height);
  for (int ch = 0; ch < 256; ++ch) {
    uint32_t cp = ch < 0x80 ? uint32_t(ch) : kCp437High[ch - 0x80];
    const uint8_t* rows = nullptr;
    if (ch >= 0x20)  // control characters are not drawn
      for (const Font& f : fonts)
        if ((rows = find_glyph(f, cp, ch))) break;
    std::fprintf(out, "  {");
    // With no glyph found, `rows` is null and the character gets `height` zero bytes.
    for (int y = 0; y < height; ++y) std::fprintf(out, "%s0x%02X", y ? "," : "", rows ? rows[y] : 0);
    std::fprintf(out, "},\n");
  }
  std::fprintf(out, "};\n}  // namespace\n\nconst uint8_t* %s(uint8_t ch) { return kGlyphs[ch]; }\n\n}  // namespace machine\n", argv[2]);
  return std::fclose(out) == 0 ? 0 : 1;
}
