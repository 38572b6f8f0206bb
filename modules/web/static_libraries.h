// What the page's library tables need beside the modules' own lists
// (modules/*/*_api.h) and the OpenAL binding list: X(name).
#pragma once

// The two zlib functions the program binds.
#define NIGHTJAR_WEB_Z_ENTRY_POINTS(X) X(compress2) X(uncompress)
