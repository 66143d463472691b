// JPEG with libjpeg-turbo: scanlines are handed on as they are decoded, at 1/2, 1/4 or 1/8 of
// the size (libjpeg's own scaled decoding) when the fit needs no more. Baseline pictures need
// a few MB besides the file; progressive ones keep every coefficient (2 bytes a sample) until
// the last scan, within kJpegMemory. Nothing is allocated for a picture its data cannot fill,
// nor for a file of more scans than kMaxScans.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>
#include <jerror.h>

#include "converter/decode.h"
#include "converter/fit.h"

namespace converter {

namespace {

constexpr long kJpegMemory = 256L << 20;

// Each scan costs a pass over its components' blocks, whatever few bytes it holds; encoders
// write about ten for a progressive picture.
constexpr int kMaxScans = 64;

struct Errors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  bool ended_early = false;  // the data ran out (libjpeg goes on with an invented end)
  std::string message;
};

void on_error(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<Errors*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, text);
  if (cinfo->err->msg_code == JERR_NO_BACKING_STORE || cinfo->err->msg_code == JERR_OUT_OF_MEMORY)
    e->message = "memory";
  else
    e->message = text;
  std::longjmp(e->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
  // Warnings (level -1) about damaged data are passed over as other viewers do; the data
  // running out is not.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
    reinterpret_cast<Errors*>(cinfo->err)->ended_early = true;
}

bool claims(const uint8_t* head, size_t n) {
  return n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// libjpeg's source: the input as it is read, or from `rest` (the remaining bytes, in memory)
// once they are all needed. At its end, an end marker, as libjpeg's own sources do.
struct Source {
  jpeg_source_mgr mgr;
  Input* in = nullptr;
  std::vector<uint8_t> buffer, rest;
  bool in_memory = false;
};

void source_init(j_decompress_ptr) {}

boolean source_fill(j_decompress_ptr c) {
  auto* s = reinterpret_cast<Source*>(c->src);
  size_t n = s->in_memory ? 0 : s->in->read(s->buffer.data(), s->buffer.size());
  if (n == 0) {
    static const JOCTET kEnd[] = {0xFF, JPEG_EOI};
    WARNMS(c, JWRN_JPEG_EOF);
    s->mgr.next_input_byte = kEnd;
    s->mgr.bytes_in_buffer = 2;
    return TRUE;
  }
  s->mgr.next_input_byte = s->buffer.data();
  s->mgr.bytes_in_buffer = n;
  return TRUE;
}

void source_skip(j_decompress_ptr c, long n) {
  while (n > 0) {
    if (c->src->bytes_in_buffer == 0) source_fill(c);
    size_t step = std::min<size_t>(size_t(n), c->src->bytes_in_buffer);
    c->src->next_input_byte += step;
    c->src->bytes_in_buffer -= step;
    n -= long(step);
  }
}

void source_term(j_decompress_ptr) {}

// The rest of the input in memory, from where libjpeg stands; false with `why`.
bool rest_in_memory(Source* s, std::string* why) {
  std::vector<uint8_t> rest(s->mgr.next_input_byte, s->mgr.next_input_byte + s->mgr.bytes_in_buffer);
  std::vector<uint8_t> chunk(1 << 20);
  while (size_t n = s->in->read(chunk.data(), chunk.size())) {
    if (rest.size() + n > kJpegMemory * 2) {
      *why = "a JPEG file larger than any picture accepted";
      return false;
    }
    rest.insert(rest.end(), chunk.begin(), chunk.begin() + long(n));
  }
  s->rest = std::move(rest);
  s->in_memory = true;
  s->mgr.next_input_byte = s->rest.data();
  s->mgr.bytes_in_buffer = s->rest.size();
  return true;
}

// The state a longjmp leaves intact: in the caller of the function calling setjmp.
struct Job {
  Errors errors;
  jpeg_decompress_struct cinfo;
  Source source;
  RowSink* out;
  std::string* why;
  std::vector<uint8_t> row;
};

// The 8 x 8 blocks of the picture, in whole MCUs.
uint64_t blocks(const jpeg_decompress_struct& c) {
  uint64_t mcus = uint64_t((c.image_width + 8 * c.max_h_samp_factor - 1) / (8 * c.max_h_samp_factor)) *
                  ((c.image_height + 8 * c.max_v_samp_factor - 1) / (8 * c.max_v_samp_factor));
  uint64_t per_mcu = 0;
  for (int i = 0; i < c.num_components; ++i)
    per_mcu += uint64_t(c.comp_info[i].h_samp_factor) * c.comp_info[i].v_samp_factor;
  return mcus * per_mcu;
}

// Whether the data after the first scan's header holds the end of the picture (EOI): in
// entropy-coded data a 0xFF byte is followed by 0 or a restart marker, never by 0xD9.
bool holds_end(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 1 < size; ++i)
    if (data[i] == 0xFF && data[i + 1] == 0xD9) return true;
  return false;
}

}  // namespace

void cmyk_to_rgb(const uint8_t* ink, size_t count, bool inverted, uint8_t* rgb) {
  for (size_t x = 0; x < count; ++x, ink += 4, rgb += 3) {
    unsigned k = inverted ? ink[3] : 255 - ink[3];
    for (int i = 0; i < 3; ++i) {
      unsigned v = inverted ? ink[i] : 255 - ink[i];
      rgb[i] = uint8_t((v * k + 127) / 255);
    }
  }
}

namespace {

// The scans from here to the end: `p` starts inside a scan's entropy-coded data, which runs
// to the next marker (a 0xFF byte there is followed by 0 or a restart marker); each segment
// after it is skipped by its length.
int scans_after(const uint8_t* p, size_t n) {
  size_t i = 0;
  int count = 1;
  for (;;) {
    while (i + 1 < n && !(p[i] == 0xFF && p[i + 1] != 0 && p[i + 1] != 0xFF &&
                          (p[i + 1] < 0xD0 || p[i + 1] > 0xD7)))
      ++i;
    // A marker segment, or several, up to the next scan.
    while (i + 3 < n && p[i] == 0xFF) {
      uint8_t marker = p[i + 1];
      if (marker == 0xD9) return count;
      i += 2 + (size_t(p[i + 2]) << 8 | p[i + 3]);
      if (marker == 0xDA) {
        ++count;
        break;
      }
    }
    if (i + 3 >= n) return count;
  }
}

bool read_jpeg(Job* job) {
  jpeg_decompress_struct* c = &job->cinfo;
  if (setjmp(job->errors.jump)) return false;
  jpeg_create_decompress(c);
  c->mem->max_memory_to_use = kJpegMemory;
  Source& source = job->source;
  source.mgr.init_source = source_init;
  source.mgr.fill_input_buffer = source_fill;
  source.mgr.skip_input_data = source_skip;
  source.mgr.resync_to_restart = jpeg_resync_to_restart;
  source.mgr.term_source = source_term;
  source.buffer.resize(64 * 1024);
  c->src = &source.mgr;
  jpeg_read_header(c, TRUE);
  if (job->errors.ended_early) return false;
  if (!size_accepted(c->image_width, c->image_height, job->why)) return false;
  // A sequential Huffman-coded picture streams: one iMCU row of it at a time. A progressive,
  // multi-scan or arithmetic-coded one is judged on all its data first (its scans, and
  // whether the data can fill it), which libjpeg will hold anyway as coefficients.
  if (c->progressive_mode || c->arith_code || c->comps_in_scan < c->num_components) {
    if (!rest_in_memory(&source, job->why)) return false;
    const uint8_t* rest = source.rest.data();
    size_t held = source.rest.size();
    if (scans_after(rest, held) > kMaxScans) {
      *job->why = "a JPEG picture of more than " + std::to_string(kMaxScans) +
                  " scans, which is not read (encoders write about ten)";
      return false;
    }
    if (!jpeg_data_can_fill(c->image_width, c->image_height, blocks(*c), c->arith_code, held,
                            holds_end(rest, held), job->why))
      return false;
  }
  bool cmyk = c->jpeg_color_space == JCS_CMYK || c->jpeg_color_space == JCS_YCCK;
  c->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // libjpeg's own reduction by 1/2, 1/4, 1/8: it leaves out the finer coefficients, so a
  // much smaller target costs a fraction of the decoding.
  c->scale_num = 1;
  c->scale_denom = unsigned(job->out->reduction(int(c->image_width), int(c->image_height)));
  jpeg_start_decompress(c);
  // A progressive picture's scans have all been read: one that ran out gets no picture.
  if (job->errors.ended_early) return false;
  int width = int(c->output_width), height = int(c->output_height);
  if (!job->out->begin(width, height, false, true, job->why)) return false;
  job->row.resize(size_t(width) * (cmyk ? 4 : 3));
  std::vector<uint8_t> rgb(cmyk ? size_t(width) * 3 : 0);
  // Photoshop's CMYK (the Adobe marker) stores the inks inverted.
  bool inverted = c->saw_Adobe_marker;
  while (c->output_scanline < c->output_height) {
    int y = int(c->output_scanline);
    JSAMPROW rowp = job->row.data();
    jpeg_read_scanlines(c, &rowp, 1);
    if (job->errors.ended_early) return false;
    if (cmyk) {
      cmyk_to_rgb(job->row.data(), size_t(width), inverted, rgb.data());
      put_row(job->out, y, width, rgb.data());
    } else {
      put_row(job->out, y, width, job->row.data());
    }
  }
  jpeg_finish_decompress(c);
  return !job->errors.ended_early;
}

bool decode_jpeg(Input& input, const std::array<uint8_t, 3>&, RowSink* out,
                 std::string* why) {
  auto job = std::make_unique<Job>();
  job->source.in = &input, job->out = out, job->why = why;
  job->cinfo.err = jpeg_std_error(&job->errors.mgr);
  job->errors.mgr.error_exit = on_error;
  job->errors.mgr.emit_message = on_message;
  bool done = read_jpeg(job.get());
  uint64_t width = job->cinfo.image_width, height = job->cinfo.image_height;
  bool header_read = width > 0;
  jpeg_destroy_decompress(&job->cinfo);
  if (done || !why->empty()) return done;
  if (job->errors.ended_early)
    *why = header_read ? cut_short("JPEG", width, height)
                       : std::string("cut short: the JPEG file ends in its header");
  else if (job->errors.message == "memory")
    *why = "the JPEG picture's " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels need more than " + std::to_string(kJpegMemory >> 20) + " MB to decode";
  else
    *why = damaged("JPEG", job->errors.message);
  return false;
}

}  // namespace

extern const Decoder kJpegDecoder{"JPEG", claims, decode_jpeg};

}  // namespace converter
