// A packed octree as some environment parts store it: one block of u32
// words, nodes at byte offsets from the block's start. A node is its flags
// (bits 0-7 the children that exist, 0x100 a leaf), centre and half size,
// then a leaf's entry count and entries, or an inner node's eight child
// offsets. Check walks a block once from the root at offset 0 so that later
// walks may follow its links without bounds checks of their own.
#pragma once

#include <cstdint>

class LDOctreeBlock {
public:
    static constexpr uint32_t kFlagLeaf = 0x100;
    static constexpr uint32_t kChildMask = 0xFF;
    static constexpr unsigned kChildCount = 8;
    // Flags, centre and half size.
    static constexpr unsigned kHeaderWords = 7;
    // Word of a leaf's entry count or an inner node's first child.
    static constexpr unsigned kBodyWord = kHeaderWords;
    // Deeper trees are refused: walks recurse once a level.
    static constexpr unsigned kMaxDepth = 32;

    // Tells whether one leaf entry (entryWords words) names something that exists.
    using EntryCheck = bool (*)(const uint32_t* entry, const void* context);

    // True when every node reached from the root lies inside the block, is
    // reached once, is at most kMaxDepth deep, has its existing children at
    // word-aligned offsets inside the block, and has leaf entries that fit
    // the block and pass the check. An empty block holds no tree and passes.
    static bool Check(const uint32_t* words, uint32_t wordCount, unsigned entryWords, EntryCheck check,
                      const void* context);

private:
    static bool CheckNode(const uint32_t* words, uint32_t wordCount, uint32_t offset, unsigned entryWords,
                          EntryCheck check, const void* context, uint32_t* children, unsigned& childCount);
};
