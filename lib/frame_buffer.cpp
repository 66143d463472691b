/*
 * Defines the screen pointer and frees picture blocks.
 */
#include "lib/picture_record.h"

far_ptr<uint8_t> VGA(0xA000, 0);

void Release(Picture& P) {
  if (P.picture) farfree(P.picture);
  if (P.palette) farfree(P.palette);
  // A repeated Release then frees nothing.
  P.picture = P.palette = nullptr;
}
