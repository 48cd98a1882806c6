// Command listings for dumps and tools: one line per command with its byte
// offset, register number and name, byte mask, consecutive flag and values.
#pragma once

#include <cstdint>
#include <cstdio>

namespace gpu {

// baseOffset is the byte offset of words[0] in its list.
void WriteCommandListing(std::FILE* out, const uint32_t* words, uint32_t count, uint32_t baseOffset);

} // namespace gpu
