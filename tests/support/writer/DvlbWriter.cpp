/*
 * Assembles the container in one buffer: magic, entry count and offset table, then the program
 * block, then one block per entry appended at the end. The entry table holds offsets from the
 * start of the buffer, while offsets inside a block count from that block's own start. Space is
 * zeroed before it is filled, so fields that are not written read as 0.
 */
#include "support/writer/DvlbWriter.h"

#include <cstring>

namespace writer {

namespace {

constexpr uint32_t kDvlpHeaderBytes = 24;
constexpr uint32_t kDvleHeaderBytes = 48;
constexpr uint32_t kConstantBytes = 20;
constexpr uint32_t kOutputBytes = 8;
constexpr uint32_t kDescriptorBytes = 8;

// Overwrites bytes that must already exist, in the host's byte order, so the output is
// little-endian on a little-endian host.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    std::memcpy(&out[at], &value, sizeof value);
}
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    std::memcpy(&out[at], &value, sizeof value);
}
void Tag(std::vector<uint8_t>& out, size_t at, const char* tag)
{
    std::memcpy(&out[at], tag, 4);
}

void WriteDvle(std::vector<uint8_t>& out, const DvlbEntry& e)
{
    const size_t at = out.size();
    const uint32_t constants = kDvleHeaderBytes;
    // One constant puts the outputs at 48 + 20 = 68; two outputs then end the block at 84.
    const uint32_t outputs = constants + uint32_t(e.constants.size()) * kConstantBytes;
    out.resize(at + outputs + e.outputs.size() * kOutputBytes);
    Tag(out, at, "DVLE");
    Put32(out, at + 8, e.entry);
    Put16(out, at + 16, e.inputMask);
    Put32(out, at + 24, constants);
    Put32(out, at + 28, uint32_t(e.constants.size()));
    Put32(out, at + 40, outputs);
    Put32(out, at + 44, uint32_t(e.outputs.size()));
    for (size_t i = 0; i < e.constants.size(); ++i) {
        const DvlbConstant& c = e.constants[i];
        const size_t p = at + constants + i * kConstantBytes;
        Put16(out, p, c.type);
        Put16(out, p + 2, c.reg);
        Put32(out, p + 4, c.x);
        Put32(out, p + 8, c.y);
        Put32(out, p + 12, c.z);
        Put32(out, p + 16, c.w);
    }
    for (size_t i = 0; i < e.outputs.size(); ++i) {
        const size_t p = at + outputs + i * kOutputBytes;
        Put16(out, p, e.outputs[i].type);
        Put16(out, p + 2, e.outputs[i].reg);
        Put16(out, p + 4, e.outputs[i].mask);
    }
}

} // namespace

std::vector<uint8_t> WriteDvlb(const std::vector<uint32_t>& program, const std::vector<uint32_t>& descriptors,
                               const std::vector<DvlbEntry>& entries)
{
    const uint32_t count = uint32_t(entries.size());
    const size_t dvlp = 8 + 4 * size_t(count);
    const uint32_t programOffset = kDvlpHeaderBytes;
    // Relative to the program block: three program words put the descriptors at 24 + 12 = 36.
    const uint32_t descOffset = programOffset + uint32_t(program.size()) * 4;
    std::vector<uint8_t> out(dvlp + descOffset + descriptors.size() * kDescriptorBytes);
    Tag(out, 0, "DVLB");
    Put32(out, 4, count);
    Tag(out, dvlp, "DVLP");
    Put32(out, dvlp + 8, programOffset);
    Put32(out, dvlp + 12, uint32_t(program.size()));
    Put32(out, dvlp + 16, descOffset);
    Put32(out, dvlp + 20, uint32_t(descriptors.size()));
    for (size_t i = 0; i < program.size(); ++i)
        Put32(out, dvlp + programOffset + 4 * i, program[i]);
    // A descriptor takes 8 bytes, of which the last 4 stay 0.
    for (size_t i = 0; i < descriptors.size(); ++i)
        Put32(out, dvlp + descOffset + kDescriptorBytes * i, descriptors[i]);
    for (uint32_t i = 0; i < count; ++i) {
        // The entry's block begins at the current end of the buffer, so the offset must be stored
        // before WriteDvle grows it.
        Put32(out, 8 + 4 * size_t(i), uint32_t(out.size()));
        WriteDvle(out, entries[i]);
    }
    return out;
}

} // namespace writer
