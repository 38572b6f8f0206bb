// cputable — vendor strings, manufacturer names and the processor name tables.
#pragma once

namespace kivutils {

inline constexpr int CPU_VENDORS = 8;
extern const char* const CPUNAMES[CPU_VENDORS];
extern const char* const CPUMANUFACTURERS[CPU_VENDORS + 1];  // entry 8: none

// Name of [vendor][family][model], or nullptr for an empty cell.
const char* cpu_table_name(int vendor, unsigned family, unsigned model);

}  // namespace kivutils
