// The broad phase's set of overlapping pairs: a dense array of pairs found
// through a hash of the two handle ids with chained buckets. Each pair is
// also listed in both of its collidables' pair lists.
#pragma once

#include <cstdint>

class PSPair;
struct PSBroadPhaseHandle;

class PSOverlappingPairCache {
public:
    static constexpr uint32_t kInitialCapacity = 256;
    static constexpr uint32_t kGrowthStep = 128;
    static constexpr uint32_t kEndOfChain = 0xFFFFFFFF;

    PSOverlappingPairCache();
    ~PSOverlappingPairCache();
    PSOverlappingPairCache(const PSOverlappingPairCache&) = delete;
    PSOverlappingPairCache& operator=(const PSOverlappingPairCache&) = delete;

    // The pair, existing or new; null when the filter refuses it or the cache
    // cannot grow.
    PSPair* AddPair(PSBroadPhaseHandle* a, PSBroadPhaseHandle* b);
    // 1 when the pair existed and was removed.
    uint32_t RemovePair(PSBroadPhaseHandle* a, PSBroadPhaseHandle* b);
    uint32_t RemovePair(PSPair* pair);
    void RemovePairsContainingHandle(PSBroadPhaseHandle* handle);
    PSPair* FindPair(PSBroadPhaseHandle* a, PSBroadPhaseHandle* b) const;
    // Rebuilds the hash and chain tables for a new capacity.
    void ExpandHashAndNextPair(uint32_t count, uint32_t capacity);

    uint32_t GetCount() const { return muiCount; }
    uint32_t GetCapacity() const { return muiCapacity; }
    PSPair* GetPair(uint32_t index) const;

    // Whether the two collidables may pair at all.
    static bool PassesFilter(const PSBroadPhaseHandle* a, const PSBroadPhaseHandle* b);
    // Integer hash of a pair key, with the wrapping arithmetic and sign
    // extending shifts of a signed 32-bit value.
    static uint32_t Hash(uint32_t key);
    static uint32_t PairKey(uint32_t lowId, uint32_t highId) { return lowId | highId << 16; }

private:
    uint32_t Bucket(uint32_t lowId, uint32_t highId) const { return Hash(PairKey(lowId, highId)) & (muiCapacity - 1); }
    uint32_t FindIndex(uint32_t lowId, uint32_t highId, uint32_t bucket) const;
    void Unlink(uint32_t index, uint32_t bucket);
    bool Grow();

    uint32_t* mpHashTable = nullptr;
    uint32_t* mpNextTable = nullptr;
    PSPair* mpPairs = nullptr;
    uint32_t muiCount = 0;
    uint32_t muiCapacity = kInitialCapacity;
};
