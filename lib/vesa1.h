// VESA access: detect the VBE BIOS, set a VBE mode, keep the bank table and move window A.
// The records, globals and functions of the true-colour screen, without a pixel writer.
#pragma once
#include <cstdint>

#include "machine/dos.h"

#pragma pack(push, 1)

// One entry of the mode list; the list ends with 0xFFFF.
struct ModeList {
  uint16_t Modes;
};

// The controller information block that VBE function 0x4F00 fills.
struct VBE_Info {
  int32_t VESASignature;
  uint16_t Version;                  // BCD, major version in the high byte
  far_ptr<int8_t> OEMStringPTR;
  int32_t Capabilities;
  far_ptr<ModeList> VideoModePTR;
  uint16_t TotalMemory;              // 64 KB units
  uint8_t Reserved[236];
};

// The mode information block that VBE function 0x4F01 fills.
struct Mode_Info {
  uint16_t ModeAttributes;
  uint8_t WinAAttributes;
  uint8_t WinBAttributes;
  uint16_t WinGranularity;           // KB
  uint16_t WinSize;                  // KB
  uint16_t WinASegment;
  uint16_t WinBSegment;
  far_ptr<void> WinFuncPtr;
  uint16_t BytesPerScanLine;
  uint16_t XResolution;
  uint16_t YResolution;
  uint8_t XCharSize;
  uint8_t YCharSize;
  uint8_t NumberOfPlanes;
  uint8_t BitsPerPixel;
  uint8_t NumberOfBanks;
  uint8_t MemoryModel;
  uint8_t BankSize;                  // KB
  uint8_t NumberOfImagePages;
  uint8_t Reserved[226];
};

#pragma pack(pop)

static_assert(sizeof(VBE_Info) == 256 && sizeof(Mode_Info) == 256 && sizeof(ModeList) == 2);

extern far_ptr<VBE_Info> VBEInfo;    // where IsVBE has the controller block filled
extern far_ptr<Mode_Info> ModeInfo;  // where VESAGetModeInfo has the mode block filled
extern REGPACK Regs;                 // the register record of every VBE call
extern uint16_t WinASegment;
extern uint16_t BytesPerScanLine;
extern int8_t CurBank;               // the bank last selected with VESASwitchBank
extern uint16_t BankAddr[16];        // window A position of banks 0..15, granularity units
extern int16_t CurrentMode;          // the mode last passed to VESASetMode

// 1 when the BIOS answers function 0x4F00 with success.
int8_t IsVBE();
// 1 when Mode is in the mode list of the controller block IsVBE filled.
int8_t SupportVideoMode(uint16_t Mode);
void VESAGetModeInfo(uint16_t Mode);
// Sets Mode, queries it and rebuilds BankAddr; 1 when the BIOS set the mode.
int8_t VESASetMode(uint16_t Mode);
// Moves window A to bank Bank (0..15); CurBank changes whatever the outcome. A bank past
// the table asks for window position 0xFFFF.
int8_t VESASwitchBank(uint16_t Bank);
