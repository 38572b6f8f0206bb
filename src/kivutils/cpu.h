// cpu — processor identification: CPUID, the vendor's name tables and a clock
// measured against the fine timer, rated to the nearest nominal clock.
#pragma once

#include <cstdint>
#include <string>

namespace kivutils {

extern uint32_t CPUFAMILY;
extern uint32_t CPUMODEL;
extern uint32_t CPUSTEPPING;
extern std::string CPUVENDOR;
extern uint32_t CPURDTSC;
extern std::string CPUNAME;
extern std::string CPUMANUFACTURER;
extern double CPUFREQUENCY;
extern uint32_t CPURATING;

extern uint64_t TIMER_RATE;

bool CPUID();
uint64_t GETTSC();
void GETPITVALUE(int64_t& VAL);
double GETTSCSPEED();
double GETBSFSPEED(uint64_t CYCLES);
double GETCPUFREQUENCY(uint8_t FAMILY);
uint32_t GETCPURATING(double CLOCK);
bool GETCPU();
void SYSCPUDETECT();

// Names the processor from the vendor string and family/model the way GETCPU
// does (exposed so the tables can be checked on any host).
void name_cpu(const char* vendor, uint32_t family, uint32_t model);
// "[cpu] ..." lines as SYSCPUDETECT logs them.
std::string cpu_name_line();
std::string cpu_manufacturer_line();
std::string cpu_frequency_line();

}  // namespace kivutils
