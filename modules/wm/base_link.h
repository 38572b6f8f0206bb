// The Base module's entry points as the program handed them over
// (wmSetBase): the clock WM steps and sets, and the program's log.
#pragma once

#include "../base/base_api.h"

namespace wm_base {

// Keeps a copy of `table`; NULL forgets it.
void set(const nightjar_base::BASE_TABLE* table);
// What was handed over; every member NULL before, or without Base.
const nightjar_base::BASE_TABLE& entry_points();

}  // namespace wm_base
