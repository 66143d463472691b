// Which of the library's vector loops run: the filters' pixel loop and the pixel reversal
// of the true-colour screen copy. Every path gives the same bytes; they differ in speed.
// The path is chosen once, when first asked for: VGAKIT_FILTER_PATH (plain, sse, avx2 or
// avx512) when it names one this host runs, else the fastest the host runs (see Fastest in
// vector_path.cpp). A program that uses it names it in its --version text, which the host
// prints; vgakit-filter, which runs the library without the host, does not.
#pragma once

namespace vgakit::vector_path {

// `plain` reads the kernel from the table as it runs and reverses pixels byte by byte; the
// others have each kernel built in as constants, `portable` for the baseline instruction set
// (SSE2 on x86-64, named "sse" there), `avx2` and `avx512` (x86-64) for the wider vectors of
// hosts that have them.
enum class Path { plain, portable, avx2, avx512 };

// "plain", "sse" ("portable" on hosts other than x86-64), "avx2" or "avx512".
const char* path_name(Path path);

// True when this host can run `path`.
bool path_runs(Path path);

// The path in use.
Path current_path();

// Makes `path` the one in use when the host runs it (else nothing changes) and returns the
// path used before.
Path set_path(Path path);

// What of the host's instruction set the choice looks at.
struct Features {
  bool avx2 = false;
  bool avx512bw = false;
  bool splits_256 = false;  // AMD's first Zen cores (Zen and Zen+), which split 32-byte operations
};

// This host's.
Features host_features();

// The path chosen for a host with `features`: `asked` (VGAKIT_FILTER_PATH, or null) when it
// names one that host runs, else the fastest it runs.
Path choose_path(const Features& features, const char* asked);

// True when the host has AVX-512 VBMI (byte permutes across the whole vector), which the
// avx512 pixel reversal uses; without it that path reverses with the avx2 loop.
bool has_vbmi();

}  // namespace vgakit::vector_path
