// Bone buffers: their layout and sizes, where they come from (work buffer,
// heap), the per-update work buffers lent in stack order with a heap
// buffer when they run out, and the reset to the skeleton's rest pose.
#include <cstdint>

#include <gtest/gtest.h>

#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/TreeStruct/ANTreeUtil.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANAutoBuffer.h"
#include "Engine/Animation/Utils/ANBuffersInfo.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "ANAnimTestFixture.h"

namespace ANBufferTest_cpp {

namespace {

// Checks how bone buffers are sized, obtained, reset and given back. Sizes come from the handler's
// skeleton and morph count, so a test sets those before asking for a buffer. Where the shared work
// buffer takes part, a WorkBufferScope is opened first, and its used count shows whether
// everything was returned.
constexpr unsigned int kLargeWork = 0x10000;

// Treats both blocks as half-open byte ranges of equal length, so blocks that only touch do not
// overlap: 64-byte blocks at 0 and 64 pass, at 0 and 63 they collide.
bool Overlap(const ANAnimBuffer* a, const ANAnimBuffer* b, unsigned int bytes)
{
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    const auto* pb = reinterpret_cast<const uint8_t*>(b);
    return pa < pb + bytes && pb < pa + bytes;
}

using ANBufferTest = ANAnimTest;

TEST_F(ANBufferTest, AnObjectWithoutSkeletonOrMorphsGetsTheSmallestBuffer)
{
    WorkBufferScope work(kLargeWork);
    ANBufferSizes sizes;
    Buffer::GetBufferSizes(mHandler, sizes);
    EXPECT_EQ(sizes.muiBoneCount, 0u);
    EXPECT_EQ(sizes.muiMorphCount, 0u);
    // With no bones and no morphs, only the header and the slack remain.
    EXPECT_EQ(sizes.muiTotalBytes, sizeof(ANAnimBuffer) + ANBufferSizes::kSlack);
    ANAnimBuffer* buffer = Buffer::GetBuffer(mHandler);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->muiMemory, ANAnimBuffer::kMemoryWork);
    EXPECT_EQ(buffer->muiFirstChanged, 0u);
    EXPECT_EQ(buffer->muiLastChanged, 0u);
    Buffer::ReleaseBuffer(buffer);
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
}

TEST_F(ANBufferTest, ANewBufferHasNoChangedBoneAndNoMorphSet)
{
    ASSERT_NE(LoadSkeleton(11), nullptr);
    mHandler.muiMorphCount = 3;
    WorkBufferScope work(kLargeWork);
    ANBufferSizes sizes;
    Buffer::GetBufferSizes(mHandler, sizes);
    // One bit per bone, rounded up to whole bytes: 11 bones need 2 bytes.
    EXPECT_EQ(sizes.muiBitSetBytes, 2u);
    EXPECT_EQ(sizes.muiTotalBytes, sizeof(ANAnimBuffer) + 2 + 11 * sizeof(CMTransforms) + 3 * sizeof(float) + 16);
    ANAnimBuffer* buffer = Buffer::GetBuffer(mHandler);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->muiBoneCount, 11u);
    // The empty range is first = bone count and last = 0. First lies above last, so a loop over
    // the range does nothing. With no bones at all both are 0, as in the test before.
    EXPECT_EQ(buffer->muiFirstChanged, 11u);
    EXPECT_EQ(buffer->muiLastChanged, 0u);
    EXPECT_FLOAT_EQ(buffer->mfWeight, 1.0f);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(buffer->mpMorphs[i], ANAnimBuffer::kNoMorph);
    for (uint32_t bone = 0; bone < 11; ++bone)
        EXPECT_FALSE(buffer->IsChanged(bone));
    // One past the last morph value is taken as the end of the contents. Anything beyond the
    // reported size would spill into the neighbour when buffers are cut from one block.
    const auto* end = reinterpret_cast<const uint8_t*>(buffer->mpMorphs + 3);
    EXPECT_LE(end, reinterpret_cast<const uint8_t*>(buffer) + sizes.muiTotalBytes) << "the parts fit the block";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer->mpTransforms) % alignof(CMTransforms), 0u);
    Buffer::ReleaseBuffer(buffer);
}

TEST_F(ANBufferTest, AShortWorkBufferSendsTheTemporaryBufferToTheHeap)
{
    ASSERT_NE(LoadSkeleton(20), nullptr);
    // 256 bytes are too few for 20 bones: their four rotation floats alone take 320.
    WorkBufferScope work(256);
    ANAnimBuffer* buffer = Buffer::GetBuffer(mHandler);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->muiMemory, ANAnimBuffer::kMemoryHeap);
    // The failed attempt must not leave anything taken from the work buffer.
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
    Buffer::ReleaseBuffer(buffer);
}

TEST_F(ANBufferTest, BuffersFromOneWorkBlockDoNotOverlapAndGoBackTogether)
{
    ASSERT_NE(LoadSkeleton(5), nullptr);
    mHandler.muiMorphCount = 1;
    WorkBufferScope work(kLargeWork);
    // 48 bytes are taken first so that the block does not start at the bottom of the work buffer.
    // Releasing must return to this level, not to zero, and the 48 bytes go back last, in stack
    // order.
    void* before = WorkBufferScope::Work().Get(48);
    const unsigned int used = WorkBufferScope::Work().GetUsed();
    ANBufferSizes sizes;
    Buffer::GetBufferSizes(mHandler, sizes);
    ANAnimBuffer* buffers[3] = {};
    ASSERT_TRUE(Buffer::GetBuffersFromWork(mHandler, sizes, buffers, 3));
    for (unsigned int k = 0; k < 3; ++k) {
        ASSERT_NE(buffers[k], nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffers[k]) % 16, 0u) << k;
        EXPECT_EQ(buffers[k]->muiMemory, ANAnimBuffer::kMemoryWork);
        for (unsigned int j = 0; j < k; ++j)
            EXPECT_FALSE(Overlap(buffers[j], buffers[k], sizes.muiTotalBytes)) << j << " " << k;
    }
    // Writing through one buffer and reading its neighbour shows that the morph arrays are apart
    // too, not only the headers.
    buffers[2]->mpMorphs[0] = 0.5f;
    EXPECT_EQ(buffers[1]->mpMorphs[0], ANAnimBuffer::kNoMorph);
    Buffer::ReleaseBuffersFromWork(mHandler, sizes, buffers, 3);
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), used);
    // The release also clears the caller's pointers, so a returned buffer cannot be used through
    // them.
    EXPECT_EQ(buffers[0], nullptr);
    WorkBufferScope::Work().Free(48, before);
}

TEST_F(ANBufferTest, WorkBuffersAreLentInStackOrderAndResetWhenWritten)
{
    ASSERT_NE(LoadSkeleton(4), nullptr);
    WorkBufferScope work(kLargeWork);
    ANBuffersInfo info;
    info.Init(mHandler);
    EXPECT_EQ(info.muiAvailable, ANBuffersInfo::kMaxWorkBuffers);
    ANUpdateNode parent;
    ANUpdateNode child;
    {
        // The braces set the order of return: each auto buffer gives its work buffer back at the
        // end of its scope, so the second goes back before the first.
        ANAutoBuffer first;
        ANAnimBuffer* a = first.InitFromBlender(mHandler, info, parent, nullptr);
        ASSERT_EQ(a, info.mapWorkBuffers[0]);
        // Leaves the marks of a written buffer behind, so that the next lending has something to
        // reset.
        a->SetChanged(1);
        a->muiFirstChanged = a->muiLastChanged = 1;
        a->muiState |= ANAnimBuffer::kStateWritten;
        {
            ANAutoBuffer second;
            EXPECT_EQ(second.InitFromBlender(mHandler, info, child, nullptr), info.mapWorkBuffers[1]);
            EXPECT_EQ(info.muiInUse, 2u);
        }
        EXPECT_EQ(info.muiInUse, 1u);
        ANAutoBuffer own;
        child.mpBuffer = a;
        EXPECT_EQ(own.InitFromBlender(mHandler, info, child, nullptr), a) << "a node's own buffer lends nothing";
        EXPECT_EQ(info.muiInUse, 1u);
    }
    EXPECT_EQ(info.muiInUse, 0u);
    // Nothing is in use now, so this takes the first work buffer again, the one whose bone 1 was
    // marked above.
    ANAutoBuffer again;
    ANAnimBuffer* reused = again.InitFromBlender(mHandler, info, parent, nullptr);
    EXPECT_FALSE(reused->IsChanged(1)) << "a written work buffer is reset when lent again";
    // Given back by hand, because the auto buffer outlives the call below, which returns the work
    // buffers themselves.
    again.Terminate();
    info.Terminate(mHandler);
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
}

// With no room for any work buffer the walk still gets a usable buffer,
// from the heap, for as long as the node needs it.
TEST_F(ANBufferTest, WithoutWorkBuffersANodeTakesAHeapBuffer)
{
    ASSERT_NE(LoadSkeleton(30), nullptr);
    WorkBufferScope work(64);
    ANBuffersInfo info;
    info.Init(mHandler);
    EXPECT_EQ(info.muiAvailable, 0u);
    EXPECT_EQ(info.TakeWorkBuffer(), nullptr);
    ANUpdateNode node;
    ANAutoBuffer autoBuffer;
    ANAnimBuffer* buffer = autoBuffer.InitFromBlender(mHandler, info, node, nullptr);
    ASSERT_NE(buffer, nullptr);
    // Tests only the heap bit, so other memory bits may be set beside it.
    EXPECT_EQ(buffer->muiMemory & ANAnimBuffer::kMemoryHeap, ANAnimBuffer::kMemoryHeap);
    EXPECT_EQ(buffer->muiBoneCount, 30u);
    // Writing the last bone touches the far end of the transform array, which must belong to the
    // buffer.
    buffer->mpTransforms[29] = CMTransforms{};
    autoBuffer.Terminate();
    EXPECT_EQ(autoBuffer.GetBuffer(), nullptr);
    // A heap buffer is not counted as lent, so there is nothing to hand back in stack order.
    EXPECT_EQ(info.muiInUse, 0u);
    info.Terminate(mHandler);
}

TEST_F(ANBufferTest, ResetToModelPutsEveryBoneAtRest)
{
    ASSERT_NE(LoadSkeleton(3), nullptr);
    ANAnimBuffer* buffer = Buffer::GetBufferFromMemory(mHandler, false);
    ASSERT_NE(buffer, nullptr);
    // Marked additive beforehand, so the reset has to clear the flag: a rest pose is absolute.
    buffer->muiState = ANAnimBuffer::kStateAdditive;
    Buffer::ResetToModel(mHandler, buffer);
    EXPECT_EQ(buffer->muiFirstChanged, 0u);
    // The last changed bone is inclusive, so three bones end at 2.
    EXPECT_EQ(buffer->muiLastChanged, 2u);
    EXPECT_FALSE(buffer->IsAdditive());
    for (uint32_t bone = 0; bone < 3; ++bone) {
        EXPECT_TRUE(buffer->IsPresent(bone));
        // In the test skeleton, bone i rests at x = i.
        EXPECT_FLOAT_EQ(buffer->mpTransforms[bone].mafTranslation[0], static_cast<float>(bone));
    }
    Buffer::ReleaseBuffer(buffer);
}

TEST_F(ANBufferTest, ASubTreeKeepsAHeapBufferOfItsOwn)
{
    ASSERT_NE(LoadSkeleton(2), nullptr);
    ANTreeUtil::StaticInit();
    auto* tree = new ANTreeUtil;
    ASSERT_NE(tree, nullptr);
    ANAnimBuffer* buffer = tree->GetBuffer(mHandler);
    ASSERT_NE(buffer, nullptr);
    // The kept bit sets this buffer apart from the temporary heap buffer above, which carries the
    // heap bit alone.
    EXPECT_EQ(buffer->muiMemory, ANAnimBuffer::kMemoryHeap | ANAnimBuffer::kMemoryKept);
    EXPECT_EQ(tree->GetBuffer(mHandler), buffer);
    // The test does not release the buffer itself, because it belongs to the tree.
    delete tree;
}

} // namespace

} // namespace ANBufferTest_cpp
