#include "lib/vesa1.h"

far_ptr<VBE_Info> VBEInfo;
far_ptr<Mode_Info> ModeInfo;
REGPACK Regs;
uint16_t WinASegment;
uint16_t BytesPerScanLine;
int8_t CurBank;
uint16_t BankAddr[16];
int16_t CurrentMode;

int8_t IsVBE() {
  if (VBEInfo == nullptr) VBEInfo = farstatic(sizeof(VBE_Info));
  Regs.r_ax = 0x4F00;
  Regs.r_es = FP_SEG(VBEInfo);
  Regs.r_di = FP_OFF(VBEInfo);
  intr(0x10, &Regs);
  return Regs.r_ax == 0x004F ? 1 : 0;
}

int8_t SupportVideoMode(uint16_t Mode) {
  far_ptr<ModeList> list = VBEInfo->VideoModePTR;
  // 16-bit offsets reach 32768 entries from the list's start; a list without its end marker
  // among them never has one, and ends there.
  for (uint32_t Counter = 0; Counter < 0x8000 && list[uint16_t(Counter)].Modes != 0xFFFF;
       ++Counter)
    if (list[uint16_t(Counter)].Modes == Mode) return 1;
  return 0;
}

void VESAGetModeInfo(uint16_t Mode) {
  if (ModeInfo == nullptr) ModeInfo = farstatic(sizeof(Mode_Info));
  Regs.r_ax = 0x4F01;
  Regs.r_cx = Mode;
  Regs.r_es = FP_SEG(ModeInfo);
  Regs.r_di = FP_OFF(ModeInfo);
  intr(0x10, &Regs);
}

int8_t VESASetMode(uint16_t Mode) {
  Regs.r_ax = 0x4F02;
  Regs.r_bx = Mode;
  intr(0x10, &Regs);
  int8_t Success = Regs.r_ax == 0x004F ? 1 : 0;
  VESAGetModeInfo(Mode);
  uint16_t granularity = ModeInfo->WinGranularity;
  if (granularity != 0)
    for (uint16_t i = 0; i < 16; ++i) BankAddr[i] = uint16_t(uint16_t(i * 64) / granularity);
  WinASegment = ModeInfo->WinASegment;
  BytesPerScanLine = ModeInfo->BytesPerScanLine;
  CurrentMode = int16_t(Mode);
  return Success;
}

int8_t VESASwitchBank(uint16_t Bank) {
  CurBank = int8_t(Bank);
  Regs.r_ax = 0x4F05;
  Regs.r_bx = 0;
  // A bank past the table asks for a position no window has: the BIOS refuses it.
  Regs.r_dx = Bank < 16 ? BankAddr[Bank] : uint16_t(0xFFFF);
  intr(0x10, &Regs);
  return Regs.r_ax == 0x004F ? 1 : 0;
}
