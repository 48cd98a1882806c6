/*
 * Lays out one camera's work arrays in a caller's buffer and turns the collected results into the
 * lists of a GRClipCamResult. GetNeededWorkSize and Init must agree on the layout, as must
 * GetNeededResultSize and WriteResults, since the caller sizes each buffer from the first of the
 * pair. Init comes before any append, and the result size is known only once all results are in.
 * Object results are written straight out when they share one kind; otherwise they are counted,
 * given one range per kind and written in a second pass.
 */
#include "Engine/Graphics/Clipping/GRClipCamWorkData.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "Engine/Graphics/Clipping/GRClipEntry.h"

namespace {

// Results whose kinds WriteIfOneKind tests together.
constexpr ptrdiff_t kWriteGroup = 4;

// Places an empty array at the given address and returns its padded size, so the next array starts
// on a multiple of 16 from the buffer's start. Five 8-byte pointers take 40 bytes and return 48.
template <class T>
uint32_t Take(GRClipCamWorkData::Array<T>& array, unsigned char* at, uint32_t capacity)
{
    array.mpData = reinterpret_cast<T*>(at);
    array.muiCount = 0;
    array.muiCapacity = capacity;
    return GRClipAlign16(capacity * sizeof(T));
}

} // namespace

GRClipCamWorkData::GRClipCamWorkData()
{
    // An environment-only Init leaves the two result arrays alone; the zero counts set here are
    // what make them read as empty.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

uint32_t GRClipCamWorkData::GetNeededWorkSize(const Capacities& capacities, bool envOnly)
{
    // With 8-byte pointers, 10 nodes take 3 * 80 + 160 = 400 bytes, and 100 entries add 1600 +
    // 800. An array added to Init must be added here too.
    uint32_t size = 3 * GRClipAlign16(capacities.muiNodes * sizeof(GRClipTreeNode*)) +
                    GRClipAlign16(capacities.muiNodes * sizeof(PartialItem));
    if (!envOnly) {
        size += GRClipAlign16(capacities.muiEntries * sizeof(ObjWorkResult)) +
                GRClipAlign16(capacities.muiEntries * sizeof(GRClipEntry*));
    }
    return size;
}

uint32_t GRClipCamWorkData::Init(unsigned char* buffer, const Capacities& capacities, bool small, bool envOnly)
{
    uint32_t used = 0;
    used += Take(mFullyVisible, buffer + used, capacities.muiNodes);
    used += Take(mFrustumCulled, buffer + used, capacities.muiNodes);
    used += Take(mOccluded, buffer + used, capacities.muiNodes);
    used += Take(mPartial, buffer + used, capacities.muiNodes);
    if (!envOnly) {
        used += Take(mObjResults, buffer + used, capacities.muiEntries);
        used += Take(mEnvResults, buffer + used, capacities.muiEntries);
    }
    mucFlags = small ? kFlagSmall : 0;
    return used;
}

uint32_t GRClipCamWorkData::GetNeededResultSize() const
{
    return GRClipAlign16(mObjResults.muiCount * sizeof(GRObjClipResult)) +
           GRClipAlign16(mEnvResults.muiCount * sizeof(GRClippable*));
}

// A camera often sees objects of one kind only: their list is the results
// in order, written in the pass that checks their kinds.
bool GRClipCamWorkData::WriteIfOneKind(GRObjClipResult* out, uint32_t* counts) const
{
    // No results count as one kind: counts stays as it was, and WriteResults then gives every kind
    // a null list.
    if (mObjResults.muiCount == 0)
        return true;
    const ObjWorkResult* in = mObjResults.mpData;
    const ObjWorkResult* const end = in + mObjResults.muiCount;
    const unsigned kind = in->mpEntry->mucKind;
    // Four at a time with one test of their kinds; a list given up on
    // half-way is written again by the caller.
    for (; end - in >= kWriteGroup; in += kWriteGroup, out += kWriteGroup) {
        const GRClipEntry* e0 = in[0].mpEntry;
        const GRClipEntry* e1 = in[1].mpEntry;
        const GRClipEntry* e2 = in[2].mpEntry;
        const GRClipEntry* e3 = in[3].mpEntry;
        // Each XOR is 0 only for a matching kind, and the OR keeps any difference: kinds 2, 2, 3,
        // 2 against 2 give 1, so the group fails.
        if (((e0->mucKind ^ kind) | (e1->mucKind ^ kind) | (e2->mucKind ^ kind) | (e3->mucKind ^ kind)) != 0)
            return false;
        out[0] = {e0->mpOwner, in[0].mfDistance};
        out[1] = {e1->mpOwner, in[1].mfDistance};
        out[2] = {e2->mpOwner, in[2].mfDistance};
        out[3] = {e3->mpOwner, in[3].mfDistance};
    }
    // Handles the up to three results left after the groups; of 10 results, two groups take 8 and
    // this loop 2.
    for (; in != end; ++in, ++out) {
        if (in->mpEntry->mucKind != kind)
            return false;
        *out = {in->mpEntry->mpOwner, in->mfDistance};
    }
    // Set only after the last result has matched, so a failed attempt leaves the counts at zero
    // for CountObjKinds to add to.
    counts[kind] = mObjResults.muiCount;
    return true;
}

// Results mostly come in long runs of one kind: a run's count and write
// position stay in registers and go back to the tables when the kind changes.
void GRClipCamWorkData::CountObjKinds(uint32_t* counts) const
{
    if (mObjResults.muiCount == 0)
        return;
    unsigned kind = mObjResults.mpData[0].mpEntry->mucKind;
    uint32_t run = 0;
    for (uint32_t i = 0; i < mObjResults.muiCount; ++i) {
        const unsigned next = mObjResults.mpData[i].mpEntry->mucKind;
        if (next != kind) {
            counts[kind] += run;
            kind = next;
            run = 0;
        }
        ++run;
    }
    // The loop stores a run only when the kind changes, so the last one is added here. Kinds 1, 1,
    // 3 add 2 to kind 1 in the loop and 1 to kind 3 here.
    counts[kind] += run;
}

void GRClipCamWorkData::WriteObjLists(const GRClipCamResult& result) const
{
    if (mObjResults.muiCount == 0)
        return;
    GRObjClipResult* out[GRCLIPOBJ_COUNT];
    // Works on a copy of the list starts, so the cursors can advance while result keeps pointing
    // at the beginnings.
    std::copy(std::begin(result.mapObjLists), std::end(result.mapObjLists), out);
    unsigned kind = mObjResults.mpData[0].mpEntry->mucKind;
    GRObjClipResult* at = out[kind];
    for (uint32_t i = 0; i < mObjResults.muiCount; ++i) {
        const ObjWorkResult& work = mObjResults.mpData[i];
        const unsigned next = work.mpEntry->mucKind;
        if (next != kind) {
            // Saving the cursor lets a later run of the same kind carry on: for kinds 1, 3, 1 the
            // last result lands in the second slot of list 1.
            out[kind] = at;
            kind = next;
            at = out[kind];
        }
        *at++ = {work.mpEntry->mpOwner, work.mfDistance};
    }
}

uint32_t GRClipCamWorkData::WriteResults(GRClipCamResult& result, unsigned char* buffer, [[maybe_unused]] uint32_t size,
                                         bool) const
{
    uint32_t counts[GRCLIPOBJ_COUNT] = {};
    GRObjClipResult* next = reinterpret_cast<GRObjClipResult*>(buffer);
    const bool oneKind = WriteIfOneKind(next, counts);
    if (!oneKind)
        CountObjKinds(counts);
    // The lists lie end to end in kind order. With a single kind its list starts at the buffer,
    // exactly where WriteIfOneKind has already put it.
    for (unsigned kind = 0; kind < GRCLIPOBJ_COUNT; ++kind) {
        result.mapObjLists[kind] = counts[kind] ? next : nullptr;
        result.maObjCounts[kind] = counts[kind];
        next += counts[kind];
    }
    if (!oneKind)
        WriteObjLists(result);
    uint32_t used = GRClipAlign16(mObjResults.muiCount * sizeof(GRObjClipResult));
    uint32_t envCounts[2] = {};
    // The comparison is the index: instances are counted in slot 1 and every other kind in slot 0.
    for (uint32_t i = 0; i < mEnvResults.muiCount; ++i)
        ++envCounts[mEnvResults.mpData[i]->mucKind == GRCLIPENV_INSTANCE];
    GRClippable** meshes = reinterpret_cast<GRClippable**>(buffer + used);
    // Meshes and instances share one block: with 5 meshes, the instances begin at slot 5.
    GRClippable** instances = meshes + envCounts[0];
    result.mppMeshes = envCounts[0] ? meshes : nullptr;
    result.mppInstances = envCounts[1] ? instances : nullptr;
    // The counts double as write positions in the loop below, so they must start at 0.
    result.muiMeshCount = result.muiInstanceCount = 0;
    for (uint32_t i = 0; i < mEnvResults.muiCount; ++i) {
        const GRClipEntry* entry = mEnvResults.mpData[i];
        if (entry->mucKind == GRCLIPENV_INSTANCE)
            instances[result.muiInstanceCount++] = entry->mpOwner;
        else
            meshes[result.muiMeshCount++] = entry->mpOwner;
    }
    // Padded once for both lists together, as in GetNeededResultSize.
    used += GRClipAlign16(mEnvResults.muiCount * sizeof(GRClippable*));
    BU_ASSERT(used <= size, "clip results written past the result buffer");
    return used;
}
