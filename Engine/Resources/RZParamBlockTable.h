// The parameter blocks a tree, graph or sequence resource reads by index:
// M shared blocks from the parameter-block manager, any of which may be
// missing. Records name a block by index; an index past the table or a
// block that failed to load gives no parameters.
#pragma once

#include <cstdint>

class BUStream;
class GLParamBlock;
class LDChunk;
struct BaseArgs;

class RZParamBlockTable {
public:
    RZParamBlockTable() = default;
    ~RZParamBlockTable() { Release(); }
    RZParamBlockTable(const RZParamBlockTable&) = delete;
    RZParamBlockTable& operator=(const RZParamBlockTable&) = delete;

    // A blocks chunk: its first sub-chunk holds u32 M, every following
    // sub-chunk is block 0, 1, ... False, with no table, for a count that
    // cannot fit the chunk or when the table cannot be allocated.
    bool LoadCounted(LDChunk& chunk, BUStream& stream);
    // Makes count empty slots (no block yet). False when out of memory.
    bool Allocate(uint32_t count);
    // Reads one 5009 block sub-chunk into a slot; a malformed one leaves the
    // slot empty.
    void LoadSlot(LDChunk& sub, BUStream& stream, uint32_t index);
    // The data of a slot's block, or null.
    const BaseArgs* DataOf(uint32_t index) const;
    // Drops every block and the table.
    void Release();

    uint32_t GetCount() const { return muiCount; }
    GLParamBlock* const* GetBlocks() const { return mppBlocks; }

private:
    GLParamBlock** mppBlocks = nullptr;
    uint32_t muiCount = 0;
};
