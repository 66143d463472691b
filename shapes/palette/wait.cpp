/*
 * Polls the tick word until enough ticks have passed; from 65530 to 4 counts as 10.
 */
#include "shapes/palette/wait.h"

#include "machine/dos.h"

void wait(int16_t ticks) {
  const uint16_t count = uint16_t(ticks);
  const uint16_t start = *my_clock;
  uint16_t now = start;
  while (uint16_t(now - start) < count) now = *my_clock;
}
