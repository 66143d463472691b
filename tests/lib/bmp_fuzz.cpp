// libFuzzer target for the loader (configure with clang and -DVGAKIT_FUZZ=ON): every input
// must give a code 0 to 5, keep every write inside the picture's blocks and leave the heap
// holding exactly those blocks. Each input goes through a file of the temporary directory,
// removed as soon as the loader has read it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/bmp.h"
#include "host/machine.h"
#include "tests/lib/bmp_heap_check.h"

namespace {

host::Machine& fuzz_machine() {
  static host::Machine* m = [] {
    host::MachineOptions o;
    o.display = host::DisplayKind::none;
    return new host::Machine(o);
  }();
  return *m;
}

const std::string& path() {
  static const std::string p = "/tmp/vgakit-bmp-fuzz-" + std::to_string(getpid()) + ".bmp";
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::Machine& m = fuzz_machine();
  std::FILE* f = std::fopen(path().c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  bmp_fixture::paint_heap();
  Picture P{};
  int16_t code = LoadBMP(path().c_str(), P);
  // The file is only the loader's way in: gone before anything else, so that no run leaves it.
  std::remove(path().c_str());
  if (code < 0 || code > 5) std::abort();
  bool eight_bit = code == 0 && P.palette;
  uint32_t pixel_bytes = uint32_t(P.x) * P.y * (code == 0 && !eight_bit ? 3 : 1);
  if (!bmp_fixture::heap_damage(P, code == 0 || code == 4 ? pixel_bytes : 0, eight_bit).empty())
    std::abort();
  if (P.picture) farfree(P.picture);
  if (P.palette) farfree(P.palette);
  if (m.heap().in_use() != 0) std::abort();
  return 0;
}
