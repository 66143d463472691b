// The lab page's module: the picture, the kernel and the figures of every byte, kept here
// between calls; the page reads the pixels and figures out of the module's memory.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lab/lab.h"
#include "lib/filters_table.h"

namespace {

vgakit::lab::Screen source, result;
vgakit::lab::Kernel kernel;
std::vector<vgakit::lab::ByteFigures> figures;
std::vector<uint8_t> source_rgba, result_rgba, pixel_reasons;
std::string error, text;

std::vector<uint8_t> rgba(const vgakit::lab::Screen& s) {
  std::vector<uint8_t> out(size_t(s.width) * s.height * 4);
  for (size_t p = 0; p < size_t(s.width) * s.height; ++p) {
    const uint8_t* c = s.depth == 8 ? &s.palette[3 * s.pixels[p]] : &s.pixels[3 * p];
    out[4 * p] = c[0], out[4 * p + 1] = c[1], out[4 * p + 2] = c[2], out[4 * p + 3] = 255;
  }
  return out;
}

void append(std::string* json, const char* key, const int* v, int n) {
  *json += std::string("\"") + key + "\":[";
  for (int i = 0; i < n; ++i) *json += (i ? "," : "") + std::to_string(v[i]);
  *json += "],";
}

}  // namespace

extern "C" {

// Reads the picture at `path` in the module's files for `depth` (8 or 24); 0 when it could,
// else 1 with lab_error() saying why.
EMSCRIPTEN_KEEPALIVE int lab_load(const char* path, int depth) {
  vgakit::lab::Screen s;
  if (!vgakit::lab::load_picture(path, depth, &s, &error)) return 1;
  source = s;
  source_rgba = rgba(source);
  return 0;
}
EMSCRIPTEN_KEEPALIVE const char* lab_error() { return error.c_str(); }
EMSCRIPTEN_KEEPALIVE int lab_width() { return source.width; }
EMSCRIPTEN_KEEPALIVE int lab_height() { return source.height; }
EMSCRIPTEN_KEEPALIVE const uint8_t* lab_source_rgba() { return source_rgba.data(); }
// The table of kernels, 10 values each.
EMSCRIPTEN_KEEPALIVE const int8_t* lab_table() { return Filters; }

// Filters the picture with `text` ("N" or "c0 ... c8 / d") and takes every byte's figures;
// 0 when the kernel is one, else 1 with lab_error().
EMSCRIPTEN_KEEPALIVE int lab_filter(const char* kernel_text) {
  if (!vgakit::lab::parse_kernel(kernel_text, &kernel, &error)) return 1;
  result = vgakit::lab::filter(source, kernel);
  result_rgba = rgba(result);
  return 0;
}

// The figures of every byte for the kernel of the last lab_filter, and for each pixel the
// reasons (vgakit::lab::Reason, of all its bytes) its result is not the exact one.
EMSCRIPTEN_KEEPALIVE const uint8_t* lab_reasons() {
  figures = vgakit::lab::explain(source, kernel);
  const int bpp = source.depth / 8;
  pixel_reasons.assign(size_t(source.width) * source.height, 0);
  for (size_t i = 0; i < figures.size(); ++i)
    pixel_reasons[i / bpp] |= vgakit::lab::reasons(figures[i], kernel.values[9]);
  return pixel_reasons.data();
}
EMSCRIPTEN_KEEPALIVE const uint8_t* lab_result_rgba() { return result_rgba.data(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* lab_result_bytes() { return result.pixels.data(); }

// What vgakit-filter --explain prints for pixel (x, y) (after lab_reasons).
EMSCRIPTEN_KEEPALIVE const char* lab_explain_text(int x, int y, const char* name) {
  text = vgakit::lab::explanation_text(source, kernel, figures, x, y, name);
  return text.c_str();
}

// The same figures as JSON for the panel: per byte of the pixel, border, source, products,
// sums, exact (the running sum without the wrap), dividend, quotient, stored, reasons.
EMSCRIPTEN_KEEPALIVE const char* lab_explain_json(int x, int y) {
  const int bpp = source.depth / 8;
  text = "{\"divisor\":" + std::to_string(kernel.values[9]) + ",\"kernel\":[";
  for (int i = 0; i < 9; ++i) text += (i ? "," : "") + std::to_string(kernel.values[i]);
  text += "],\"bytes\":[";
  for (int c = 0; c < bpp; ++c) {
    const vgakit::lab::ByteFigures& f = figures[(size_t(y) * source.width + x) * bpp + c];
    const auto& s = f.steps;
    int src[9], products[9], sums[9], exact[9];
    for (int i = 0; i < 9; ++i) {
      src[i] = s.source[i], products[i] = s.products[i], sums[i] = s.sums[i];
      exact[i] = vgakit::lab::exact_sum(s, i);
    }
    text += c ? ",{" : "{";
    text += std::string("\"border\":") + (f.border ? "true," : "false,");
    append(&text, "source", src, 9);
    append(&text, "products", products, 9);
    append(&text, "sums", sums, 9);
    append(&text, "exact", exact, 9);
    text += "\"dividend\":" + std::to_string(s.dividend) +
            ",\"quotient\":" + std::to_string(s.quotient) +
            ",\"stored\":" + std::to_string(s.stored) + ",\"reasons\":" +
            std::to_string(vgakit::lab::reasons(f, kernel.values[9])) + "}";
  }
  text += "]}";
  return text.c_str();
}

}  // extern "C"
