/*
 * Decodes a fixed-size particle record, resolves its texture and expands an optional table of
 * animation frames. Load replaces the old contents only after the record has been read, then
 * derives the axes and reads the frames. GetDesc and TakeDesc exchange the flags, bounds and
 * curves with a description, while texture, direction and frames stay outside it. A sample table
 * of size and opacity is built on first request and kept until TakeDesc or Unload drops it.
 */
#include "Engine/Resources/RZParticleTypeBC.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GameObj/GORecordFields.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResourceMgr.h"

namespace {

// Record offsets.
constexpr unsigned kOffFlags = 0, kOffTexture = 4, kOffLifeMax = 8, kOffLifeMin = 12, kOffKeyTimes = 16;
// Key data is grouped by kind, not by key: four scale pairs, then four colours of four floats. The
// second scale of key 2 lies at 36 + 16 + 4 = 56.
constexpr unsigned kOffSizeMax = 28, kOffSizeMin = 32, kOffKeyPairs = 36, kOffKeyColours = 68;
constexpr unsigned kOffDirection = 132, kOffFrameCount = 144, kOffValue146 = 146, kOffFrameRate = 148;
constexpr unsigned kOffLoopCount = 152, kOffKeyValues = 156, kOffValue216 = 216, kOffAngles = 220;

float Lerp(float a, float b, float share)
{
    return a + (b - a) * share;
}

} // namespace

// Pivot 0 is the top left corner, so its quad reaches 2 half sizes right and down; pivot 4 is the
// centre and reaches 1 each way.
const float RZParticleTypeBC::sfPivotOffset[kPivots][kCorners][2] = {
    {{0, 0}, {2, 0}, {2, -2}, {0, -2}}, {{-1, 0}, {1, 0}, {1, -2}, {-1, -2}}, {{-2, 0}, {0, 0}, {0, -2}, {-2, -2}},
    {{0, 1}, {2, 1}, {2, -1}, {0, -1}}, {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}, {{-2, 1}, {0, 1}, {0, -1}, {-2, -1}},
    {{0, 2}, {2, 2}, {2, 0}, {0, 0}},   {{-1, 2}, {1, 2}, {1, 0}, {-1, 0}},   {{-2, 2}, {0, 2}, {0, 0}, {-2, 0}},
};

RZParticleTypeBC::RZParticleTypeBC(unsigned int nameCRC) : RZResource(CM_RESOURCE_PARTICLE_TYPE, nameCRC, false) {}

RZParticleTypeBC::~RZParticleTypeBC()
{
    Unload();
}

void RZParticleTypeBC::Load(LDChunk& chunk, BUStream& stream)
{
    // A short chunk or a failed read returns before Unload, so the type keeps what it had.
    if (chunk.GetSize() < kRecordSize)
        return;
    uint8_t record[kRecordSize];
    if (stream.Read(record, kRecordSize) != kRecordSize || stream.Fail())
        return;
    Unload();
    ReadRecord(record);
    // The record announces the frame count before the table is read. If the table fails,
    // FreeFrames also sets the count back to 0, so the count never promises frames that are not
    // there.
    if (muiFrameCount > 0 && !LoadFrames(stream, chunk.GetSize() - kRecordSize))
        FreeFrames();
}

void RZParticleTypeBC::ReadRecord(const uint8_t* record)
{
    muiFlags = GORecordU32(record + kOffFlags);
    if ((muiFlags & kFlagKeepsOver) && (muiFlags & kFlagDropped))
        muiFlags &= ~kFlagDropped;
    const uint32_t texture = GORecordU32(record + kOffTexture);
    // Unload has already cleared mpTexture, so without a resource manager the type simply has no
    // texture. The texture is released in Unload.
    if (gpResourceMgrPtr != nullptr)
        mpTexture = gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_TEXTURE, texture, false);
    mfLifeMin = GORecordF32(record + kOffLifeMin);
    mfLifeMax = GORecordF32(record + kOffLifeMax);
    for (unsigned i = 0; i < ParticleTypeDesc::kKeyTimes; ++i)
        mafKeyTimes[i] = GORecordF32(record + kOffKeyTimes + 4 * i);
    mfSizeMin = GORecordF32(record + kOffSizeMin);
    mfSizeMax = GORecordF32(record + kOffSizeMax);
    for (unsigned k = 0; k < kKeys; ++k) {
        for (unsigned c = 0; c < 2; ++c)
            mafKeyPairs[k][c] = GORecordF32(record + kOffKeyPairs + 8 * k + 4 * c);
        for (unsigned c = 0; c < 4; ++c)
            mafKeyColours[k][c] = GORecordF32(record + kOffKeyColours + 16 * k + 4 * c);
        mafKeyValues[k] = GORecordF32(record + kOffKeyValues + 4 * k);
    }
    mEmissionDirection = GORecordVector3(record + kOffDirection);
    muiFrameCount = GORecordU16(record + kOffFrameCount);
    mucValue146 = record[kOffValue146];
    mfFrameRate = GORecordF32(record + kOffFrameRate);
    mfLoopCount = GORecordF32(record + kOffLoopCount);
    mfValue216 = GORecordF32(record + kOffValue216);
    // The record holds angles in radians; only their cosines are kept.
    for (unsigned i = 0; i < 2; ++i)
        mafCosAngles[i] = std::cos(GORecordF32(record + kOffAngles + 4 * i));
    DeriveAxes();
}

// Two vectors across the emission direction; straight up and down get
// fixed ones.
void RZParticleTypeBC::DeriveAxes()
{
    const BUVector3& d = mEmissionDirection;
    if (d.y == 1.0f) {
        mAxisA = BUVector3(1.0f, 0.0f, 0.0f);
        mAxisB = BUVector3(0.0f, 0.0f, 1.0f);
        return;
    }
    if (d.y == -1.0f) {
        mAxisA = BUVector3(1.0f, 0.0f, 0.0f);
        mAxisB = BUVector3(0.0f, 0.0f, -1.0f);
        return;
    }
    // Horizontal and at right angles to d, as the dot product -d.z * d.x + d.x * d.z is 0. For a
    // vertical d this would be the zero vector, hence the fixed axes above.
    mAxisA = BUVector3(-d.z, 0.0f, d.x);
    mAxisB = mAxisA ^ d;
}

// Stored frames may skip slots: each one is moved to its own index and
// holds until the next stored one.
bool RZParticleTypeBC::LoadFrames(BUStream& stream, uint32_t available)
{
    if (available < 4)
        return false;
    const uint32_t stored = stream.ReadInt32();
    // Dividing the space left, instead of multiplying the stored count, keeps a huge count from
    // overflowing. The first test keeps the reads below within the allocated slots.
    if (stream.Fail() || stored > muiFrameCount || stored > (available - 4) / CMParticleAnimFrame::kFileSize)
        return false;
    // The alignment here must match the one FreeFrames passes to operator delete[].
    mpFrames = new (std::align_val_t(kFrameAlign), std::nothrow) CMParticleAnimFrame[muiFrameCount];
    if (mpFrames == nullptr)
        return false;
    // Marks every slot as empty, so that the passes below can tell unfilled slots from stored
    // frames.
    for (unsigned i = 0; i < muiFrameCount; ++i)
        mpFrames[i].index = CMParticleAnimFrame::kEmpty;
    for (uint32_t i = 0; i < stored; ++i) {
        uint8_t bytes[CMParticleAnimFrame::kFileSize];
        if (stream.Read(bytes, sizeof bytes) != sizeof bytes || stream.Fail())
            return false;
        mpFrames[i].index = GORecordU32(bytes);
        for (unsigned c = 0; c < CMParticleAnimFrame::kUVCount; ++c)
            mpFrames[i].uv[c] = GORecordF32(bytes + 4 + 4 * c);
    }
    // Runs from the back so that, with rising indices, a frame moves into a slot already vacated.
    // With 6 slots and stored indices 0, 2, 5, slot 2 moves to 5 and then slot 1 to 2. Slot 0 is
    // not moved.
    for (uint32_t slot = stored; slot-- > 1;) {
        const uint32_t index = mpFrames[slot].index;
        if (index == slot || index == CMParticleAnimFrame::kEmpty)
            continue;
        // A frame whose index lies past the table is dropped; its slot becomes empty and is filled
        // below.
        if (index < muiFrameCount)
            mpFrames[index] = mpFrames[slot];
        mpFrames[slot].index = CMParticleAnimFrame::kEmpty;
    }
    // Going forwards lets a frame spread over a whole gap: the example above ends up showing
    // frames 0, 0, 2, 2, 2, 5.
    for (unsigned slot = 1; slot < muiFrameCount; ++slot) {
        if (mpFrames[slot].index != CMParticleAnimFrame::kEmpty)
            continue;
        mpFrames[slot] = mpFrames[slot - 1];
        mpFrames[slot].index = slot;
    }
    return true;
}

// Also clears the count, so ReadRecord must set muiFrameCount after Unload has run, as Load does.
void RZParticleTypeBC::FreeFrames()
{
    ::operator delete[](mpFrames, std::align_val_t(kFrameAlign));
    mpFrames = nullptr;
    muiFrameCount = 0;
}

void RZParticleTypeBC::Unload()
{
    if (mpTexture != nullptr)
        mpTexture->Release();
    mpTexture = nullptr;
    FreeFrames();
    delete[] mpCurveSample;
    mpCurveSample = nullptr;
}

void RZParticleTypeBC::GetDesc(ParticleTypeDesc* desc) const
{
    desc->flags = muiFlags;
    desc->lifeMin = mfLifeMin;
    desc->lifeMax = mfLifeMax;
    desc->sizeMin = mfSizeMin;
    desc->sizeMax = mfSizeMax;
    desc->frameRate = mfFrameRate;
    desc->loopCount = mfLoopCount;
    std::copy_n(mafKeyTimes, ParticleTypeDesc::kKeyTimes, desc->keyTimes);
    std::copy_n(&mafKeyPairs[0][0], kKeys * 2, &desc->keyPairs[0][0]);
    std::copy_n(&mafKeyColours[0][0], kKeys * 4, &desc->keyColours[0][0]);
    std::copy_n(mafKeyValues, kKeys, desc->keyValues);
}

// Does not touch the line segments of the derived class; SetDesc there rebuilds them afterwards.
void RZParticleTypeBC::TakeDesc(const ParticleTypeDesc& desc)
{
    muiFlags = desc.flags;
    mfLifeMin = desc.lifeMin;
    mfLifeMax = desc.lifeMax;
    mfSizeMin = desc.sizeMin;
    mfSizeMax = desc.sizeMax;
    mfFrameRate = desc.frameRate;
    mfLoopCount = desc.loopCount;
    std::copy_n(desc.keyTimes, ParticleTypeDesc::kKeyTimes, mafKeyTimes);
    std::copy_n(&desc.keyPairs[0][0], kKeys * 2, &mafKeyPairs[0][0]);
    std::copy_n(&desc.keyColours[0][0], kKeys * 4, &mafKeyColours[0][0]);
    std::copy_n(desc.keyValues, kKeys, mafKeyValues);
    // The samples were computed from the old keys. Pointers handed out by
    // ComputeParticleCurveSample are invalid from here on.
    delete[] mpCurveSample;
    mpCurveSample = nullptr;
}

unsigned RZParticleTypeBC::GetParticlePivot(unsigned int flags)
{
    constexpr unsigned kCentre = 0x8000, kTop = 0x40000, kBottom = 0x80000, kLeft = 0x10000, kRight = 0x20000;
    // With the centre bit, the first side found in the order top, bottom, left, right picks the
    // middle of that edge. Top and centre give 1, for example.
    if (flags & kCentre) {
        if (flags & kTop)
            return 1;
        if (flags & kBottom)
            return 7;
        if (flags & kLeft)
            return 3;
        if (flags & kRight)
            return 5;
        return 4;
    }
    // Without the centre bit only corners are chosen: a missing left bit means right, so top alone
    // gives 2. Left or right without top or bottom ends at the centre, 4.
    if (flags & kTop)
        return (flags & kLeft) ? 0 : 2;
    if (flags & kBottom)
        return (flags & kLeft) ? 6 : 8;
    return 4;
}

float RZParticleTypeBC::GetMaxKeyScale() const
{
    return *std::max_element(&mafKeyPairs[0][0], &mafKeyPairs[0][0] + kKeys * 2);
}

// Each sample stands for the middle of its share of the life; keys sit at
// 0 and at the three key times, as the renderer's curves place them.
const RZParticleTypeBC::CurveSample* RZParticleTypeBC::ComputeParticleCurveSample()
{
    // Built once and owned by this object; callers must not free it. After a failed allocation the
    // pointer is still null, so the next call tries again.
    if (mpCurveSample != nullptr)
        return mpCurveSample;
    mpCurveSample = new (std::nothrow) CurveSample[kCurveSamples];
    if (mpCurveSample == nullptr)
        return nullptr;
    float lengths[kKeys];
    // A sample has one size, so the two scales of a key are reduced to their length: 3 and 4 give
    // 5.
    for (unsigned k = 0; k < kKeys; ++k)
        lengths[k] = std::sqrt(mafKeyPairs[k][0] * mafKeyPairs[k][0] + mafKeyPairs[k][1] * mafKeyPairs[k][1]);
    for (unsigned i = 0; i < kCurveSamples; ++i) {
        // With 32 samples, t runs from 0.5 / 32 = 0.015625 to 31.5 / 32 = 0.984375.
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(kCurveSamples);
        unsigned key = 1;
        // Finds the first key at or after t. Key 0 sits at time 0 and t is above 0, so the search
        // can start at 1 and key - 1 is valid.
        while (key < kKeys && GetKeyTime(key) < t)
            ++key;
        CurveSample& sample = mpCurveSample[i];
        // Past the last key the curve stays flat, matching the last segment in UpdatePrecalc.
        if (key == kKeys) {
            sample = {lengths[kKeys - 1], GetKeyAlpha(kKeys - 1)};
            continue;
        }
        // For keys at 0.25 and 0.75, t = 0.390625 gives a share of 0.28125. An interval too small
        // to divide by takes the later key.
        const float from = GetKeyTime(key - 1), to = GetKeyTime(key);
        const float share =
            to - from > RZParticleTypeBC::kKeyIntervalMin ? std::clamp((t - from) / (to - from), 0.0f, 1.0f) : 1.0f;
        sample = {Lerp(lengths[key - 1], lengths[key], share), Lerp(GetKeyAlpha(key - 1), GetKeyAlpha(key), share)};
    }
    return mpCurveSample;
}
