// checks — the tool's last step: every file of the tree is loaded back with
// the program's own loaders and held to what the demo expects of it.
// Failures throw ContentError naming the file; a loader that ends the
// program itself leaves no stamp behind, which fails the build as well.
#pragma once

#include <string>
#include <vector>

namespace content {

struct CheckReport {
  std::vector<std::string> lines;  // one line per file checked
};

// Checks the tree under the working directory. MUSIC: also require the
// soundtrack and its sync file.
CheckReport check_tree(bool music);

}  // namespace content
