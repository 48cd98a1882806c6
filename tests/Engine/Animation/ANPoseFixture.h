// Bone buffers for tests: a pose of a few bones and morphs in its own
// block, with helpers that set a bone the way a job would.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/Buffer.h"

// The three translation components differ so that swapped axes show up: t = 5 gives 5, 6, 7. The
// default rotation is the identity quaternion with w last.
inline CMTransforms Transform(float t, const std::array<float, 4>& rotation = {0.0f, 0.0f, 0.0f, 1.0f}, float s = 1.0f)
{
    CMTransforms transform;
    for (int i = 0; i < 3; ++i) {
        transform.mafTranslation[i] = t + static_cast<float>(i);
        transform.mafScale[i] = s;
    }
    for (int i = 0; i < 4; ++i)
        transform.mafRotation[i] = rotation[i];
    return transform;
}

// mpBuffer points into mStorage, which is sized once in the constructor and must not be resized
// afterwards. The setters return the pose so that calls can be chained.
class TestPose {
public:
    explicit TestPose(uint32_t bones = 8, uint32_t morphs = 2)
    {
        ANBufferSizes sizes;
        Buffer::ComputeSizes(bones, morphs, sizes);
        // 64-bit elements keep the block aligned to 8 bytes. The division rounds down, so one more
        // element covers the rest: 100 bytes give 12 + 1 elements, 104 bytes.
        mStorage.resize(sizes.muiTotalBytes / sizeof(uint64_t) + 1);
        ANAnimationHandler handler;
        mpBuffer = Buffer::InitFromData(handler, sizes, reinterpret_cast<unsigned char*>(mStorage.data()));
    }

    // The bone becomes part of the pose, which counts as written.
    TestPose& Set(uint32_t bone, const CMTransforms& transform)
    {
        ANAnimBuffer& b = *mpBuffer;
        b.mpTransforms[bone] = transform;
        b.SetChanged(bone);
        // Must be read before the range and the written bit change below. Morph sets that bit
        // without touching the range, so the range is tested too. On a fresh pose, Set(5) then
        // Set(2) gives 5..5, then 2..5.
        const bool empty = b.muiFirstChanged > b.muiLastChanged || !b.IsWritten();
        b.muiFirstChanged = empty || bone < b.muiFirstChanged ? bone : b.muiFirstChanged;
        b.muiLastChanged = empty || bone > b.muiLastChanged ? bone : b.muiLastChanged;
        b.muiState |= ANAnimBuffer::kStateWritten;
        return *this;
    }

    TestPose& Additive(float factor)
    {
        mpBuffer->muiState |= ANAnimBuffer::kStateAdditive;
        mpBuffer->mfWeight = factor;
        return *this;
    }

    TestPose& Morph(uint32_t i, float weight)
    {
        mpBuffer->mpMorphs[i] = weight;
        mpBuffer->muiState |= ANAnimBuffer::kStateWritten;
        return *this;
    }

    ANAnimBuffer& operator*() { return *mpBuffer; }
    ANAnimBuffer* operator->() { return mpBuffer; }
    ANAnimBuffer* Get() { return mpBuffer; }

private:
    std::vector<uint64_t> mStorage;
    ANAnimBuffer* mpBuffer = nullptr;
};
