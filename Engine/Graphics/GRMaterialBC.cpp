/*
 * Keeps the parts of a material that do not depend on the platform: the shared table and its lock,
 * the name index with its animations, and the text style. The index has to be loaded before the
 * animations, because its entry count decides how many are made. Lookups by name then search the
 * index and return an animation number for GetAnimation.
 */
#include "Engine/Graphics/GRMaterialBC.h"

#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Graphics/GRMaterialAnimation.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgrBC.h"

GRMaterialBC::MaterialTable* GRMaterialBC::spMaterialList = nullptr;
BUCriticalSection GRMaterialBC::sMaterialListCritical;

namespace {

constexpr unsigned kIndexCountBytes = 4;
constexpr unsigned kIndexEntryBytes = 8;
constexpr int kNotFound = -1;

} // namespace

void GRMaterialBC::StaticInit()
{
    BUScopedLock lock(sMaterialListCritical);
    if (spMaterialList == nullptr)
        spMaterialList = new (std::nothrow) MaterialTable(kTableBuckets);
    MaterialTable::Entry::StaticInit();
}

void GRMaterialBC::StaticRelease()
{
    BUScopedLock lock(sMaterialListCritical);
    delete spMaterialList;
    spMaterialList = nullptr;
}

GRMaterialBC::~GRMaterialBC()
{
    // Releases the held style while its holder still exists; with no holder, the call returns
    // without making one.
    SetTextStyle(kNoResourceHandle);
    delete mpTextStyle;
    DeleteAnimations();
    if (muiIndexFlags & kIndexOwned)
        delete[] mpAnimIndex;
}

void GRMaterialBC::DeleteAnimations()
{
    for (uint32_t i = 0; i < muiAnimationCount; ++i)
        delete mapAnimations[i];
    delete[] mapAnimations;
    mapAnimations = nullptr;
    muiAnimationCount = 0;
}

bool GRMaterialBC::LoadAnimationIndex(LDChunk& chunk, BUStream& stream)
{
    LDChunk index;
    if (!chunk.ReadSub(index, stream) || index.GetSize() < kIndexCountBytes)
        return false;
    const uint32_t claimed = stream.ReadInt32();
    // No more entries than the sub-chunk holds.
    const uint32_t held = (index.GetSize() - kIndexCountBytes) / kIndexEntryBytes;
    // A 20-byte sub-chunk holds (20 - 4) / 8 = 2 entries, whatever count it claims.
    const uint32_t count = claimed < held ? claimed : held;
    // A material without a usable index is still valid, so this reports success and the rest of it
    // loads.
    if (count == 0 || count > UINT16_MAX)
        return true;
    auto* entries = new (std::nothrow) MatAnimIndexEntry[count];
    if (entries == nullptr)
        return true;
    for (uint32_t i = 0; i < count; ++i) {
        entries[i].muiNameId = stream.ReadInt32();
        entries[i].muiAnimIndex = stream.ReadInt32();
    }
    // Freed only once the new entries are complete, so a failed allocation keeps the earlier
    // index. The flag starts set with a null pointer, which delete[] accepts.
    if (muiIndexFlags & kIndexOwned)
        delete[] mpAnimIndex;
    mpAnimIndex = entries;
    musIndexEntries = musIndexEntries2 = uint16_t(count);
    muiIndexFlags |= kIndexOwned;
    return true;
}

// One animation per index entry, in index order; an entry without its
// sub-chunk gets an empty animation, so every index names one.
void GRMaterialBC::LoadAnimations(LDChunk& chunk, BUStream& stream)
{
    if (musIndexEntries == 0)
        return;
    mapAnimations = new (std::nothrow) GRMaterialAnimation*[musIndexEntries]();
    if (mapAnimations == nullptr)
        return;
    bool more = true;
    for (uint32_t i = 0; i < musIndexEntries; ++i) {
        GRMaterialAnimation* animation = new GRMaterialAnimation;
        if (animation == nullptr)
            break;
        // Counted one by one, so DeleteAnimations visits just the slots that were filled.
        mapAnimations[muiAnimationCount++] = animation;
        LDChunk sub;
        // Once a sub-chunk is missing, no more are tried: three entries with one sub-chunk give
        // one loaded animation and two empty ones.
        more = more && chunk.ReadSub(sub, stream);
        if (more)
            animation->Load(sub, stream);
    }
}

int GRMaterialBC::FindMatAnimIndexFromCRC(unsigned int nameId) const
{
    if (musIndexEntries == 0)
        return kNotFound;
    const MatAnimIndexEntry* e = mpAnimIndex;
    unsigned lo = 0, hi = musIndexEntries - 1u, mid = 0;
    // Needs entries in rising name id order, which loading does not check. The loop stops when lo
    // and hi are neighbours, so all three positions are tested afterwards. With ids 10, 20, 30, 40
    // and 50, a search for 50 ends at lo 3, hi 4 and matches at hi.
    while (lo + 1 < hi) {
        mid = (lo + hi) / 2;
        if (nameId < e[mid].muiNameId)
            hi = mid;
        if (e[mid].muiNameId < nameId)
            lo = mid;
        if (e[mid].muiNameId == nameId)
            break;
    }
    for (unsigned candidate : {mid, lo, hi})
        if (e[candidate].muiNameId == nameId)
            return int(e[candidate].muiAnimIndex);
    return kNotFound;
}

// The stored style holds the one reference taken when its handle was resolved.
void GRMaterialBC::SetTextStyle(ResourceHandle handle)
{
    // The new style is resolved before the old one is released, so setting the same style again
    // never drops its last reference in between.
    RZResource* style = handle != kNoResourceHandle ? RZResourceMgrBC::GetRes(handle, false) : nullptr;
    if (mpTextStyle == nullptr) {
        if (style == nullptr)
            return;
        mpTextStyle = new (std::nothrow) TextStyleHolder;
        if (mpTextStyle == nullptr) {
            style->Release();
            return;
        }
    }
    if (mpTextStyle->mpStyle != nullptr)
        mpTextStyle->mpStyle->Release();
    mpTextStyle->mpStyle = style;
}
