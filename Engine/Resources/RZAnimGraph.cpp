/*
 * Turns a flat list of records into a chained hash table that Find searches by key. Load checks
 * the count, allocates, reads the records and only then indexes them, because the index hashes the
 * keys just read. Unload puts the members back to their empty state, so a loaded graph can be
 * loaded again.
 */
#include "Engine/Resources/RZAnimGraph.h"

#include <iterator>
#include <new>

#include "Engine/Resources/RZChunkData.h"

BUPool<RZAnimGraph, 16> RZAnimGraph::sPool;

namespace {

constexpr uint32_t kBucketPrimes[] = {7,   11,  13,  17,  19,  23,  31,  47,  67,  97,  127, 151,
                                      181, 211, 241, 281, 317, 359, 389, 419, 449, 479, 509};

} // namespace

uint32_t RZAnimGraph::BucketCountFor(uint32_t count)
{
    // A count of 0 gives 7 buckets, 20 gives 23 and 600 gives 509, so the result is never zero.
    for (const uint32_t prime : kBucketPrimes) {
        if (prime >= count)
            return prime;
    }
    return kBucketPrimes[std::size(kBucketPrimes) - 1];
}

void RZAnimGraph::Load(LDChunk& chunk, BUStream& stream)
{
    Unload();
    if (!RZFits(chunk, stream, kRZCountSize, 1))
        return;
    const uint32_t count = stream.ReadInt32();
    // The count must fit the payload before it is used to size the allocation.
    if (stream.Fail() || !RZFits(chunk, stream, count, kRecordFileSize) || !Allocate(count))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t& word : mpRecords[i].mauiWords)
            word = stream.ReadInt32();
    }
    if (stream.Fail()) {
        Unload();
        return;
    }
    IndexRecords();
}

bool RZAnimGraph::Allocate(uint32_t count)
{
    const uint32_t buckets = BucketCountFor(count);
    // Nodes come first in this block and records after them; the bucket array is a separate
    // allocation, zeroed so that each chain starts empty.
    mpBlock = new (std::nothrow) uint8_t[size_t{count} * (sizeof(Record) + sizeof(Node))];
    mTable.mapBuckets = new (std::nothrow) Node*[buckets]();
    if (mpBlock == nullptr || mTable.mapBuckets == nullptr) {
        delete[] mpBlock;
        delete[] mTable.mapBuckets;
        mpBlock = nullptr;
        mTable.mapBuckets = nullptr;
        return false;
    }
    mpNodes = reinterpret_cast<Node*>(mpBlock);
    mpRecords = reinterpret_cast<Record*>(mpBlock + size_t{count} * sizeof(Node));
    mTable.muiBucketCount = buckets;
    mTable.mucOwned = 1;
    muiCount = count;
    return true;
}

// Each record is pushed at the head of its key's bucket, in record order.
void RZAnimGraph::IndexRecords()
{
    for (uint32_t i = 0; i < muiCount; ++i) {
        // With 7 buckets, key 20 goes to bucket 6. Of two records with equal keys, Find meets the
        // later one first.
        Node*& head = mTable.mapBuckets[mpRecords[i].mauiWords[0] % mTable.muiBucketCount];
        mpNodes[i] = {&mpRecords[i], head};
        head = &mpNodes[i];
        ++mTable.muiEntryCount;
    }
}

void RZAnimGraph::Unload()
{
    if (mTable.mucOwned != 0)
        delete[] mTable.mapBuckets;
    mTable = Table{};
    delete[] mpBlock;
    mpBlock = nullptr;
    mpRecords = nullptr;
    mpNodes = nullptr;
    muiCount = 0;
}

const RZAnimGraph::Record* RZAnimGraph::Find(uint32_t key) const
{
    // An empty graph has no buckets, and the modulo below would divide by zero.
    if (mTable.muiBucketCount == 0)
        return nullptr;
    for (const Node* node = mTable.mapBuckets[key % mTable.muiBucketCount]; node != nullptr; node = node->mpNext) {
        if (node->mpRecord->mauiWords[0] == key)
            return node->mpRecord;
    }
    return nullptr;
}
