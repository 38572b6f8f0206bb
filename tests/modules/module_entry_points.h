// The modules' entry points for the tests, bound by name from the modules'
// own lists (base_api.h, tl_api.h, wm_api.h), so a test calls exactly what the
// program binds.
#pragma once

#include <string>

#include "modules/base/base_api.h"
#include "modules/tl/tl_api.h"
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

// True when the Base module had every entry point of the list.
inline bool complete(const nightjar_base::BASE_TABLE& table) {
  bool all = true;
#define NJ_TEST_BASE_FOUND(result, name, params, VARIABLE, when) all = all && table.name != nullptr;
  NIGHTJAR_BASE_ENTRY_POINTS(NJ_TEST_BASE_FOUND)
#undef NJ_TEST_BASE_FOUND
  return all;
}

// A struct with a member per row of a module's LIST, named as the module
// exports it: bind() looks every one up in a loaded module, complete() says
// whether all were found.
#define NJ_TEST_MEMBER(result, name, params, VARIABLE) result(*name) params = nullptr;
#define NJ_TEST_BIND(result, name, params, VARIABLE) name = module.get<result(*) params>(#name);
#define NJ_TEST_FOUND(result, name, params, VARIABLE) all = all && name != nullptr;
#define NJ_TEST_ENTRY_POINTS(Struct, LIST)       \
  struct Struct {                                \
    LIST(NJ_TEST_MEMBER)                         \
    void bind(const Module& module) { LIST(NJ_TEST_BIND) } \
    bool complete() const {                      \
      bool all = true;                           \
      LIST(NJ_TEST_FOUND)                        \
      return all;                                \
    }                                            \
  };
NJ_TEST_ENTRY_POINTS(TlEntryPoints, NIGHTJAR_TL_ENTRY_POINTS)
NJ_TEST_ENTRY_POINTS(WmList, NIGHTJAR_WM_ENTRY_POINTS)
#undef NJ_TEST_ENTRY_POINTS
#undef NJ_TEST_FOUND
#undef NJ_TEST_BIND
#undef NJ_TEST_MEMBER

// Every WM entry point, with the hand-over of Base's.
struct WmEntryPoints : WmList {
  // Hands the module the entry points of the Base module `base`, as the
  // program does before wmPreInit: the clock WM steps and sets, and the log.
  void use_base(const Module& base) const {
    const nightjar_base::BASE_TABLE table = base_entry_points(base);
    if (wmSetBase != nullptr) wmSetBase(&table);
  }
};

// The WM module loaded from `path` as the program loads it, every entry
// point bound.
struct WmModule : WmEntryPoints {
  Module module;

  explicit WmModule(const std::string& path) : module(path, RTLD_NOW | RTLD_LOCAL) { bind(module); }
};

}  // namespace module_test
