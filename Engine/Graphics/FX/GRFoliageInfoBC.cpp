/*
 * Loads a foliage set from its chunk into one aligned block of equal-sized records and manages the
 * clip entries of what it holds. Load reads three counts, checks them against the bytes left, has
 * Allocate build the records and lets LoadGroup hand each object its sub-chunk. Register and
 * Unregister reach the first group and the instances through ForEachClip, and mbEntries remembers
 * whether entries were taken. The block must not be freed while they are out.
 */
#include "Engine/Graphics/FX/GRFoliageInfoBC.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZChunkData.h"

namespace {

constexpr unsigned kCountsSize = 3 * sizeof(uint32_t);

} // namespace

GRFoliageInfoBC::~GRFoliageInfoBC()
{
    // Entries go back first: Clear destroys the clip spheres and asserts that no entries are out.
    Unregister();
    Clear();
}

void GRFoliageInfoBC::Clear()
{
    BU_ASSERT(!mbEntries, "a foliage set freed while its entries are in the clip tree");
    // In an empty set the counts are zero and the block is null, so the loops and the delete do
    // nothing.
    for (unsigned group = kFirstGroup; group <= kSecondGroup; ++group) {
        for (unsigned i = 0; i < mauiCounts[group]; ++i)
            GetObject(Group_e(group), i)->~GRFoliage();
    }
    for (unsigned i = 0; i < mauiCounts[kInstances]; ++i)
        GetInstance(i)->~GRFoliageInstance();
    ::operator delete(mpBlock, std::align_val_t(kRecordAlign), std::nothrow);
    mpBlock = nullptr;
    for (unsigned group = 0; group < kGroupCount; ++group) {
        mapGroups[group] = nullptr;
        mauiCounts[group] = 0;
    }
}

bool GRFoliageInfoBC::Allocate(uint32_t firstCount, uint32_t secondCount, uint32_t instanceCount)
{
    const size_t records = size_t{firstCount} + secondCount + instanceCount;
    if (records == 0)
        return true;
    const size_t bytes = records * kRecordSize;
    // With nothrow a failed allocation gives null; the counts are still zero then, so the set
    // stays empty.
    mpBlock = static_cast<uint8_t*>(::operator new(bytes, std::align_val_t(kRecordAlign), std::nothrow));
    if (mpBlock == nullptr)
        return false;
    // The groups lie back to back: with counts 3, 2 and 4 the second group starts at record 3 and
    // the instances at record 5.
    mapGroups[kFirstGroup] = mpBlock;
    mapGroups[kSecondGroup] = mpBlock + firstCount * kRecordSize;
    mapGroups[kInstances] = mapGroups[kSecondGroup] + secondCount * kRecordSize;
    for (unsigned i = 0; i < firstCount + secondCount; ++i)
        new (mpBlock + i * kRecordSize) GRFoliage;
    for (unsigned i = 0; i < instanceCount; ++i)
        new (mapGroups[kInstances] + i * kRecordSize) GRFoliageInstance;
    // Set only after the records are built, because Clear destroys as many as the counts state.
    mauiCounts[kFirstGroup] = firstCount;
    mauiCounts[kSecondGroup] = secondCount;
    mauiCounts[kInstances] = instanceCount;
    return true;
}

bool GRFoliageInfoBC::Load(LDChunk& chunk, BUStream& stream, unsigned int packageIndex)
{
    // Drops an earlier load; the set must be unregistered by now, as Clear asserts.
    Clear();
    miSlot = kNoSlot;
    muiRenderCamMask = 0;
    LDChunk header;
    if (!chunk.ReadSub(header, stream) || !RZFits(header, stream, 1, kCountsSize))
        return false;
    const uint32_t firstCount = stream.ReadInt32();
    const uint32_t secondCount = stream.ReadInt32();
    const uint32_t instanceCount = stream.ReadInt32();
    if (stream.Fail())
        return false;
    // Every object has a sub-chunk of its own and every instance at least a
    // byte of the instance sub-chunk.
    const unsigned long long left = RZBytesLeft(chunk, stream);
    // The sum is taken in a wider type so that two huge counts cannot wrap round to a small one
    // and pass.
    if (firstCount + static_cast<unsigned long long>(secondCount) > left / LDChunk::kHeaderSize || instanceCount > left)
        return false;
    if (!Allocate(firstCount, secondCount, instanceCount))
        return false;
    if (!LoadGroup(chunk, stream, kFirstGroup, packageIndex) || !LoadGroup(chunk, stream, kSecondGroup, packageIndex)) {
        Clear();
        return false;
    }
    LDChunk instances;
    // Nothing is read from this sub-chunk's payload here, so the instances keep the values they
    // are built with.
    if (instanceCount != 0 && !chunk.ReadSub(instances, stream)) {
        Clear();
        return false;
    }
    chunk.Close(stream);
    return !stream.Fail();
}

bool GRFoliageInfoBC::LoadGroup(LDChunk& chunk, BUStream& stream, Group_e group, unsigned int packageIndex)
{
    // An empty group has no sub-chunk of its own; reading one here would take the sub-chunk that
    // follows.
    if (mauiCounts[group] == 0)
        return true;
    LDChunk list;
    if (!chunk.ReadSub(list, stream))
        return false;
    for (unsigned i = 0; i < mauiCounts[group]; ++i) {
        LDChunk object;
        if (!list.ReadSub(object, stream) ||
            !GetObject(group, i)->Load(object, stream, group == kFirstGroup, packageIndex))
            return false;
    }
    return true;
}

GRFoliage* GRFoliageInfoBC::GetObject(Group_e group, unsigned int index) const
{
    // kInstances is refused because those records hold another type; GetInstance serves them.
    if (group > kSecondGroup || index >= mauiCounts[group])
        return nullptr;
    return std::launder(reinterpret_cast<GRFoliage*>(mapGroups[group] + index * kRecordSize));
}

GRFoliageInstance* GRFoliageInfoBC::GetInstance(unsigned int index) const
{
    if (index >= mauiCounts[kInstances])
        return nullptr;
    return std::launder(reinterpret_cast<GRFoliageInstance*>(mapGroups[kInstances] + index * kRecordSize));
}

template <class F>
void GRFoliageInfoBC::ForEachClip(F&& f)
{
    for (unsigned i = 0; i < mauiCounts[kFirstGroup]; ++i) {
        GRFoliage* object = GetObject(kFirstGroup, i);
        f(object->GetClip(), object->GetSphere(), kObjectClipKind);
    }
    for (unsigned i = 0; i < mauiCounts[kInstances]; ++i) {
        GRFoliageInstance* instance = GetInstance(i);
        f(instance->mClip, instance->mSphere, kInstanceClipKind);
    }
}

void GRFoliageInfoBC::Register()
{
    // Without a clipping manager mbEntries stays false, so a later call can still take the
    // entries.
    if (mbEntries || gpClippingMgrPtr == nullptr)
        return;
    ForEachClip([this](GRClippableSphere& clip, const BUSphere& sphere, GRClipObjType_e kind) {
        gpClippingMgrPtr->RegisterClippable(&clip, kind);
        clip.SetBoundingVolume(sphere);
        // Brings in a mask that was set before the set was registered.
        ApplyMask(clip);
    });
    mbEntries = true;
}

void GRFoliageInfoBC::Unregister()
{
    if (!mbEntries)
        return;
    // When the clipping manager is already gone, only the flag is dropped.
    if (gpClippingMgrPtr != nullptr) {
        ForEachClip([](GRClippableSphere& clip, const BUSphere&, GRClipObjType_e) {
            gpClippingMgrPtr->UnregisterClippable(&clip);
        });
    }
    mbEntries = false;
}

void GRFoliageInfoBC::ApplyMask(GRClippableSphere& clip)
{
    gpClippingMgrPtr->SetRenderCamMask(&clip, muiRenderCamMask);
}

void GRFoliageInfoBC::SetRenderCamMask(unsigned int mask)
{
    muiRenderCamMask = mask;
    if (!mbEntries || gpClippingMgrPtr == nullptr)
        return;
    ForEachClip([this](GRClippableSphere& clip, const BUSphere&, GRClipObjType_e) { ApplyMask(clip); });
}
