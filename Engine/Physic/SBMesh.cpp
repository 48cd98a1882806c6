/*
 * Builds a soft body from a packed block of words and later moves its particles to follow the
 * owner. ReadBlock walks the whole block with a bounds-checked cursor before anything is built,
 * then ReadParticles and ReadLinks fill the body. The particle records are not copied:
 * SynchParticlePositionFromGO reads them again through mpMeshParticles, so the block must stay in
 * memory as long as that is called. The lowest and highest pinned indices limit how many records a
 * pinned-only update touches.
 */
#include "Engine/Physic/SBMesh.h"

#include <cstring>

#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/SBMeshDynamicParticle.h"
#include "Engine/Physic/SBMeshParams.h"

namespace {

// Where the four mesh words of a particle come from in its record.
constexpr unsigned kMeshWordSources[SBSpringParticle::kMeshWordCount] = {5, 6, 7, 4};
constexpr unsigned kMassWord = 3;

// Copies the bits, since reading the word through a float pointer would break the aliasing rules.
float FloatAt(const uint32_t* words, unsigned index)
{
    float value;
    std::memcpy(&value, &words[index], sizeof value);
    return value;
}

// Walks the block's words, refusing to pass its end.
class BlockCursor {
public:
    BlockCursor(const uint32_t* words, uint32_t size) : mpWords(words), muiSize(size) {}

    // The start of the next count words, or null when they run past the end.
    const uint32_t* Take(uint64_t count)
    {
        // muiAt never exceeds muiSize, so the subtraction cannot wrap. The count is 64 bits wide
        // so that a caller's product arrives whole and an oversized one is refused.
        if (mpWords == nullptr || count > muiSize - muiAt)
            return nullptr;
        const uint32_t* start = mpWords + muiAt;
        muiAt += static_cast<uint32_t>(count);
        return start;
    }
    // Leaves count untouched on failure, so callers start it at a known value.
    bool TakeCount(uint32_t& count)
    {
        const uint32_t* word = Take(1);
        if (word != nullptr)
            count = *word;
        return word != nullptr;
    }

private:
    const uint32_t* mpWords;
    uint32_t muiSize;
    uint32_t muiAt = 0;
};

} // namespace

SBMesh::SBMesh(uint32_t flags, const SBMeshParams& params) : PSSoftBody(flags, SB_SPRINGSYSTEM_MESH)
{
    if (!ReadBlock(params)) {
        // A rejected block leaves an empty body, with the record pointer cleared so that later
        // synchronising returns at once. FinalizeInit runs either way.
        AllocSpringParticles(0);
        mLinks.SetCount(0);
        mpMeshParticles = nullptr;
    }
    FinalizeInit();
}

bool SBMesh::ReadBlock(const SBMeshParams& params)
{
    BlockCursor cursor(params.mpBlock, params.muiBlockWords);
    const uint32_t s = params.muiHalve != 0 ? params.muiCount / 2 : params.muiCount;
    uint32_t k = 0;
    uint32_t v = 0;
    uint32_t n = 0;
    // The order of these calls is the block's layout, as each moves the cursor: 2 * s words, a
    // counted list of words, a counted list of vertex records, then the particle count. Only the
    // vertex count is kept, for translating the links.
    if (cursor.Take(uint64_t{2} * s) == nullptr || !cursor.TakeCount(k) || cursor.Take(k) == nullptr ||
        !cursor.TakeCount(v) || cursor.Take(uint64_t{v} * kVertexRecordWords) == nullptr || !cursor.TakeCount(n))
        return false;
    const uint32_t* records = cursor.Take(uint64_t{n} * kParticleRecordWords);
    uint32_t l1 = 0;
    if (records == nullptr || !cursor.TakeCount(l1))
        return false;
    const uint32_t* links1 = cursor.Take(l1);
    uint32_t l2 = 0;
    if (links1 == nullptr || !cursor.TakeCount(l2))
        return false;
    const uint32_t* links2 = cursor.Take(l2);
    // Allocation comes last, after the final word has been checked, so a truncated block never
    // leaves a half-built body.
    if (links2 == nullptr || cursor.Take(1) == nullptr || !AllocSpringParticles(n))
        return false;
    ReadParticles(records, n);
    ReadLinks(links1, l1, v);
    ReadLinks(links2, l2, v);
    return true;
}

void SBMesh::ReadParticles(const uint32_t* records, uint32_t count)
{
    mpMeshParticles = records;
    // Starting values for an empty range: with no pinned particle the lowest stays at count and
    // the highest at 0, which the synchronising range check rejects.
    muiLowestPinned = count;
    muiHighestPinned = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* record = records + i * kParticleRecordWords;
        SBSpringParticle& p = mParticles[i];
        p.position = BUVector3(FloatAt(record, 0), FloatAt(record, 1), FloatAt(record, 2));
        p.previous = p.position;
        p.normal = BUVector3(0.0f, 1.0f, 0.0f);
        p.mass = FloatAt(record, kMassWord);
        // Written as a negation so a NaN mass counts as pinned too and is never inverted.
        const bool pinned = !(p.mass > kPinnedMass);
        p.inverseMass = pinned ? 0.0f : 1.0f / p.mass;
        for (unsigned w = 0; w < SBSpringParticle::kMeshWordCount; ++w)
            p.meshWords[w] = FloatAt(record, kMeshWordSources[w]);
        if (!pinned)
            continue;
        muiLowestPinned = i < muiLowestPinned ? i : muiLowestPinned;
        muiHighestPinned = i > muiHighestPinned ? i : muiHighestPinned;
    }
}

// Entries name mesh vertices: the particle is the vertex minus the vertex
// count. An entry outside the particles is dropped.
void SBMesh::ReadLinks(const uint32_t* entries, uint32_t count, uint32_t vertexCount)
{
    // 64-bit bounds keep the sum from wrapping with a huge vertex count.
    const uint64_t first = vertexCount;
    const uint64_t end = first + mParticles.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        // Two 16-bit vertex numbers share a word, the first in the low half. With 100 vertices,
        // 0x00650064 holds 100 and 101 and links particles 0 and 1.
        const uint32_t a = entries[i] & 0xFFFFu;
        const uint32_t b = entries[i] >> 16;
        if (a < first || a >= end || b < first || b >= end)
            continue;
        CreateNewLink(a - vertexCount, b - vertexCount);
    }
}

// The owner's matrix, or that of its rigid body's object unless detached.
const BUMatrix& SBMesh::SkinningMatrix(const GOGameObj& owner) const
{
    const PSRigidBodyGO* body = owner.physicBody;
    if (IsDetached() || body == nullptr || body->GetOwner() == nullptr)
        return owner.worldMatrix;
    return body->GetOwner()->worldMatrix;
}

// Particles of the range take their records' positions: skinned by the
// owner's skeleton, or placed rigidly by the matrix when it has none.
void SBMesh::SynchParticlePositionFromGO(bool pinnedOnly)
{
    const GOGameObj* owner = GetOwner();
    if (owner == nullptr || mpMeshParticles == nullptr || mParticles.GetCount() == 0)
        return;
    // The pinned range runs from the first to the last pinned index and may have free particles in
    // between, which the loop below skips.
    const uint32_t first = pinnedOnly ? muiLowestPinned : 0;
    const uint32_t last = pinnedOnly ? muiHighestPinned + 1 : mParticles.GetCount();
    if (first >= last || last > mParticles.GetCount())
        return;
    const unsigned count = last - first;
    // Advanced by first, so records, skinned positions and the loop share the index i, while
    // particles need first + i.
    const auto* records = reinterpret_cast<const SBMeshDynamicParticle*>(mpMeshParticles) + first;
    const BUMatrix& matrix = SkinningMatrix(*owner);
    const GO3dObjBC* object = GO3dObjBC::Of(owner);
    MMWorkBuffer& work = MTThreadMgr::GetThreadData()->mWorkBuffer;
    const unsigned bytes = count * static_cast<unsigned>(sizeof(BUVector3));
    // Stays null when the object cannot skin or the work buffer has no room; the loop then places
    // each particle with the matrix alone.
    auto* skinned = object != nullptr && object->CanSkin() ? static_cast<BUVector3*>(work.Get(bytes)) : nullptr;
    if (skinned != nullptr)
        object->SkinDynamicParticles(skinned, count, records, matrix, false);
    for (unsigned i = 0; i < count; ++i) {
        SBSpringParticle& p = mParticles[first + i];
        if (pinnedOnly && p.inverseMass != 0.0f)
            continue;
        if (skinned != nullptr)
            p.position = skinned[i];
        else
            matrix.TransformPoint(p.position, records[i].Position());
        // Setting both positions leaves no displacement between them from the move.
        p.previous = p.position;
    }
    if (skinned != nullptr)
        work.Free(bytes, skinned);
}
