/*
 * Serves reads of one file in 128 KiB blocks, through two block buffers that its readers share.
 * ReadInternal rounds an offset down to its block and takes a buffer by clearing its ready flag
 * under the block lock. It then lends that buffer out, copies from it, or reads past it into the
 * caller's own buffer. Whoever took a buffer must signal it when done, or later readers wait
 * forever. Memory is given or freed under the same lock and only while a buffer is ready.
 */
#include "Engine/Streaming/STFileBC.h"

#include <cstring>
#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Streaming/STIOBuffer.h"
#include "Engine/Streaming/STStreamMgrBC.h"

std::atomic<STFileBC::BlockCopyHook> STFileBC::smBlockCopyHook{nullptr};

STFileBC::STFileBC(const char* path)
{
    std::strncpy(mszPath, path, kMaxPath - 1);
    // strncpy writes no terminator when the path has 259 characters or more.
    mszPath[kMaxPath - 1] = '\0';
    for (STIOBuffer*& buffer : mpBlockBuffers)
        buffer = new (std::nothrow) STIOBuffer(kBlockSize);
    // A failed allocation is not reported here; HasBlockMemory tells afterwards. A virtual call in
    // a constructor runs this class's version, not an override.
    AllocDynamicMemory();
}

STFileBC::~STFileBC()
{
    for (STIOBuffer* buffer : mpBlockBuffers) {
        if (buffer == nullptr)
            continue;
        // A task may still be reading into the buffer. Release drops only the file's reference, so
        // a borrower's reference keeps the buffer alive.
        buffer->Wait();
        buffer->Release();
    }
}

bool STFileBC::HasBlockMemory() const
{
    BUScopedLock lock(mBlockCS);
    for (const STIOBuffer* buffer : mpBlockBuffers) {
        if (buffer == nullptr || buffer->GetMemory() == nullptr)
            return false;
    }
    return true;
}

// A reader takes a buffer under the block lock once it is ready and gives
// it back by signalling it, so a buffer found ready under the lock has no
// reader until the lock is left.
bool STFileBC::ChangeBlockMemory(bool give)
{
    bool allocated = true;
    for (STIOBuffer* buffer : mpBlockBuffers) {
        if (buffer == nullptr) {
            allocated = false;
            continue;
        }
        for (;;) {
            {
                BUScopedLock lock(mBlockCS);
                if (buffer->IsReady()) {
                    // AllocMemory stands before the && so that the second buffer is still tried
                    // after the first one failed.
                    if (give)
                        allocated = buffer->AllocMemory() && allocated;
                    else
                        buffer->FreeMemory();
                    break;
                }
            }
            // The wait is outside the lock, so other readers can still take the other buffer.
            // Another reader may get in first after the wakeup, hence the loop.
            buffer->Wait();
        }
    }
    return allocated;
}

void STFileBC::FreeDynamicMemory()
{
    ChangeBlockMemory(false);
}

bool STFileBC::AllocDynamicMemory()
{
    return ChangeBlockMemory(true);
}

void STFileBC::InitUncompressedFile()
{
    mbCompressed = 0;
    muiBlockSize = kBlockSize;
}

uint32_t STFileBC::ReadFileHeader()
{
    if (muiBlockSize == 0 && mSize != 0) {
        STIOBuffer* lent = nullptr;
        const uint32_t result = ReadInternal(lent, 0, 0);
        // A failed read still lends its buffer, so it is given back before the result is looked
        // at. Signal comes first because Release may destroy the buffer.
        if (lent != nullptr) {
            lent->Signal();
            lent->Release();
        }
        if (result != STIOERROR_NONE)
            return result;
        InitUncompressedFile();
    }
    return SetError(STIOERROR_NONE);
}

// The buffer holding the block, or else the least recently used one.
STIOBuffer* STFileBC::FindBlock(uint64_t block, bool& held) const
{
    held = false;
    STIOBuffer* victim = mpBlockBuffers[0];
    for (STIOBuffer* buffer : mpBlockBuffers) {
        if (buffer->HoldsOffset(block)) {
            held = true;
            return buffer;
        }
        // Stamps start at 0 and the lending counter at 1, so a buffer never lent is chosen first;
        // on a tie the earlier one stays.
        if (buffer->GetUseStamp() < victim->GetUseStamp())
            victim = buffer;
    }
    return victim;
}

STIOBuffer* STFileBC::TakeBlockBuffer(uint64_t block, bool& held)
{
    for (;;) {
        STIOBuffer* buffer;
        {
            BUScopedLock lock(mBlockCS);
            buffer = FindBlock(block, held);
            if (buffer->IsReady()) {
                // Clearing the flag before the lock is left keeps a second reader from taking the
                // same buffer.
                buffer->ClearEvent();
                return buffer;
            }
        }
        // Another reader has it: the block may have changed once it is back.
        buffer->Wait();
    }
}

// The buffer was taken (its event cleared) by the caller.
void STFileBC::LendBuffer(STIOBuffer* buffer)
{
    BU_ASSERT(!buffer->IsReady(), "a block buffer lent without being taken");
    buffer->AddRef();
    buffer->SetUseStamp(muiBufferUseCounter++);
}

// Reads the block from the platform file into the buffer.
uint32_t STFileBC::FillBuffer(STIOBuffer* buffer, uint64_t block, uint64_t baseOffset)
{
    if (buffer->GetMemory() == nullptr || buffer->GetCapacity() < kBlockSize) {
        buffer->SetBlock(baseOffset + block, 0);
        return SetError(STIOERROR_READ_FAILED);
    }
    // A buffer of a stream already announces this block; its size stays
    // until the read has ended.
    buffer->SetOffset(baseOffset + block);
    uint32_t size = kBlockSize;
    const uint32_t result = Read(buffer->GetMemory(), block, size);
    // The last block is cut at the file's end: with size 0x25000 and block 0x20000, at most 0x5000
    // bytes are valid.
    const uint64_t left = block < mSize ? mSize - block : 0;
    const uint32_t valid = left < size ? static_cast<uint32_t>(left) : size;
    // Size 0 covers no offset, so after a failed read the next request reads the block again.
    buffer->SetValidSize(result == STIOERROR_NONE ? valid : 0);
    return result;
}

// Only the valid bytes are copied: the caller's memory may be shorter than
// a whole block (a direct read into the last block of a file).
uint32_t STFileBC::CopyBlock(const STIOBuffer* source, STIOBuffer* buffer)
{
    BU_ASSERT(!source->IsReady(), "a block buffer copied without being taken");
    const uint32_t valid = source->GetValidSize();
    if (buffer->GetMemory() == nullptr || buffer->GetCapacity() < valid) {
        buffer->SetValidSize(0);
        return SetError(STIOERROR_READ_FAILED);
    }
    const unsigned char* from = source->GetMemory();
    if (const BlockCopyHook hook = smBlockCopyHook.load(); hook != nullptr)
        hook(this);
    buffer->SetBlock(source->GetOffset(), valid);
    STStreamMgrBC::MemCopy(buffer->GetMemory(), from, valid);
    return STIOERROR_NONE;
}

uint32_t STFileBC::ReadInternal(STIOBuffer*& buffer, uint64_t offset, uint64_t baseOffset)
{
    if (mpBlockBuffers[0] == nullptr || mpBlockBuffers[1] == nullptr) {
        return SetError(STIOERROR_READ_FAILED);
    }
    // With a base of 0, offset 0x25000 gives block 0x20000. The mask needs kBlockSize to be a
    // power of two.
    const uint64_t block = (offset - baseOffset) & ~static_cast<uint64_t>(kBlockSize - 1);
    bool held = false;
    STIOBuffer* source = TakeBlockBuffer(block, held);
    if (buffer == nullptr) {
        LendBuffer(source);
        buffer = source;
        if (held)
            return STIOERROR_NONE;
        return FillBuffer(source, block, baseOffset);
    }
    // The block goes straight into the caller's buffer, so the shared one is given back unchanged
    // and keeps the block it had.
    if (!held) {
        source->Signal();
        return FillBuffer(buffer, block, baseOffset);
    }
    const uint32_t result = CopyBlock(source, buffer);
    source->Signal();
    return result;
}

uint32_t STFileBC::WriteInternal(STIOBuffer* buffer)
{
    uint32_t size = buffer->GetValidSize();
    return Write(buffer->GetMemory(), buffer->GetOffset(), size);
}

uint64_t STFileBC::GetDataReadSize(uint64_t offset) const
{
    const uint64_t end = GetDataEnd();
    // Returning early also keeps the unsigned subtraction below from wrapping.
    if (offset >= end)
        return 0;
    const uint64_t left = end - offset;
    return left < kBlockSize ? left : kBlockSize;
}

bool STFileBC::IsOffsetAvailable(uint64_t offset) const
{
    // No lock is taken, so the answer can be out of date at once. It can also be true for a block
    // still being read, as FillBuffer sets the new offset while the old size stands.
    for (const STIOBuffer* buffer : mpBlockBuffers) {
        if (buffer != nullptr && buffer->HoldsOffset(offset))
            return true;
    }
    return false;
}

bool STFileBC::IsSameFile(const char* path) const
{
    return std::strcmp(mszPath, path) == 0;
}

void STFileBC::SetFileInitParams(const STFileInitParams& params)
{
    mSize = params.size;
    muiBlockSize = params.blockSize;
    mbCompressed = params.compressed;
}

uint32_t STFileBC::DecompressBuffer(STIOBuffer* src, char* dst, uint32_t& length) const
{
    if (mbCompressed)
        return STIOERROR_NONE;
    if (src->GetValidSize() < length)
        length = src->GetValidSize();
    STStreamMgrBC::MemCopy(dst, src->GetMemory(), length);
    return STIOERROR_NONE;
}
