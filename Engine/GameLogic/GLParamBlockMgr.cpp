/*
 * Builds parameter blocks and arrays of them from package chunks, shares blocks of equal content
 * hash through a bucket table, and destroys them when their last reference goes. An array load
 * checks its header, then sends each sub-chunk to the block or transform loader; releasing an
 * array releases its blocks in turn. mLock guards the buckets, the block count and the shared
 * blocks' reference counts, while stream reads and deletes run outside it. Private blocks stay out
 * of the table.
 */
#include "Engine/GameLogic/GLParamBlockMgr.h"

#include <atomic>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GECallTrace.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockTransform.h"
#include "Engine/GameLogic/ParamDescName.h"
#include "Engine/Loading/LDChunk.h"

namespace {

constexpr uint32_t kContentHashSize = 4;
constexpr uint32_t kTransformSize = 64;
// The smallest room a block sub-chunk of an array can take: its header.
constexpr uint32_t kMinBlockChunkSize = LDChunk::kHeaderSize;

// Assembles the word from little-endian bytes whatever the host's order: 78 56 34 12 gives
// 0x12345678. The top byte is widened to unsigned before its shift so that it cannot run into an
// int's sign bit.
uint32_t LoadU32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

// A stream that has already failed returns early, so the callback runs only for the first failure.
void GLParamBlockMgr::ReportShortRead(BUStream& stream)
{
    if (stream.Fail())
        return;
    stream.SetFailed();
    if (BUStream::FailCallback != nullptr)
        BUStream::FailCallback();
}

GLParamBlockMgr::GLParamBlockMgr()
{
    GECallTrace::Record("GLParamBlockMgr::GLParamBlockMgr");
}

GLParamBlockMgr::~GLParamBlockMgr()
{
    GECallTrace::Record("GLParamBlockMgr::~GLParamBlockMgr");
    while (mpNames != nullptr) {
        ParamDescName* next = mpNames->mpNext;
        delete mpNames;
        mpNames = next;
    }
}

uint8_t* GLParamBlockMgr::ReadRecord(LDChunk& chunk, BUStream& stream)
{
    // Load has already refused chunks too small for hash and header, so this cannot wrap. A chunk
    // of 100 bytes leaves 96 for the record.
    const uint32_t size = chunk.GetSize() - kContentHashSize;
    uint8_t* data = new (std::nothrow) uint8_t[size];
    if (data == nullptr)
        return nullptr;
    if (stream.Read(data, size) != size) {
        ReportShortRead(stream);
        delete[] data;
        return nullptr;
    }
    // Copies of the record take as many bytes as its size word says.
    const uint32_t sizeWord = LoadU32(data);
    // The size word may be smaller than the bytes read but not larger, or a later SetParamBlock
    // from this record would read past the buffer. With 96 bytes read, 97 is refused.
    if (sizeWord < BaseArgs::kHeaderSize || sizeWord > size) {
        delete[] data;
        return nullptr;
    }
    return data;
}

// The caller must hold mLock: the reference is added in the same hold as the search, so a
// concurrent last release cannot delete the block in between.
GLParamBlock* GLParamBlockMgr::TakeShared(uint32_t hash)
{
    for (GLParamBlock* block = mpBuckets[hash % kBucketCount]; block != nullptr; block = block->mpNext) {
        if (block->muiHash == hash) {
            ++block->muiRefCount;
            return block;
        }
    }
    return nullptr;
}

bool GLParamBlockMgr::Load(LDChunk& chunk, BUStream& stream, bool, GLParamBlock*& out)
{
    if (chunk.GetType() != kChunkParamBlock)
        return false;
    if (chunk.GetSize() < kContentHashSize + BaseArgs::kHeaderSize) {
        chunk.Close(stream);
        return false;
    }
    const uint32_t hash = stream.ReadInt32();
    if (stream.Fail())
        return false;

    // A block already shared is taken as it is: the rest of the chunk is
    // the same record.
    if (hash != GLParamBlock::kPrivateHash) {
        GLParamBlock* shared = nullptr;
        {
            BUScopedLock lock(mLock);
            shared = TakeShared(hash);
        }
        if (shared != nullptr) {
            chunk.Close(stream);
            out = shared;
            return true;
        }
    }

    // The record is read in full before the block can be seen by another
    // loading thread.
    uint8_t* data = ReadRecord(chunk, stream);
    if (data == nullptr) {
        chunk.Close(stream);
        return false;
    }
    GLParamBlock* block = new GLParamBlock;
    if (block == nullptr) {
        delete[] data;
        return false;
    }
    block->mpData = reinterpret_cast<BaseArgs*>(data);
    block->muiRefCount = 1;
    block->muiHash = hash;

    // The hash that marks private blocks is never shared: such a block
    // could not be found again when it is released.
    if (hash == GLParamBlock::kPrivateHash) {
        out = block;
        return true;
    }

    // Another thread may have loaded the same hash meanwhile.
    GLParamBlock* shared = nullptr;
    {
        BUScopedLock lock(mLock);
        // The second search and the insertion share one lock hold, so two threads cannot both
        // insert the same hash. The later one takes the listed block and deletes its own, which
        // was never linked.
        shared = TakeShared(hash);
        if (shared == nullptr) {
            GLParamBlock*& head = mpBuckets[hash % kBucketCount];
            block->mpNext = head;
            head = block;
            ++muiBlockCount;
        }
    }
    if (shared != nullptr) {
        delete block;
        block = shared;
    }
    out = block;
    return true;
}

bool GLParamBlockMgr::Load(LDChunk& chunk, BUStream& stream, bool, GLParamBlockArray*& out)
{
    if (chunk.GetType() != kChunkArray)
        return false;
    LDChunk header;
    if (!chunk.ReadSub(header, stream) || header.GetType() != kChunkArrayHeader || header.GetSize() < 4) {
        chunk.Close(stream);
        return false;
    }
    const uint32_t count = stream.ReadInt32();
    // Every block sub-chunk takes at least a chunk header of the payload.
    if (stream.Fail() || uint64_t{count} * kMinBlockChunkSize > chunk.GetSize()) {
        chunk.Close(stream);
        return false;
    }

    GLParamBlockArray* array = new GLParamBlockArray;
    if (array == nullptr)
        return false;
    array->muiCount = count;
    array->muiRefCount = 1;
    if (count >= 2) {
        // The trailing parentheses null the entries, so positions left unfilled read as empty and
        // are skipped on release.
        array->mppBlocks = new (std::nothrow) GLParamBlock*[count]();
        if (array->mppBlocks == nullptr) {
            delete array;
            return false;
        }
    }

    // The next free position. Transforms do not use one up: block, transform, block fills indices
    // 0 and 1.
    uint32_t stored = 0;
    LDChunk sub;
    while (chunk.ReadSub(sub, stream)) {
        if (sub.GetType() == kChunkArrayTransform)
            LoadArrayTransform(sub, stream, *array);
        else
            LoadArrayBlock(sub, stream, *array, stored);
    }
    // A block list that breaks before the array's end lost blocks.
    if (!chunk.IsListEnded() || stream.Fail()) {
        Release(array);
        chunk.Close(stream);
        return false;
    }
    chunk.Close(stream);
    out = array;
    return true;
}

void GLParamBlockMgr::LoadArrayBlock(LDChunk& sub, BUStream& stream, GLParamBlockArray& array, uint32_t& stored)
{
    GLParamBlock* block = nullptr;
    if (!Load(sub, stream, false, block))
        return;
    // More blocks than the header counts have no position to go to.
    const uint32_t positions = array.muiCount < 2 ? 1 : array.muiCount;
    if (stored >= positions) {
        // Gives back the reference Load just took. With a count of 3 the fourth block ends here.
        Release(block);
        return;
    }
    if (array.muiCount < 2)
        array.mpBlock = block;
    else
        array.mppBlocks[stored] = block;
    ++stored;
}

void GLParamBlockMgr::LoadArrayTransform(LDChunk& sub, BUStream& stream, GLParamBlockArray& array)
{
    if (sub.GetSize() < kTransformSize)
        return;
    uint8_t bytes[kTransformSize];
    if (stream.Read(bytes, kTransformSize) != kTransformSize) {
        ReportShortRead(stream);
        return;
    }
    delete array.mpTransform;
    array.mpTransform = new GLParamBlockTransform;
    if (array.mpTransform == nullptr)
        return;
    for (uint32_t i = 0; i < 16; ++i) {
        // Word 6 lands in mfMatrix[1][2]; memcpy carries its bits over unconverted.
        const uint32_t word = LoadU32(bytes + i * 4);
        std::memcpy(&array.mpTransform->mfMatrix[i / 4][i % 4], &word, sizeof(word));
    }
}

// The block comes back both through out and as the result, private and with one reference. With
// null or empty args it is still returned, but holds no data.
GLParamBlock* GLParamBlockMgr::Create(const BaseArgs* args, GLParamBlock*& out)
{
    out = new GLParamBlock;
    if (out == nullptr)
        return nullptr;
    out->muiRefCount = 1;
    out->muiHash = GLParamBlock::kPrivateHash;
    if (args != nullptr)
        out->SetParamBlock(args);
    return out;
}

// A shallow copy is the same block with one more reference, so it needs its own Release. A deep
// copy is a new private block even when the source is shared.
GLParamBlock* GLParamBlockMgr::Copy(GLParamBlock* block, bool deep)
{
    if (block == nullptr)
        return nullptr;
    if (!deep) {
        BUScopedLock lock(mLock);
        BU_ASSERT(block->muiRefCount > 0, "copy of a released parameter block");
        ++block->muiRefCount;
        return block;
    }
    GLParamBlock* copy = nullptr;
    return Create(block->GetData(), copy);
}

void GLParamBlockMgr::Release(GLParamBlock* block)
{
    if (block == nullptr)
        return;
    if (block->IsPrivate()) {
        BU_ASSERT(block->muiRefCount > 0, "parameter block released once too often");
        if (--block->muiRefCount == 0)
            delete block;
        return;
    }
    if (ReleaseShared(block))
        delete block;
}

// True when the last reference went, leaving the delete to the caller. Counting down and unlinking
// share one lock hold, so TakeShared cannot find a block whose count has reached zero.
bool GLParamBlockMgr::ReleaseShared(GLParamBlock* block)
{
    BUScopedLock lock(mLock);
    BU_ASSERT(block->muiRefCount > 0, "parameter block released once too often");
    if (--block->muiRefCount != 0)
        return false;
    // Walks the links rather than the blocks, so the bucket's head and a middle entry are removed
    // by the same assignment.
    GLParamBlock** link = &mpBuckets[block->muiHash % kBucketCount];
    while (*link != nullptr && *link != block)
        link = &(*link)->mpNext;
    BU_ASSERT(*link == block, "shared parameter block missing from its bucket");
    if (*link == block) {
        *link = block->mpNext;
        --muiBlockCount;
    }
    return true;
}

void GLParamBlockMgr::Release(GLParamBlockArray* array)
{
    if (array == nullptr)
        return;
    // Game objects add their references to an array without the lock.
    uint32_t before = 0;
    {
        BUScopedLock lock(mLock);
        before = std::atomic_ref<uint32_t>(array->muiRefCount).fetch_sub(1);
    }
    BU_ASSERT(before > 0, "parameter-block array released once too often");
    // fetch_sub answers the count before the decrement: 1 means this was the last reference, 3
    // means two remain.
    if (before != 1)
        return;
    const unsigned count = array->muiCount < 2 ? 1 : array->muiCount;
    // Runs after mLock is dropped, since releasing a shared block takes it again. Empty positions
    // pass null, which Release ignores.
    for (unsigned i = 0; i < count; ++i)
        Release(array->GetBlock(i));
    delete[] array->mppBlocks;
    delete array->mpTransform;
    delete array;
}

uint32_t GLParamBlockMgr::GetBlockCount()
{
    // Loading threads change the count under this lock. Private blocks are not included.
    BUScopedLock lock(mLock);
    const uint32_t count = muiBlockCount;
    return count;
}
