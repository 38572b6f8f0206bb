#include "kivutils/cputable.h"

namespace kivutils {

const char* const CPUNAMES[CPU_VENDORS] = {
    "GenuineIntel", "UMC UMC UMC ", "AuthenticAMD", "CyrixInstead",
    "NexGenDriven", "CentaurHauls", "RiseRiseRise", "GenuineTMx86"};

const char* const CPUMANUFACTURERS[CPU_VENDORS + 1] = {
    "Intel", "United Microelectronics Corporation", "Advanced Micro Devices", "Cyrix/VIA",
    "NexGen", "IDT/Centaur/VIA", "Rise", "Transmeta", nullptr};

namespace {

// The filled cells of the 8 vendors' 16 x 16 [family][model] name tables.
struct CpuTableCell {
  int vendor;
  unsigned family;
  unsigned model;
  const char* name;
};

constexpr int INTEL = 0, UMC = 1, AMD = 2, CYRIX = 3, NEXGEN = 4, CENTAURUS = 5, RISE = 6,
              TRANSMETA = 7;

constexpr CpuTableCell CPU_TABLE[] = {
    {INTEL, 4, 0, "i486DX-25/33"},
    {INTEL, 4, 1, "i486DX-50"},
    {INTEL, 4, 2, "i486SX"},
    {INTEL, 4, 3, "i486DX2"},
    {INTEL, 4, 4, "i486SL"},
    {INTEL, 4, 5, "i486SX2"},
    {INTEL, 4, 7, "i486DX2/write-back"},
    {INTEL, 4, 8, "i486DX4"},
    {INTEL, 4, 9, "i486DX4/write-back"},
    {INTEL, 5, 0, "Pentium P5 A-step"},
    {INTEL, 5, 1, "Pentium P5"},
    {INTEL, 5, 2, "Pentium P54C"},
    {INTEL, 5, 3, "Pentium OverDrive P24T"},
    {INTEL, 5, 4, "Pentium MMX P55C"},
    {INTEL, 5, 7, "Pentium P54C (new)"},
    {INTEL, 5, 8, "Pentium MMX P55C (new)"},
    {INTEL, 6, 0, "PentiumPro A-step"},
    {INTEL, 6, 1, "PentiumPro"},
    {INTEL, 6, 3, "Pentium II Klamath/Pentium II OverDrive"},
    {INTEL, 6, 5, "Celeron Covington/Pentium II Deschutes,Tonga/Pentium II Xeon"},
    {INTEL, 6, 6, "Celeron A Mendocino/Pentium II Dixon"},
    {INTEL, 6, 7, "Pentium III Katmai/Pentium III Xeon Tanner"},
    {INTEL, 6, 8, "Celeron 2/Pentium III Coppermine,Geyserville"},
    {INTEL, 6, 10, "Pentium III Xeon Cascades"},
    {INTEL, 6, 11, "Celeron 2/Pentium III Tualatin"},
    {INTEL, 15, 1, "Pentium 4 Willamette"},
    {INTEL, 15, 2, "Pentium 4 Northwood"},
    {INTEL, 15, 3, "Pentium 4 Xeon Foster"},
    {UMC, 4, 1, "486DX U5D"},
    {UMC, 4, 2, "486SX U5S"},
    {AMD, 4, 3, "486DX2"},
    {AMD, 4, 7, "486DX2/write-back"},
    {AMD, 4, 8, "486DX4/5x86"},
    {AMD, 4, 9, "486DX4/write-back"},
    {AMD, 4, 14, "5x86"},
    {AMD, 4, 15, "5x86/write-back"},
    {AMD, 5, 0, "K5 SSA5 (PR75,PR90,PR100)"},
    {AMD, 5, 1, "K5 5k86 (PR120,PR133)"},
    {AMD, 5, 2, "K5 5k86 (PR166)"},
    {AMD, 5, 3, "K5 5k86 (PR200)"},
    {AMD, 5, 6, "K6"},
    {AMD, 5, 7, "K6 Little Foot"},
    {AMD, 5, 8, "K6-2"},
    {AMD, 5, 9, "K6-III Chomper"},
    {AMD, 5, 13, "K6-2+/K6-III+ Sharptooth"},
    {AMD, 6, 1, "Athlon K7"},
    {AMD, 6, 2, "Athlon K75 Pluto,Orion"},
    {AMD, 6, 3, "Duron SF Spitfire"},
    {AMD, 6, 4, "Athlon Thunderbird"},
    {AMD, 6, 6, "Athlon 4 PM Palomino/Athlon MP Multiprocessor/Athlon XP eXtreme Performance"},
    {AMD, 6, 7, "Duron MG Morgan"},
    {AMD, 6, 8, "Athlon XP (with Thoroughbred core)"},
    {AMD, 6, 10, "Athlon XP (with Barton core)"},
    {CYRIX, 4, 4, "MediaGX"},
    {CYRIX, 4, 9, "5x86"},
    {CYRIX, 5, 0, "M1 test-sample"},
    {CYRIX, 5, 2, "6x86 M1"},
    {CYRIX, 5, 4, "GXm"},
    {CYRIX, 6, 0, "6x86MX M2/M-II"},
    {CYRIX, 6, 5, "Cyrix III Joshua (M2 core)"},
    {CYRIX, 6, 6, "Cyrix III Samuel (WinChip C5A core)"},
    {CYRIX, 6, 7, "C3 Samuel 2 (WinChip C5B core)"},
    {NEXGEN, 5, 0, "Nx586/Nx586FPU"},
    {CENTAURUS, 5, 4, "WinChip C6"},
    {CENTAURUS, 5, 6, "Samuel"},
    {CENTAURUS, 5, 8, "WinChip 2 C6+,W2,W2A,W2B"},
    {CENTAURUS, 5, 9, "WinChip 3 W3"},
    {RISE, 5, 0, "mP6 iDragon 6401,6441 Kirin"},
    {RISE, 5, 1, "mP6 iDragon 6510 Lynx"},
    {RISE, 5, 8, "mP6 iDragon II"},
    {RISE, 5, 9, "mP6 iDragon II (new)"},
    {TRANSMETA, 5, 4, "Crusoe TM3x00,TM5x00"},
};

}  // namespace

const char* cpu_table_name(int vendor, unsigned family, unsigned model) {
  for (const CpuTableCell& cell : CPU_TABLE) {
    if (cell.vendor == vendor && cell.family == family && cell.model == model) return cell.name;
  }
  return nullptr;
}

}  // namespace kivutils
