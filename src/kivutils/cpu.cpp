#include "kivutils/cpu.h"

#include <cmath>
#include <cstring>

#include "kivutils/cputable.h"
#include "kivutils/logger.h"
#include "kivutils/misc.h"

#if defined(__i386__) || defined(__x86_64__)
#define NIGHTJAR_X86 1
#include <cpuid.h>
#include <x86intrin.h>
#endif

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/time.h>
#endif

namespace kivutils {

uint32_t CPUFAMILY = 5;
uint32_t CPUMODEL = 255;
uint32_t CPUSTEPPING = 255;
std::string CPUVENDOR = "Unknown";
uint32_t CPURDTSC = 0;
std::string CPUNAME = "Unknown CPU, CPUID instruction not available";
std::string CPUMANUFACTURER;
double CPUFREQUENCY = 0;
uint32_t CPURATING = 0;

uint64_t TIMER_RATE = 1000000;

namespace {

char VENDOR[13] = {};
int MANUFACTURER = CPU_VENDORS;

// GETTSCSPEED keeps its measurement history from one call to the next.
double FREQ[3] = {0, 0, 0};
int64_t TIME0 = 0, TIME1 = 0;
uint64_t STAMP0 = 0, STAMP1 = 0, CYCLES = 0;
double TICKS = 0, TOTAL = 0;
uint64_t TRIES = 0;
constexpr uint64_t MAX_TRIES = 20;
constexpr double TOLERANCE = 0.1;

constexpr int SAMPLINGS = 10;
constexpr int ITERATIONS = 4000;
constexpr uint64_t BSF_CYCLES[] = {115, 47, 43, 38};  // families 3 to 6
// A family without a bit-scan cycle count is measured as the nearest known one.
uint64_t bsf_cycles_for(unsigned family) {
  if (family < 3) return BSF_CYCLES[0];
  if (family > 6) return BSF_CYCLES[3];
  return BSF_CYCLES[family - 3];
}

double AVGSPEED = 0;
constexpr float CLOCK_MULTIPLIER[4] = {33.333f, 37.5f, 41.5f, 50.0f};
constexpr int32_t KNOWN_RATINGS[23] = {300, 266, 250, 240, 233, 225, 200, 180, 166, 150, 133, 120,
                                       100, 90,  75,  66,  50,  40,  33,  30,  25,  16,  0};

#ifdef _WIN32
// The measurement loops run in the real-time priority class.
struct RealtimePriority {
  DWORD saved = GetPriorityClass(GetCurrentProcess());
  RealtimePriority() { SetPriorityClass(GetCurrentProcess(), 256); }
  ~RealtimePriority() { SetPriorityClass(GetCurrentProcess(), saved); }
};
#else
struct RealtimePriority {
  RealtimePriority() {}  // the scheduler is left as it is
};
#endif

// The integer part of a clock with "," between groups of three digits.
std::string grouped_fixed2(double value) {
  std::string digits = float_to_str(value, 2);
  const std::size_t dot = digits.find('.');
  std::string whole = digits.substr(0, dot);
  const std::string fraction = digits.substr(dot);
  std::string sign;
  if (!whole.empty() && whole[0] == '-') {
    sign = "-";
    whole.erase(0, 1);
  }
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, ",");
  return sign + whole + fraction;
}

}  // namespace

bool CPUID() {
#ifdef NIGHTJAR_X86
  // __get_cpuid_max checks that the ID flag (bit 21) can be toggled on i386.
  return __get_cpuid_max(0, nullptr) != 0;
#else
  return false;
#endif
}

uint64_t GETTSC() {
#ifdef NIGHTJAR_X86
  return __rdtsc();
#else
  return 0;
#endif
}

void GETPITVALUE(int64_t& VAL) {
#ifdef _WIN32
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  VAL = counter.QuadPart;
#else
  timeval now;
  gettimeofday(&now, nullptr);
  VAL = static_cast<int64_t>(now.tv_sec) * static_cast<int64_t>(TIMER_RATE) + now.tv_usec;
#endif
}

double GETTSCSPEED() {
  for (;;) {
    ++TRIES;
    FREQ[2] = FREQ[1];
    FREQ[1] = FREQ[0];
    {
      [[maybe_unused]] RealtimePriority priority;
      GETPITVALUE(TIME0);
      TIME1 = TIME0;
      while (TIME1 - TIME0 < 50) {
        GETPITVALUE(TIME1);
        STAMP0 = GETTSC();
      }
      TIME0 = TIME1;
      while (TIME1 - TIME0 < 10000) {
        GETPITVALUE(TIME1);
        STAMP1 = GETTSC();
      }
    }
    CYCLES = STAMP1 - STAMP0;
    TICKS = static_cast<double>(TIME1 - TIME0) * 1000000.0 / static_cast<double>(TIMER_RATE);
    FREQ[0] = static_cast<double>(CYCLES) / TICKS;
    TOTAL = FREQ[0] + FREQ[1] + FREQ[2];
    bool unsettled = false;
    for (double f : FREQ) unsettled = unsettled || std::fabs(3 * f - TOTAL) > TOLERANCE;
    if (!(TRIES <= MAX_TRIES && unsettled)) break;
  }
  return TOTAL / 3;
}

double GETBSFSPEED(uint64_t CYCLES_PER_STEP) {
  int64_t lowest = 2147483647;
  {
    [[maybe_unused]] RealtimePriority priority;
    for (int sample = 0; sample < SAMPLINGS; ++sample) {
      int64_t t0 = 0, t1 = 0;
      GETPITVALUE(t0);
      volatile uint32_t value = 2147483648u;
      volatile uint16_t counter = ITERATIONS;
      while (counter != 0) {
        (void)__builtin_ctz(value);
        counter = static_cast<uint16_t>(counter - 1);
      }
      GETPITVALUE(t1);
      if (t1 - t0 < lowest) lowest = t1 - t0;
    }
  }
  // A loop faster than the timer's resolution counts as one tick.
  const double ticks = static_cast<double>(lowest > 0 ? lowest : 1) * 1000000.0 /
                       static_cast<double>(TIMER_RATE);
  return static_cast<double>(CYCLES_PER_STEP) * ITERATIONS / ticks;
}

double GETCPUFREQUENCY(uint8_t FAMILY) {
  for (int i = 0; i < 5; ++i) {
    AVGSPEED += CPURDTSC == 1 ? GETTSCSPEED() : GETBSFSPEED(bsf_cycles_for(FAMILY));
  }
  return AVGSPEED / 5;
}

uint32_t GETCPURATING(double CLOCK) {
  if (CPUFAMILY >= 5) {
    int best = 0;
    double best_distance = 2;
    for (int i = 0; i < 4; ++i) {
      const double quotient = CLOCK / CLOCK_MULTIPLIER[i];
      double f = quotient - std::floor(quotient);
      if (f > 0.5) f = 1 - f;
      if (f < best_distance) {
        best_distance = f;
        best = i;
      }
    }
    const double m = CLOCK_MULTIPLIER[best];
    const double n = std::round(CLOCK / m);
    return static_cast<uint32_t>(std::llround(n * m));
  }
  const int64_t t = static_cast<int64_t>(CLOCK);
  int index = 0;
  while (index + 1 < 23 && std::llabs(KNOWN_RATINGS[index + 1] - t) < std::llabs(KNOWN_RATINGS[index] - t)) {
    ++index;
  }
  return static_cast<uint32_t>(KNOWN_RATINGS[index]);
}

void name_cpu(const char* vendor, uint32_t family, uint32_t model) {
  MANUFACTURER = CPU_VENDORS;
  for (int i = 0; i < CPU_VENDORS; ++i) {
    if (std::strcmp(CPUNAMES[i], vendor) == 0) {
      MANUFACTURER = i;
      break;
    }
  }
  // An unrecognised vendor has no table: it is named like an empty cell.
  const char* name =
      MANUFACTURER < CPU_VENDORS ? cpu_table_name(MANUFACTURER, family, model) : nullptr;
  CPUNAME = name ? name : "Unknown processor";
  const char* manufacturer = CPUMANUFACTURERS[MANUFACTURER];
  CPUMANUFACTURER = manufacturer ? manufacturer : "Unknown manufacturer";
}

bool GETCPU() {
  if (!CPUID()) return false;
#ifdef NIGHTJAR_X86
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(0, eax, ebx, ecx, edx);
  std::memcpy(VENDOR, &ebx, 4);
  std::memcpy(VENDOR + 4, &edx, 4);
  std::memcpy(VENDOR + 8, &ecx, 4);
  VENDOR[12] = 0;
  __cpuid(1, eax, ebx, ecx, edx);
  CPUFAMILY = (eax >> 8) & 15;
  CPUMODEL = (eax >> 4) & 15;
  CPUSTEPPING = eax & 15;
  CPURDTSC = (edx >> 4) & 1;
#endif
  name_cpu(VENDOR, CPUFAMILY, CPUMODEL);
  CPUFREQUENCY = GETCPUFREQUENCY(static_cast<uint8_t>(CPUFAMILY));
  CPURATING = GETCPURATING(CPUFREQUENCY);
  CPUVENDOR = VENDOR;
  return true;
}

std::string cpu_name_line() {
  return "[cpu] CPU Name: " + CPUNAME + " (" + int_to_str(CPUFAMILY) + ":" +
         int_to_str(CPUMODEL) + ":" + int_to_str(CPUSTEPPING) + ")";
}

std::string cpu_manufacturer_line() {
  return "[cpu] Manufacturer: " + CPUMANUFACTURER + " (" + CPUVENDOR + ")";
}

std::string cpu_frequency_line() {
  return "[cpu] Frequency: " + int_to_str(CPURATING) + "MHz (" + grouped_fixed2(CPUFREQUENCY) +
         "MHz)";
}

void SYSCPUDETECT() {
#ifdef _WIN32
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  TIMER_RATE = static_cast<uint64_t>(frequency.QuadPart);
#endif
  GETCPU();
  logger::LOG(cpu_name_line());
  logger::LOG(cpu_manufacturer_line());
  logger::LOG(cpu_frequency_line());
}

}  // namespace kivutils
