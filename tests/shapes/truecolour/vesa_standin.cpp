// Bank state and switch as the VESA unit defines them, until that unit is linked here.
#include <cstdint>

#include "pc/dos.h"

int8_t CurBank = 0;
uint16_t BankAddr[16] = {};

int8_t VESASwitchBank(uint16_t Bank) {
  CurBank = int8_t(Bank);
  REGPACK regs{};
  regs.r_ax = 0x4F05;
  regs.r_bx = 0;
  regs.r_dx = BankAddr[Bank];
  intr(0x10, &regs);
  return regs.r_ax == 0x004F ? 1 : 0;
}
