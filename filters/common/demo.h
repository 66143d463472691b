// What the five image-filter demos share: their exit statuses and the way out, with the
// library's bit count of the picture LoadBMP read last and release of a picture's blocks.
#pragma once
#include <cstdint>

#include "lib/bmp.h"
#include "lib/picture_record.h"
#include "lib/video_mode.h"

namespace vgakit::filterdemo {

// Exit statuses of rowedge, gradmag1, gradmag2 and hipass besides 0 and the loader's codes
// 1 to 5.
constexpr int kExitHeapExhausted = 6;  // a filtered picture found no room on the heap
constexpr int kExitWrongPicture = 7;   // butrscrn.bmp loaded but does not fit the demo

using ::LoadedBitCount;
using ::Release;

// Every way out of a demo: text mode back, the pictures' blocks released (the records start
// zeroed, so a block never allocated is null), the status handed on.
template <class... Pictures>
int EndDemo(int status, Pictures&... pictures) {
  SetVideoMode(0x03);
  (Release(pictures), ...);
  return status;
}

}  // namespace vgakit::filterdemo
