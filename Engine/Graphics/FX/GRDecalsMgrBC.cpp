/*
 * Keeps the decal groups in a linked list and fills their slots. A placement is projected onto the
 * environment first, and only a successful one takes a slot: an unused one while there are any,
 * then an emptied or invisible one, then the one GetBestSlotForDecal gives up. The slot takes over
 * the vertex array and moves to a new generation, which goes into the returned id. Later calls
 * look the group and slot up again by id, so an outdated id does nothing.
 */
#include "Engine/Graphics/FX/GRDecalsMgrBC.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUPlane.h"
#include "Engine/Graphics/Cameras/GRActiveCameras.h"
#include "Engine/Graphics/Cameras/GRCameraBC.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRVertex.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZTexture.h"

namespace {

// Placements closer than this on every axis have no direction.
constexpr float kMinProjection = 0.001f;
constexpr unsigned kTriangleVertices = 3;

// The plane normals point out of the frustum, so a centre farther out than the radius rules the
// sphere out. A sphere that touches a plane still counts as seen.
bool Sees(const GRCameraBC& camera, const BUSphere& sphere)
{
    for (unsigned i = 0; i < GRCameraBC::kFrustumPlanes; ++i) {
        const BUPlane& plane = camera.maPlanes[i];
        if (plane.mNormal.Dot(sphere.mCenter) + plane.mD > sphere.mRadius)
            return false;
    }
    return true;
}

} // namespace

GRDecalsMgrBC::~GRDecalsMgrBC()
{
    while (mpFirstGroup != nullptr) {
        // Read before FreeGroup deletes the node that holds it.
        Group* next = mpFirstGroup->mpNext;
        FreeGroup(mpFirstGroup);
        mpFirstGroup = next;
    }
    mpLastGroup = nullptr;
}

// Undoes CreateGroup's holds in reverse: the discardable data goes back while the group's
// reference still keeps the texture. The caller has to unlink the group or move the list head on.
void GRDecalsMgrBC::FreeGroup(Group* group)
{
    delete[] group->mpSlots;
    if (group->mpTexture != nullptr) {
        if (gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->ReleaseDiscardableData(group->mpTexture, false);
        group->mpTexture->Release();
    }
    delete group;
}

unsigned GRDecalsMgrBC::CreateGroup(RZTexture* texture, unsigned short capacity, float fadeStart, float fadeEnd,
                                    bool mode)
{
    Group* group = new (std::nothrow) Group;
    if (group == nullptr)
        return kNoId;
    // A capacity of zero is allowed and gets no array; such a group exists but takes no decals.
    group->mpSlots = capacity != 0 ? new (std::nothrow) GRDecal[capacity] : nullptr;
    if (capacity != 0 && group->mpSlots == nullptr) {
        delete group;
        return kNoId;
    }
    // The id is used up only once both allocations have succeeded.
    group->muiId = muiNextId++;
    group->musCapacity = capacity;
    group->mfFadeStart = fadeStart;
    group->mfFadeEnd = fadeEnd;
    group->mucMode = mode ? 1 : 0;
    group->mpTexture = texture;
    if (texture != nullptr) {
        texture->Get();
        if (gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->AcquireDiscardableData(texture, RZ_DISCARDABLE_PRIORITY_LOW, false);
    }
    (mpLastGroup != nullptr ? mpLastGroup->mpNext : mpFirstGroup) = group;
    mpLastGroup = group;
    return group->muiId;
}

void GRDecalsMgrBC::DestroyGroup(unsigned id)
{
    Group* previous = nullptr;
    for (Group* group = mpFirstGroup; group != nullptr; previous = group, group = group->mpNext) {
        if (group->muiId != id)
            continue;
        (previous != nullptr ? previous->mpNext : mpFirstGroup) = group->mpNext;
        if (mpLastGroup == group)
            mpLastGroup = previous;
        FreeGroup(group);
        // Leaves at once, because the loop's step would read the group just freed.
        return;
    }
}

GRDecalsMgrBC::Group* GRDecalsMgrBC::FindGroup(unsigned id) const
{
    for (Group* group = mpFirstGroup; group != nullptr; group = group->mpNext)
        if (group->muiId == id)
            return group;
    return nullptr;
}

GRDecal* GRDecalsMgrBC::FindInstance(unsigned group, unsigned instance) const
{
    const Group* g = FindGroup(group);
    const unsigned slot = instance & kSlotMask;
    if (g == nullptr || slot >= g->musCapacity)
        return nullptr;
    GRDecal& decal = g->mpSlots[slot];
    // Id 65539 is slot 3, generation 1; once the slot is used again its generation is 2 and the
    // lookup gives null.
    return decal.musGeneration == (instance >> kSlotBits) ? &decal : nullptr;
}

void GRDecalsMgrBC::DestroyInstance(unsigned group, unsigned instance)
{
    // Only the vertices go. The generation stays, so the id still finds the slot until it is
    // reused, and musUsed does not fall, so the slot is filled again only after the group has run
    // through all its slots.
    if (GRDecal* decal = FindInstance(group, instance))
        decal->FreeVertices();
}

void GRDecalsMgrBC::SetGroupOpacity(unsigned group, float opacity)
{
    if (Group* g = FindGroup(group))
        g->mfOpacity = opacity;
}

void GRDecalsMgrBC::SetInstanceOpacity(unsigned group, unsigned instance, float opacity)
{
    if (GRDecal* decal = FindInstance(group, instance))
        decal->mfOpacity = opacity;
}

int GRDecalsMgrBC::GetBestSlotForDecal(const Group& group) const
{
    if (group.musCapacity == 0)
        return -1;
    const GRActiveCameras cameras;
    int farthest = -1, oldest = 0;
    float farthestSq = -1.0f;
    for (unsigned slot = 0; slot < group.musCapacity; ++slot) {
        const GRDecal& decal = group.mpSlots[slot];
        if (decal.musGeneration < group.mpSlots[oldest].musGeneration)
            oldest = int(slot);
        // Without active cameras this stays at FLT_MAX for every slot and none is seen, so slot 0
        // is chosen.
        float nearestSq = FLT_MAX;
        bool seen = false;
        for (unsigned c = 0; c < cameras.GetCount(); ++c) {
            // The nearest camera counts, so a decal far from one camera but close to another is
            // not taken for a distant one.
            nearestSq = std::min(nearestSq, (decal.mSphere.mCenter - cameras.Get(c)->mPosition).LengthSq());
            seen = seen || Sees(*cameras.Get(c), decal.mSphere);
        }
        if (!seen && nearestSq > farthestSq) {
            farthestSq = nearestSq;
            farthest = int(slot);
        }
    }
    return farthest >= 0 ? farthest : oldest;
}

unsigned GRDecalsMgrBC::CreateInstanceInternal(unsigned group, const BUVector3& from, const BUVector3& to,
                                               const BUVector3& up, float size)
{
    const BUVector3 d = to - from;
    // Rejects only a move that is tiny on all three axes; 0.002 along one of them is enough to go
    // on.
    if (std::fabs(d.x) <= kMinProjection && std::fabs(d.y) <= kMinProjection && std::fabs(d.z) <= kMinProjection)
        return kNoId;
    Group* g = FindGroup(group);
    if (g == nullptr || g->musCapacity == 0 || gpGraphicsMgrPtr == nullptr)
        return kNoId;
    unsigned count = 0;
    GRVertex* vertices = nullptr;
    // Comes before the slot choice, so a projection that fails costs no existing decal its place.
    if (!gpGraphicsMgrPtr->ProjectInOctrees(from, to, up, size, count, vertices,
                                            kMaxProjectedVertices / kTriangleVertices, kAllMaterials, false))
        return kNoId;
    int slot = -1;
    if (g->musUsed < g->musCapacity) {
        // Slots are first handed out in order, without looking for emptied ones.
        slot = g->musUsed++;
    } else {
        // Prefers a slot whose loss nobody sees: one without vertices or with its own opacity at
        // exactly 0. The group's opacity is not considered.
        for (unsigned i = 0; i < g->musCapacity && slot < 0; ++i)
            if (g->mpSlots[i].mpVertices == nullptr || g->mpSlots[i].mfOpacity == 0.0f)
                slot = int(i);
        if (slot < 0)
            slot = GetBestSlotForDecal(*g);
    }
    BU_ASSERT(slot >= 0 && unsigned(slot) < g->musCapacity && g->musUsed <= g->musCapacity,
              "a decal takes one of its group's slots");
    BU_ASSERT(unsigned(slot) <= kSlotMask, "a slot fits the id's slot bits");
    GRDecal& decal = g->mpSlots[slot];
    // The slot owns the vertex array from here on. The count fits 16 bits because the projection
    // was limited to 682 triangles, 2046 vertices.
    decal.Use(BUSphere(to, size), vertices, uint16_t(count));
    // Read after Use has raised the generation, so a slot's first decal has generation 1: slot 3
    // gives 3 + 65536 = 65539.
    return unsigned(slot) | unsigned(decal.musGeneration) << kSlotBits;
}
