// Chunk 65, the parameter-description name table: u32 entry count, then per
// entry u32 type id, u32 name length and the name's bytes (no terminator).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/writer/ChunkWriter.h"

namespace romwriter {

struct ParamDescNameEntry {
    uint32_t id;
    std::string name;
};

ChunkWriter ParamDescNameChunk(const std::vector<ParamDescNameEntry>& entries);

} // namespace romwriter
