/*
 * Reads a cue's entries from a chunk, turns their name hashes into referenced resources and picks
 * one entry's handle on request. Load fills the entry array, and ResolveCRC fills a parallel array
 * of pointers that the load requests, the handle queries and the random draw read. A null pointer
 * there marks an entry that is not resolved. UnresolveCRC and Unload give the references back.
 */
#include "Engine/Resources/RZAnimationCue.h"

#include <cstdlib>
#include <new>

#include "Engine/Resources/RZChunkData.h"
#include "Engine/Resources/RZResourceMgr.h"

BUPool<RZAnimationCue, 16> RZAnimationCue::sPool;

// Unload has to run here, since this class's members and override are gone once the base
// destructor runs.
RZAnimationCue::~RZAnimationCue()
{
    Unload();
}

void RZAnimationCue::Load(LDChunk& chunk, BUStream& stream)
{
    if (!RZFits(chunk, stream, kRZCountSize, 1))
        return;
    const uint32_t count = stream.ReadInt32();
    if (stream.Fail() || !RZFits(chunk, stream, count, kEntryFileSize) || !Resize(count))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        Entry& entry = mpEntries[i];
        entry.muiNameCRC = stream.ReadInt32();
        entry.muiKind = stream.ReadInt32();
        entry.mfWeight = RZReadFloat(stream);
        entry.muiFlags = stream.ReadInt32();
    }
    if (stream.Fail())
        Unload();
}

// One entry lives inline; more share one block, entries then pointers.
bool RZAnimationCue::Resize(uint32_t count)
{
    if (count == muiCount)
        return true;
    // After this the count is 0, so a failed allocation below leaves an empty cue.
    FreeBlock();
    if (count == 1) {
        mInlineEntry = {};
        mpInlineResolved = nullptr;
        mpEntries = &mInlineEntry;
        mapResolved = &mpInlineResolved;
    } else if (count > 1) {
        // Pointers come first because they have the stricter alignment. With 8-byte pointers,
        // three entries take 3 * (16 + 8) = 72 bytes and the entries start at byte 24. The
        // trailing parentheses zero the block, so each pointer starts null.
        const size_t bytes = size_t{count} * (sizeof(Entry) + sizeof(RZResource*));
        auto* block = new (std::nothrow) uint8_t[bytes]();
        if (block == nullptr)
            return false;
        mapResolved = reinterpret_cast<RZResource**>(block);
        mpEntries = reinterpret_cast<Entry*>(block + size_t{count} * sizeof(RZResource*));
    }
    muiCount = count;
    return true;
}

void RZAnimationCue::FreeBlock()
{
    // The inline slot is a member and must not be deleted. Otherwise mapResolved is the start of
    // the block, or null, which delete[] ignores.
    if (mapResolved != &mpInlineResolved)
        delete[] reinterpret_cast<uint8_t*>(mapResolved);
    mpEntries = nullptr;
    mapResolved = nullptr;
    muiCount = 0;
}

void RZAnimationCue::Unload()
{
    // References go first: FreeBlock drops the pointers and the count that ReleaseResolved walks.
    ReleaseResolved();
    FreeBlock();
}

unsigned int RZAnimationCue::TypeOfKind(uint32_t kind)
{
    switch (kind) {
    case kKindSkeletal:
        return CM_RESOURCE_HANIM;
    case kKindTree:
        return CM_RESOURCE_ANIM_TREE;
    case kKindProcedural:
        return CM_RESOURCE_ANIM_PROC;
    default:
        return CM_RESOURCE_NONE;
    }
}

void RZAnimationCue::ResolveCRC(unsigned int package)
{
    RZResource::ResolveCRC(package);
    for (uint32_t i = 0; i < muiCount; ++i) {
        const unsigned int type = TypeOfKind(mpEntries[i].muiKind);
        // A filled entry is skipped, as a new lookup would overwrite a pointer whose reference is
        // still to be released. Calling again can fill entries that were not found before.
        if (mapResolved[i] != nullptr || type == CM_RESOURCE_NONE || gpResourceMgrPtr == nullptr)
            continue;
        mapResolved[i] = gpResourceMgrPtr->GetResourceByCRC(type, mpEntries[i].muiNameCRC, false);
    }
}

void RZAnimationCue::UnresolveCRC()
{
    RZResource::UnresolveCRC();
    ReleaseResolved();
}

void RZAnimationCue::ReleaseResolved()
{
    for (uint32_t i = 0; i < muiCount; ++i) {
        if (mapResolved[i] != nullptr)
            mapResolved[i]->Release();
        // Nulling the slot keeps an Unload after UnresolveCRC from releasing twice.
        mapResolved[i] = nullptr;
    }
}

bool RZAnimationCue::IsSpecificSubResourcesLoaded(bool deep)
{
    // Unresolved entries do not hold the answer back, so an empty cue counts as loaded.
    for (uint32_t i = 0; i < muiCount; ++i) {
        if (mapResolved[i] != nullptr && !mapResolved[i]->IsResLoaded(deep))
            return false;
    }
    return true;
}

void RZAnimationCue::RequestSpecificSubResourcesLoad(RZResDiscardablePriority_e priority)
{
    for (uint32_t i = 0; i < muiCount; ++i) {
        if (mapResolved[i] != nullptr && gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->AcquireDiscardableData(mapResolved[i], priority, true);
    }
}

void RZAnimationCue::RequestSpecificSubResourcesUnload()
{
    for (uint32_t i = 0; i < muiCount; ++i) {
        if (mapResolved[i] != nullptr && gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->ReleaseDiscardableData(mapResolved[i], true);
    }
}

ResourceHandle RZAnimationCue::HandleOf(uint32_t i) const
{
    return mapResolved[i] != nullptr ? mapResolved[i]->GetHandle() : kNoResourceHandle;
}

int RZAnimationCue::AnimationGetIndex(ResourceHandle handle) const
{
    // Unresolved entries are skipped, so kNoResourceHandle does not match them.
    for (uint32_t i = 0; i < muiCount; ++i) {
        if (mapResolved[i] != nullptr && mapResolved[i]->GetHandle() == handle)
            return static_cast<int>(i);
    }
    return -1;
}

unsigned int RZAnimationCue::AnimationGetHandles(unsigned int max, ResourceHandle* out) const
{
    const unsigned int count = muiCount < max ? muiCount : max;
    // Unresolved entries keep their place, so out[i] belongs to entry i.
    for (unsigned int i = 0; i < count; ++i)
        out[i] = HandleOf(i);
    return count;
}

bool RZAnimationCue::IsAvoided(const Entry& entry, unsigned int avoid) const
{
    // The animation to avoid is given by name hash, not by handle.
    return (entry.muiFlags & kFlagNotTwice) != 0 && entry.muiNameCRC == avoid;
}

// The draw lands in an entry's share of [0, 0.99]; a draw past every share
// falls back on the first entry that may be picked.
ResourceHandle RZAnimationCue::AnimationGetRandom(unsigned int index, unsigned int avoid) const
{
    // A single entry is returned even if it is the one to avoid.
    if (muiCount == 1)
        return HandleOf(0);
    if (index != kNoIndex && index < muiCount && mapResolved[index] != nullptr)
        return HandleOf(index);
    const float pick = static_cast<float>(static_cast<unsigned int>(std::rand()) % kDraws) * kDrawStep;
    float sum = 0.0f;
    // With weights 0.5, 0.3 and 0.2, a pick of 0.62 lands in entry 1's share, 0.5 to 0.8. An
    // avoided entry adds nothing to the sum: without entry 0 the shares end at 0.5, and 0.62 goes
    // to the fallback.
    for (uint32_t i = 0; i < muiCount; ++i) {
        const Entry& entry = mpEntries[i];
        if (IsAvoided(entry, avoid))
            continue;
        const float start = sum;
        sum += entry.mfWeight;
        if (pick >= start && pick < sum && mapResolved[i] != nullptr)
            return HandleOf(i);
    }
    for (uint32_t i = 0; i < muiCount; ++i) {
        if (mapResolved[i] != nullptr && !IsAvoided(mpEntries[i], avoid))
            return HandleOf(i);
    }
    return kNoResourceHandle;
}
