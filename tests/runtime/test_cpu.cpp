/*
 * Checks the CPU identification code through its global results. name_cpu maps a vendor string,
 * family and model to the CPUNAME and CPUMANUFACTURER globals. GETCPURATING snaps a measured clock
 * to a rating that depends on the global CPUFAMILY. The log-line functions format whatever the
 * globals hold, and GETCPU fills them all in on the running machine.
 */
#include <gtest/gtest.h>

#include "kivutils/cpu.h"

TEST(CpuIdentification, NamesFromTheVendorTables) {
  struct Case {
    const char* vendor;
    uint32_t family, model;
    const char* name;
    const char* manufacturer;
  };
  const Case cases[] = {
      {"GenuineIntel", 15, 2, "Pentium 4 Northwood", "Intel"},
      {"GenuineIntel", 15, 4, "Unknown processor", "Intel"},
      {"AuthenticAMD", 6, 10, "Athlon XP (with Barton core)", "Advanced Micro Devices"},
      {"GenuineTMx86", 5, 4, "Crusoe TM3x00,TM5x00", "Transmeta"},
      {"UMC UMC UMC ", 4, 2, "486SX U5S", "United Microelectronics Corporation"},
      {"SomeNewVendor", 6, 1, "Unknown processor", "Unknown manufacturer"},
  };
  for (const Case& c : cases) {
    kivutils::name_cpu(c.vendor, c.family, c.model);
    EXPECT_EQ(kivutils::CPUNAME, c.name) << c.vendor;
    EXPECT_EQ(kivutils::CPUMANUFACTURER, c.manufacturer) << c.vendor;
  }
}

TEST(CpuIdentification, RatingToNominalClocks) {
  struct Case {
    uint32_t family;
    double clock;
    uint32_t rating;
  };
  const Case cases[] = {
      {6, 1999.8, 2000}, {15, 2999.9, 3000}, {5, 166.4, 167},
      {4, 83.0, 90},     {4, 400.0, 300},    {4, 7.0, 0},  {4, 33.9, 33},
  };
  for (const Case& c : cases) {
    // GETCPURATING reads the global CPUFAMILY, so the family has to be set before each call; the
    // same clock can give a different rating in another family.
    kivutils::CPUFAMILY = c.family;
    EXPECT_EQ(kivutils::GETCPURATING(c.clock), c.rating) << c.family << " " << c.clock;
  }
}

TEST(CpuIdentification, LogLinesAndStartValues) {
  // Every global is set explicitly because earlier tests, or GETCPU, leave their own values in
  // these shared variables.
  kivutils::CPUNAME = "Unknown CPU, CPUID instruction not available";
  kivutils::CPUFAMILY = 5;
  kivutils::CPUMODEL = 255;
  kivutils::CPUSTEPPING = 255;
  kivutils::CPUMANUFACTURER = "";
  kivutils::CPUVENDOR = "Unknown";
  kivutils::CPURATING = 0;
  kivutils::CPUFREQUENCY = 0;
  EXPECT_EQ(kivutils::cpu_name_line(),
            "[cpu] CPU Name: Unknown CPU, CPUID instruction not available (5:255:255)");
  // An empty manufacturer still prints its slot, which leaves two spaces before the vendor in
  // parentheses.
  EXPECT_EQ(kivutils::cpu_manufacturer_line(), "[cpu] Manufacturer:  (Unknown)");
  EXPECT_EQ(kivutils::cpu_frequency_line(), "[cpu] Frequency: 0MHz (0.00MHz)");
  kivutils::CPURATING = 2600;
  kivutils::CPUFREQUENCY = 2599.996;
  // The measured value is printed with two decimals and thousands separators, so 2599.996 rounds
  // up to 2,600.00, while the rating prints as a plain integer.
  EXPECT_EQ(kivutils::cpu_frequency_line(), "[cpu] Frequency: 2600MHz (2,600.00MHz)");
  kivutils::CPUFREQUENCY = 1234567.891;
  EXPECT_EQ(kivutils::cpu_frequency_line(), "[cpu] Frequency: 2600MHz (1,234,567.89MHz)");
}

TEST(CpuIdentification, DetectionOnThisMachineMeasuresAPlausibleClock) {
  ASSERT_TRUE(kivutils::GETCPU());
  // Vendor strings are exactly 12 characters, as every vendor string in the table above shows.
  EXPECT_EQ(kivutils::CPUVENDOR.size(), 12u);
  EXPECT_GT(kivutils::CPUFREQUENCY, 100.0);
  EXPECT_GT(kivutils::CPURATING, 0u);
}
