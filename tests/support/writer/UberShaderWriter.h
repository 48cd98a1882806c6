// The renderer's own uber-shader binary: thirteen entry points, each with
// the output table and constants its passes expect, and program words
// tagged with the entry they belong to. Entry 0 (the clears) starts the
// program, where the host GPU looks for the clear entry.
#pragma once

#include <cstdint>
#include <vector>

namespace writer {

constexpr uint32_t kUberShaderEntries = 13;
constexpr uint32_t kUberShaderWordsPerEntry = 8;

std::vector<uint8_t> WriteUberShader();

} // namespace writer
