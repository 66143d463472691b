/*
 * Times one pass of the two 256-colour shape demos, filtered and as drawn, and prints each median
 * next to a peer time that the caller has already measured. Each demo has its own block, so its
 * machine is gone before the next is built. Inside a block both runs share one canvas: the
 * unfiltered run goes on drawing over the shapes that the filtered run left.
 */
#define VGAKIT_ALL_VARIANTS  // every header's names in its own namespace only
#include "bench/palette_passes.h"
#include "bench/side_by_side.h"
#include "lib/filter.h"
#include "lib/filtern2.h"

namespace side_by_side {

void ShowPicture320(const Picture& P) { pass320::ShowPicture(P); }

void PalettePasses(double copy64000, double box320) {
  using namespace vgakit;
  {
    pc::Machine m(Headless());
    paldemo::StartDemo();
    Picture P1{320, 200, farmalloc(64000), nullptr}, P2{};
    paldemo::ClearPicture(P1);
    for (int i = 0; i < 200; ++i) pass320::DrawRandomShape(P1);
    Ratio("palshapes1 a", Median([&] {
            pass320::DrawRandomShape(P1);
            // This filter allocates its destination anew in each pass, so the previous pass's
            // block has to go first, or each repeat would leak a picture.
            farfree(P2.picture);
            filter::Filter(P1, P2, 0);
            pass320::ShowPicture(P2);
            kbhit();
          }),
          "OpenCV box 320 x 200", box320);
    Ratio("palshapes1 b", Median([&] {
            pass320::DrawRandomShape(P1);
            pass320::ShowPicture(P1);
            kbhit();
          }),
          "memcpy 64000", copy64000);
  }
  {
    pc::Machine m(Headless());
    paldemo::StartDemo();
    // Here P2 is allocated up front because filtern2 writes into an existing destination, so the
    // pass frees nothing.
    Picture P1{160, 120, farmalloc(19200), nullptr}, P2{160, 120, farmalloc(19200), nullptr};
    paldemo::ClearPicture(P1);
    for (int i = 0; i < 200; ++i) pass160::DrawRandomShape(P1);
    Ratio("palshapes2 a", Median([&] {
            pass160::DrawRandomShape(P1);
            cprintf("\r%d   ", int(shapedemo::Seconds()));
            filtern2::Filter(P1, P2, 0);
            pass160::ShowPicture(P2);
            kbhit();
          }),
          "memcpy 64000", copy64000);
    Ratio("palshapes2 b", Median([&] {
            pass160::DrawRandomShape(P1);
            cprintf("\r%d   ", int(shapedemo::Seconds()));
            pass160::ShowPicture(P1);
            kbhit();
          }),
          "memcpy 64000", copy64000);
  }
}

}  // namespace side_by_side
