// warmup — the driver's first use of each GL state combination, paid while
// loading instead of in the first frame of a part.
//
// A software rasteriser (llvmpipe) compiles code for every new combination
// of blending, depth, texture formats and lighting the first time a draw
// uses it, which holds that frame up by tens of milliseconds. WARMUP draws
// every part at a few moments of its stretch, clipped to one pixel so that
// nearly no fill is spent, and never presents them. Whatever the parts
// change on the way (particle pools, the random seed, part counters,
// statistics, GL state) is put back, so the run that follows draws exactly
// the frames it would have drawn without it.
#pragma once

namespace demo {

// Needs the GL context and the demo's data loaded.
void WARMUP();

}  // namespace demo
