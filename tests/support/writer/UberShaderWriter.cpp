/*
 * Builds a shader binary with placeholder program words but a full table of entry points, each
 * with its input mask, outputs and, for two of them, constants. Program and table agree through
 * the fixed number of words per entry, which sets both the length of each block and the place
 * where its entry starts.
 */
#include "support/writer/UberShaderWriter.h"

#include "gpu/regs.h"
#include "support/writer/DvlbWriter.h"

namespace writer {

namespace {

// Output semantics.
constexpr uint16_t kPosition = 0, kNormalQuat = 1, kColor = 2, kTex0 = 3, kTex0W = 4, kTex1 = 5, kTex2 = 6, kView = 8;
constexpr uint16_t kXYZW = 0xF, kXY = 0x3, kXYZ = 0x7, kX = 0x1;
constexpr uint32_t kDescriptorCount = 16;
// GPU 24-bit floats.
constexpr uint32_t kFloat24One = 0x3F0000;
constexpr uint32_t kFloat24Zero = 0;

DvlbEntry Entry(uint32_t index, uint16_t inputMask, std::vector<DvlbOutput> outputs)
{
    DvlbEntry e;
    // Entries start at equal steps in the program, so the index alone gives the first word.
    e.entry = index * kUberShaderWordsPerEntry;
    e.inputMask = inputMask;
    e.outputs = std::move(outputs);
    return e;
}

std::vector<DvlbEntry> Entries()
{
    // The second value numbers an entry's outputs from 0 in list order. The shared colour output
    // fits only where colour comes second; entries 5 and 10 list it later and spell it out with 2
    // and 4.
    const DvlbOutput pos{kPosition, 0, kXYZW}, col{kColor, 1, kXYZW};
    std::vector<DvlbEntry> e;
    e.push_back(Entry(0, 0x1, {pos, col}));                                   // clears
    e.push_back(Entry(1, 0x1F, {pos, col, {kTex0, 2, kXY}}));                 // particles
    e.push_back(Entry(2, 0x7, {pos, col, {kTex0, 2, kXY}}));                  // HUD text
    e.push_back(Entry(3, 0xF, {pos, col, {kTex0, 2, kXY}, {kTex1, 3, kXY}})); // HUD two textures
    e.push_back(Entry(4, 0x3, {pos, col}));                                   // HUD backgrounds
    e.push_back(Entry(5, 0x3FF,
                      {pos,
                       {kNormalQuat, 1, kXYZW},
                       {kColor, 2, kXYZW},
                       {kTex0, 3, kXY},
                       {kTex1, 4, kXY},
                       {kTex2, 5, kXY},
                       {kView, 6, kXYZ}}));                                                // material meshes
    e.push_back(Entry(6, 0x7, {pos, col, {kTex0, 2, kXY}}));                               // motion trails
    e.push_back(Entry(7, 0x7, {pos, col, {kTex0, 2, kXY}}));                               // webs
    e.push_back(Entry(8, 0x5, {pos, {kTex0, 1, kXY}}));                                    // resolve
    e.push_back(Entry(9, 0x1,
                      {pos, col, {kTex0, 2, kXY}, {kTex0W, 3, kX}, {kTex1, 4, kXY}, {kTex2, 5, kXY}})); // shadow receivers
    e.push_back(Entry(10, 0x7,
                      {pos, {kTex0, 1, kXY}, {kTex1, 2, kXY}, {kTex2, 3, kXY}, {kColor, 4, kXYZW}})); // post effects
    e.push_back(Entry(11, 0x5, {pos, {kTex0, 1, kXY}}));                                   // movies
    e.push_back(Entry(12, 0x7, {pos, col, {kTex0, 2, kXY}}));                              // decals
    // The clear's depth scale and the mesh entry's lighting switch.
    e[0].constants = {{2, 83, kFloat24One, kFloat24Zero, kFloat24Zero, kFloat24One}};
    // Picked by position, which works because the entries are pushed in index order. An entry
    // inserted above would shift the constants to the wrong one.
    e[5].constants = {{0, 1, 1}, {1, 0, 8, 0, 1, 0}};
    return e;
}

} // namespace

std::vector<uint8_t> WriteUberShader()
{
    std::vector<uint32_t> program;
    // Each word carries its entry and its place within the entry, so a reader can tell which block
    // it came from. This needs the word index to stay below the bits that hold the entry.
    for (uint32_t entry = 0; entry < kUberShaderEntries; ++entry)
        for (uint32_t word = 0; word < kUberShaderWordsPerEntry; ++word)
            program.push_back(gpu::kProgramEntryTag | entry << gpu::kProgramEntryShift | word);
    std::vector<uint32_t> descriptors(kDescriptorCount);
    // The index goes in above the low 12 bits, leaving them the same in each descriptor: number 3
    // becomes 0x336F.
    for (uint32_t i = 0; i < kDescriptorCount; ++i)
        descriptors[i] = 0x0000036F | i << 12; // swizzle identity, per-descriptor tag
    return WriteDvlb(program, descriptors, Entries());
}

} // namespace writer
