/*
 * Sizes, lays out and releases the buffers that hold one object's bone transforms and morph
 * values, each in a single block: header, one changed bit per bone, transforms, morphs.
 * ComputeSizes fixes the byte counts, the getters take a block of that size from the calling
 * thread's work buffer or from the heap, and InitFromData places the parts in it. The getter then
 * records in muiMemory where the block came from, and ReleaseBuffer goes by that mark. Work-buffer
 * memory has to go back on the thread that took it.
 */
#include "Engine/Animation/Utils/Buffer.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

constexpr unsigned int kBlockAlign = 16;
constexpr unsigned int kPartAlign = 4;

unsigned int RoundUp(unsigned int bytes, unsigned int align)
{
    // Integer division drops the remainder: 13 bytes at 4 give 16 / 4 * 4 = 16, and 16 bytes stay
    // 16.
    return (bytes + align - 1) / align * align;
}

MMWorkBuffer& WorkBuffer()
{
    return MTThreadMgr::GetThreadData()->mWorkBuffer;
}

ANAnimBuffer* FromHeap(ANAnimationHandler& handler, ANBufferSizes& sizes, uint16_t memory)
{
    auto* block = static_cast<unsigned char*>(::operator new[](sizes.muiTotalBytes, std::nothrow));
    if (block == nullptr)
        return nullptr;
    ANAnimBuffer* buffer = Buffer::InitFromData(handler, sizes, block);
    // InitFromData clears muiMemory, so the mark has to be written after it.
    buffer->muiMemory = memory;
    return buffer;
}

// The total bytes of a buffer from its own counts.
unsigned int TotalOf(const ANAnimBuffer& buffer)
{
    // Rebuilt from the counts in the buffer's header. It has to equal the muiTotalBytes the block
    // was taken with, so the counts must not change while the buffer lies in the work buffer.
    return sizeof(ANAnimBuffer) + buffer.GetBitSetBytes() + buffer.muiBoneCount * sizeof(CMTransforms) +
           buffer.muiMorphCount * sizeof(float) + ANBufferSizes::kSlack;
}

} // namespace

namespace Buffer {

void GetBufferSizes(ANAnimationHandler& handler, ANBufferSizes& sizes)
{
    const RZHierarchy* hierarchy = handler.GetHierarchy();
    // Without a skeleton the buffer has 0 bones but still room for the morphs.
    ComputeSizes(hierarchy != nullptr ? hierarchy->GetNodeCount() : 0, handler.muiMorphCount, sizes);
}

void ComputeSizes(unsigned int bones, unsigned int morphs, ANBufferSizes& sizes)
{
    sizes.muiBoneCount = bones;
    sizes.muiMorphCount = morphs;
    sizes.muiHeaderBytes = sizeof(ANAnimBuffer);
    // One bit per bone, rounded up to whole bytes: 13 bones take (13 + 7) / 8 = 2.
    sizes.muiBitSetBytes = (sizes.muiBoneCount + 7) / 8;
    sizes.muiSlackBytes = ANBufferSizes::kSlack;
    sizes.muiTransformBytes = sizes.muiBoneCount * sizeof(CMTransforms);
    sizes.muiMorphBytes = sizes.muiMorphCount * sizeof(float);
    sizes.muiTotalBytes = sizes.muiHeaderBytes + sizes.muiBitSetBytes + sizes.muiTransformBytes +
                          sizes.muiMorphBytes + sizes.muiSlackBytes;
}

ANAnimBuffer* InitFromData(ANAnimationHandler&, ANBufferSizes& sizes, unsigned char* block)
{
    BU_ASSERT(reinterpret_cast<uintptr_t>(block) % alignof(ANAnimBuffer) == 0, "bone buffer block misaligned");
    auto* buffer = new (block) ANAnimBuffer;
    unsigned char* cursor = block + sizes.muiHeaderBytes;
    buffer->mpChanged = cursor;
    // The transforms start a multiple of 4 bytes after the bit set. With 13 bones its 2 bytes
    // become 4, and the 2 extra come out of the slack counted in the total; the padding is at most
    // 3.
    cursor += RoundUp(sizes.muiBitSetBytes, kPartAlign);
    buffer->mpTransforms = reinterpret_cast<CMTransforms*>(cursor);
    cursor += sizes.muiTransformBytes;
    buffer->mpMorphs = reinterpret_cast<float*>(cursor);
    buffer->muiFirstBone = 0;
    buffer->muiBoneCount = sizes.muiBoneCount;
    buffer->muiMorphCount = sizes.muiMorphCount;
    buffer->muiState = 0;
    buffer->muiMemory = 0;
    buffer->mfWeight = 1.0f;
    ANJobsBlend::ResetUpdate(*buffer);
    return buffer;
}

ANAnimBuffer* GetBuffer(ANAnimationHandler& handler)
{
    ANBufferSizes sizes;
    GetBufferSizes(handler, sizes);
    MMWorkBuffer& work = WorkBuffer();
    // A buffer that exactly fills the free space still goes to the work buffer. The caller need
    // not know which source was used, as ReleaseBuffer reads the mark.
    if (sizes.muiTotalBytes > work.FreeBytes())
        return FromHeap(handler, sizes, ANAnimBuffer::kMemoryHeap);
    auto* block = static_cast<unsigned char*>(work.Get(sizes.muiTotalBytes));
    ANAnimBuffer* buffer = InitFromData(handler, sizes, block);
    buffer->muiMemory = ANAnimBuffer::kMemoryWork;
    return buffer;
}

ANAnimBuffer* GetBufferRoot(ANAnimationHandler& handler)
{
    // Heap memory without the kept mark, even when the work buffer has room.
    return GetBufferFromMemory(handler, false);
}

ANAnimBuffer* GetBufferFromMemory(ANAnimationHandler& handler, bool keep)
{
    ANBufferSizes sizes;
    GetBufferSizes(handler, sizes);
    return GetBufferFromMemory(handler, keep, sizes);
}

ANAnimBuffer* GetBufferFromMemory(ANAnimationHandler& handler, bool keep, ANBufferSizes& sizes)
{
    // The kept mark is added to the heap mark and does not replace it, so ReleaseBuffer, which
    // tests the heap bit, frees kept buffers too.
    const uint16_t kept = keep ? ANAnimBuffer::kMemoryKept : 0;
    return FromHeap(handler, sizes, static_cast<uint16_t>(ANAnimBuffer::kMemoryHeap | kept));
}

unsigned int Stride(const ANBufferSizes& sizes)
{
    return RoundUp(sizes.muiTotalBytes, kBlockAlign);
}

bool GetBuffersFromWork(ANAnimationHandler& handler, ANBufferSizes& sizes, ANAnimBuffer** out, unsigned int n)
{
    // Multiplied in 64 bits, so that a large n cannot wrap to a small size and pass the check
    // below.
    const unsigned long long bytes = static_cast<unsigned long long>(Stride(sizes)) * n;
    MMWorkBuffer& work = WorkBuffer();
    // Cleared before the check, so a failed call leaves nulls that ReleaseBuffersFromWork
    // recognises.
    for (unsigned int k = 0; k < n; ++k)
        out[k] = nullptr;
    if (n == 0 || bytes > work.FreeBytes())
        return n == 0;
    auto* block = static_cast<unsigned char*>(work.Get(static_cast<unsigned int>(bytes)));
    for (unsigned int k = 0; k < n; ++k) {
        // Buffer k starts k strides into the block: a total of 100 bytes gives a stride of 112, so
        // the third begins at 224. They share one block, which is why they go back together and
        // not through ReleaseBuffer.
        out[k] = InitFromData(handler, sizes, block + static_cast<size_t>(k) * Stride(sizes));
        out[k]->muiMemory = ANAnimBuffer::kMemoryWork;
    }
    return true;
}

void ReleaseBuffersFromWork(ANAnimationHandler&, ANBufferSizes& sizes, ANAnimBuffer** buffers, unsigned int n)
{
    if (n == 0 || buffers[0] == nullptr)
        return;
    // The byte count is worked out again, so sizes and n must be those the block was taken with.
    WorkBuffer().Free(Stride(sizes) * n, buffers[0]);
    for (unsigned int k = 0; k < n; ++k)
        buffers[k] = nullptr;
}

void ReleaseBuffer(ANAnimBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->muiMemory & ANAnimBuffer::kMemoryWork)
        WorkBuffer().Free(TotalOf(*buffer), buffer);
    else if (buffer->muiMemory & ANAnimBuffer::kMemoryHeap)
        ::operator delete[](static_cast<void*>(buffer));
}

void ResetToModel(ANAnimationHandler& handler, ANAnimBuffer* buffer)
{
    const RZHierarchy* hierarchy = handler.GetHierarchy();
    if (hierarchy == nullptr || buffer == nullptr || hierarchy->GetNodeTransforms() == nullptr ||
        buffer->muiFirstBone >= hierarchy->GetNodeCount())
        return;
    const CMTransforms* rest = hierarchy->GetNodeTransforms() + buffer->muiFirstBone;
    const unsigned int available = hierarchy->GetNodeCount() - buffer->muiFirstBone;
    // The buffer may reach past the skeleton's end: from bone 30 of 40 nodes only 10 are left, so
    // a 16-bone buffer gets 10 and its last 6 stay as they were.
    const unsigned int count = buffer->muiBoneCount < available ? buffer->muiBoneCount : available;
    for (unsigned int bone = 0; bone < count; ++bone) {
        buffer->mpTransforms[bone] = rest[bone];
        buffer->SetChanged(bone);
    }
    // The range counts from the buffer's own first bone, not the skeleton's.
    buffer->muiFirstChanged = 0;
    buffer->muiLastChanged = count != 0 ? count - 1 : 0;
    buffer->muiState &= static_cast<uint16_t>(~ANAnimBuffer::kStateAdditive);
}

void Copy(ANAnimationHandler&, ANAnimBuffer& to, const ANAnimBuffer& from)
{
    ANJobsBlend::Replace(to, from);
}

} // namespace Buffer
