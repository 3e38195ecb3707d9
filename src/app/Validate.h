// `runner --validate FILE...`: scene, level and template files checked as the game would load them.
#pragma once
#include <cstdio>

namespace app {

struct Options;

// Checks each of options.validate: "FILE: ok" on `out`, else each error on `err`. Returns the exit status,
// 0 when every file is sound.
int validateFiles(const Options& options, std::FILE* out, std::FILE* err);

}  // namespace app
