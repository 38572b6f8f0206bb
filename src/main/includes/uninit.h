// uninit — the release of the demo's data after the main loop.
#pragma once

namespace demo {

// Releases every loaded record in the fixed order; the sync data stays.
void FREEDATA();

}  // namespace demo
