// The modules' entry points for the tests, bound by name from the modules'
// own lists (base_api.h, wm_api.h), so a test calls exactly what the
// program binds.
#pragma once

#include "modules/base/base_api.h"
#include "modules/wm/wm_api.h"
#include "module_test_support.h"

namespace module_test {

// Every Base entry point by its exported name; NULL where `base` lacks it.
inline nightjar_base::BASE_TABLE base_entry_points(const Module& base) {
  nightjar_base::BASE_TABLE table;
#define NJ_TEST_BIND_BASE(result, name, params, VARIABLE, when) table.name = base.get<result(*) params>(#name);
  NIGHTJAR_BASE_ENTRY_POINTS(NJ_TEST_BIND_BASE)
#undef NJ_TEST_BIND_BASE
  return table;
}

// Hands the WM module `wm` the entry points of the Base module `base`, as the
// program does before wmPreInit: the clock WM steps and sets, and the log.
inline void hand_over_base(const Module& base, const Module& wm) {
  const nightjar_base::BASE_TABLE table = base_entry_points(base);
  if (auto set_base = wm.get<int32_t (*)(const nightjar_base::BASE_TABLE*)>("wmSetBase")) set_base(&table);
}

// Every WM entry point by its exported name, bound from `module`.
struct WmEntryPoints {
#define NJ_TEST_WM_MEMBER(result, name, params, VARIABLE) result(*name) params = nullptr;
  NIGHTJAR_WM_ENTRY_POINTS(NJ_TEST_WM_MEMBER)
#undef NJ_TEST_WM_MEMBER

  void bind(const Module& module) {
#define NJ_TEST_BIND_WM(result, name, params, VARIABLE) name = module.get<result(*) params>(#name);
    NIGHTJAR_WM_ENTRY_POINTS(NJ_TEST_BIND_WM)
#undef NJ_TEST_BIND_WM
  }

  // True when every entry point of the list was found.
  bool complete() const {
    bool all = true;
#define NJ_TEST_WM_FOUND(result, name, params, VARIABLE) all = all && name != nullptr;
    NIGHTJAR_WM_ENTRY_POINTS(NJ_TEST_WM_FOUND)
#undef NJ_TEST_WM_FOUND
    return all;
  }

  // Hands the module the entry points of the Base module `base`, as the
  // program does.
  void use_base(const Module& base) const {
    const nightjar_base::BASE_TABLE table = base_entry_points(base);
    if (wmSetBase != nullptr) wmSetBase(&table);
  }
};

}  // namespace module_test
