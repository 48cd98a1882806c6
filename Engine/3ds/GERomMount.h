// How the start-up mounts the read-only card: the files and directories it
// may hold open at once.
#pragma once

#include <cstdint>

constexpr int32_t kRomMaxFiles = 16;
constexpr int32_t kRomMaxDirectories = 8;
