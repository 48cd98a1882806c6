// Writes a vertex-shader container (DVLB: entry-point offsets, one DVLP
// program block, one DVLE block per entry point) byte-exact to the format
// the renderer's shader loader reads.
#pragma once

#include <cstdint>
#include <vector>

namespace writer {

struct DvlbConstant {
    uint16_t type = 0; // 0 boolean, 1 integer vector, 2 float vector (24-bit floats)
    uint16_t reg = 0;
    uint32_t x = 0, y = 0, z = 0, w = 0;
};

struct DvlbOutput {
    uint16_t type = 0; // semantic
    uint16_t reg = 0;  // output register 0-6
    uint16_t mask = 0; // components
};

struct DvlbEntry {
    uint32_t entry = 0; // program word index
    uint16_t inputMask = 0;
    std::vector<DvlbConstant> constants;
    std::vector<DvlbOutput> outputs;
};

std::vector<uint8_t> WriteDvlb(const std::vector<uint32_t>& program, const std::vector<uint32_t>& descriptors,
                               const std::vector<DvlbEntry>& entries);

} // namespace writer
