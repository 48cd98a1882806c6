/*
 * Fills an array of projected decals from a chunk and passes registration and camera mask calls on
 * to its elements. Load builds the array aside and publishes it together with its count, so the
 * other methods meet either a whole set or an empty one, over which their loops do nothing. The
 * object owns the array and frees it on destruction and at the start of each load.
 */
#include "Engine/Graphics/FX/GRProjectedDecalInfo.h"

#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Graphics/FX/GRProjectedDecal.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZChunkData.h"

namespace {

// The smallest decal sub-chunk: a header, a name hash and a frame.
constexpr unsigned long long kMinDecalChunkSize = LDChunk::kHeaderSize + sizeof(uint32_t) + 16 * sizeof(float);

} // namespace

GRProjectedDecalInfo::~GRProjectedDecalInfo()
{
    Clear();
}

void GRProjectedDecalInfo::Clear()
{
    delete[] mpDecals;
    mpDecals = nullptr;
    muiCount = 0;
}

bool GRProjectedDecalInfo::Load(LDChunk& chunk, BUStream& stream)
{
    Clear();
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || !RZFits(sub, stream, 1, sizeof(uint32_t)))
        return false;
    const uint32_t count = stream.ReadInt32();
    sub.Close(stream);
    // Dividing the bytes left, instead of multiplying the count, cannot overflow on a huge count.
    // A decal takes at least a header and 68 bytes, so a count that passes also bounds the
    // allocation below.
    if (stream.Fail() || count > RZBytesLeft(chunk, stream) / kMinDecalChunkSize)
        return false;
    if (count == 0)
        return true;
    auto* decals = new (std::nothrow) GRProjectedDecal[count];
    if (decals == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!chunk.ReadSub(sub, stream) || !decals[i].Load(sub, stream)) {
            delete[] decals;
            return false;
        }
        sub.Close(stream);
    }
    mpDecals = decals;
    muiCount = count;
    return true;
}

void GRProjectedDecalInfo::Register()
{
    for (unsigned int i = 0; i < muiCount; ++i)
        mpDecals[i].Register();
}

void GRProjectedDecalInfo::Unregister()
{
    for (unsigned int i = 0; i < muiCount; ++i)
        mpDecals[i].Unregister();
}

void GRProjectedDecalInfo::SetRenderCamMask(unsigned int mask)
{
    for (unsigned int i = 0; i < muiCount; ++i)
        mpDecals[i].SetRenderCamMask(mask);
}

GRProjectedDecal* GRProjectedDecalInfo::GetDecal(unsigned int index) const
{
    return index < muiCount ? &mpDecals[index] : nullptr;
}

bool GRProjectedDecalInfo::IsRegistered() const
{
    for (unsigned int i = 0; i < muiCount; ++i) {
        if (mpDecals[i].IsRegistered())
            return true;
    }
    return false;
}

unsigned int GRProjectedDecalInfo::GetRenderCamMask() const
{
    // The first decal answers for the set, since SetRenderCamMask gives them all the same mask.
    return muiCount != 0 ? mpDecals[0].GetRenderCamMask() : GRClippable::kDefaultRenderCamMask;
}
