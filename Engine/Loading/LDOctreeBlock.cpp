/*
 * Walks the tree depth first with an explicit stack and a per-word visited map. Check pops a node,
 * CheckNode bounds it and either tests its leaf entries or hands back its child offsets, and Check
 * pushes those children. The first failure ends the walk with false.
 */
#include "Engine/Loading/LDOctreeBlock.h"

#include <memory>
#include <new>

namespace {

constexpr uint32_t kWordSize = 4;

} // namespace

bool LDOctreeBlock::Check(const uint32_t* words, uint32_t wordCount, unsigned entryWords, EntryCheck check,
                          const void* context)
{
    if (wordCount == 0)
        return true;
    struct Pending {
        uint32_t offset;
        unsigned depth;
    };
    // Each node is pushed once, so the stack never holds more nodes than words.
    std::unique_ptr<uint8_t[]> seen(new (std::nothrow) uint8_t[wordCount]());
    std::unique_ptr<Pending[]> stack(new (std::nothrow) Pending[wordCount]);
    if (seen == nullptr || stack == nullptr)
        return false;
    uint32_t top = 0;
    stack[top++] = {0, 1};
    seen[0] = 1;
    while (top != 0) {
        const Pending node = stack[--top];
        uint32_t children[kChildCount];
        unsigned childCount = 0;
        if (node.depth > kMaxDepth ||
            !CheckNode(words, wordCount, node.offset, entryWords, check, context, children, childCount))
            return false;
        for (unsigned i = 0; i < childCount; ++i) {
            const uint32_t word = children[i] / kWordSize;
            // A second link to a node, even one back to the root, is refused, so a cycle cannot
            // keep the loop running.
            if (seen[word] != 0)
                return false;
            seen[word] = 1;
            stack[top++] = {children[i], node.depth + 1};
        }
    }
    return true;
}

bool LDOctreeBlock::CheckNode(const uint32_t* words, uint32_t wordCount, uint32_t offset, unsigned entryWords,
                              EntryCheck check, const void* context, uint32_t* children, unsigned& childCount)
{
    const uint64_t first = offset / kWordSize;
    if (first + kBodyWord >= wordCount)
        return false;
    const uint32_t* node = words + first;
    if ((node[0] & kFlagLeaf) != 0) {
        const uint64_t count = node[kBodyWord];
        // The sum is 64-bit, so a huge count cannot wrap. With 3-word entries in a 20-word block,
        // a root leaf may hold 4 (8 + 12 = 20) but not 5.
        if (first + kBodyWord + 1 + count * entryWords > wordCount)
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            if (!check(node + kBodyWord + 1 + i * entryWords, context))
                return false;
        }
        return true;
    }
    // All eight child slots must fit, even those whose flag bit is clear.
    if (first + kBodyWord + kChildCount > wordCount)
        return false;
    for (unsigned i = 0; i < kChildCount; ++i) {
        if ((node[0] & (1u << i)) == 0)
            continue;
        const uint32_t child = node[kBodyWord + i];
        // This bounds only the child's first word; its body is checked once Check pops it.
        if (child % kWordSize != 0 || child / kWordSize >= wordCount)
            return false;
        children[childCount++] = child;
    }
    return true;
}
