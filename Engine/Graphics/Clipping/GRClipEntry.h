// Clip entries: the record of one visible thing in the clip tree. Every
// entry starts with the links of its node list (or of its array's free
// list), its kind, its flags, its render-camera mask, the clippable that
// owns it and the node that holds it. The payload depends on the list the
// entry lives in; each entry type knows its list index and the node flag
// that marks its kind as waiting out of its node.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Math/BUSphere.h"

class GRClippable;
class GRClipTreeNode;

// Kinds of visible things; also the index of a clip camera's result lists.
enum GRClipObjType_e : uint8_t {
    GRCLIPOBJ_3DOBJ = 0,
    GRCLIPOBJ_API_SPHERE = 6,
    GRCLIPOBJ_COUNT = 12,
    GRCLIPOBJ_NEW = 255, // an entry just taken from its array
};

// Environment entry kinds.
enum GRClipEnvKind_e : uint8_t { GRCLIPENV_MESH = 0, GRCLIPENV_INSTANCE = 1 };

// Node list indices, one per entry type.
enum GRClipListIndex_e : unsigned {
    GRCLIPLIST_SPHERE = 0,
    GRCLIPLIST_SPHERE_OBJ = 1,
    GRCLIPLIST_BOX = 2,
    GRCLIPLIST_BOX_OBJ = 3,
    GRCLIPLIST_SIMPLE_SPHERE = 4,
    GRCLIPLIST_ENV = 5,
    GRCLIPLIST_COUNT = 6,
};

// Distances of an object entry nobody measured this frame.
inline constexpr float kGRClipFarDistance = 3.4028235e38f;

// A pair of list links; a node's list and the free list are circular with
// one of these as sentinel.
struct GRClipEntryLink {
    GRClipEntryLink* mpNext;
    GRClipEntryLink* mpPrev;

    void InitSentinel() { mpNext = mpPrev = this; }
    bool IsEmpty() const { return mpNext == this; }
    void Unlink()
    {
        mpPrev->mpNext = mpNext;
        mpNext->mpPrev = mpPrev;
        mpNext = mpPrev = nullptr;
    }
    // Links this after the given link.
    void InsertAfter(GRClipEntryLink* at)
    {
        mpPrev = at;
        mpNext = at->mpNext;
        at->mpNext->mpPrev = this;
        at->mpNext = this;
    }
    void PushFront(GRClipEntryLink& sentinel) { InsertAfter(&sentinel); }
    void PushBack(GRClipEntryLink& sentinel) { InsertAfter(sentinel.mpPrev); }
};

// Moves every link of source to the end of target; source ends empty.
void GRClipAppendList(GRClipEntryLink& target, GRClipEntryLink& source);

struct GRClipEntry : GRClipEntryLink {
    enum Flags : uint8_t {
        kFlagNewlyAdded = 0x1, // environment entry waiting to go down the tree
        kFlagOutOfNode = 0x2,  // out of its node, waiting for the tree
    };

    uint8_t mucKind;
    uint8_t mucFlags;
    uint16_t muiRenderCamMask;
    GRClippable* mpOwner;
    GRClipTreeNode* mpNode;
};

// Per-frame camera fields of the object kinds, filled by the traversal.
struct GRClipEntryObjFields {
    uint16_t muiVisibleCamMask;
    uint16_t muiOccludedCamMask;
    float mfNearestVisibleDistance;
    float mfNearestDistance;

    void ResetFrame()
    {
        muiVisibleCamMask = 0;
        muiOccludedCamMask = 0;
        mfNearestVisibleDistance = kGRClipFarDistance;
        mfNearestDistance = kGRClipFarDistance;
    }
};

// Sphere payload: the radius is the half-extent on every axis.
struct GRClipSpherePayload {
    using Volume = BUSphere;
    BUSphere mSphere;

    const BUVector3& Center() const { return mSphere.mCenter; }
    BUVector3 Extents() const { return BUVector3(mSphere.mRadius, mSphere.mRadius, mSphere.mRadius); }
    const BUSphere& GetVolume() const { return mSphere; }
    void SetVolume(const BUSphere& sphere) { mSphere = sphere; }
};

struct GRClipBoxPayload {
    using Volume = BUBox;
    BUBox mBox;

    const BUVector3& Center() const { return mBox.mCenter; }
    const BUVector3& Extents() const { return mBox.mHalfExtents; }
    const BUBox& GetVolume() const { return mBox; }
    void SetVolume(const BUBox& box) { mBox = box; }
};

struct GRClipEntrySphere : GRClipEntry, GRClipSpherePayload {
    static constexpr unsigned kListIndex = GRCLIPLIST_SPHERE;
    static constexpr uint32_t kOutOfNodeBit = 0x10;
};

struct GRClipEntrySphereObj : GRClipEntry, GRClipEntryObjFields, GRClipSpherePayload {
    static constexpr unsigned kListIndex = GRCLIPLIST_SPHERE_OBJ;
    static constexpr uint32_t kOutOfNodeBit = 0x20;
};

struct GRClipEntryBox : GRClipEntry, GRClipBoxPayload {
    static constexpr unsigned kListIndex = GRCLIPLIST_BOX;
    static constexpr uint32_t kOutOfNodeBit = 0x80;
};

struct GRClipEntryBoxObj : GRClipEntry, GRClipEntryObjFields, GRClipBoxPayload {
    static constexpr unsigned kListIndex = GRCLIPLIST_BOX_OBJ;
    static constexpr uint32_t kOutOfNodeBit = 0x100;
};

// API sphere: keeps its render-camera mask after the sphere (the header's
// stays 0), the camera-mask bits of the cameras that saw it, and a flag
// that stays set until the first array management after registration.
struct GRClipEntrySimpleSphere : GRClipEntry, GRClipSpherePayload {
    static constexpr unsigned kListIndex = GRCLIPLIST_SIMPLE_SPHERE;
    static constexpr uint32_t kOutOfNodeBit = 0x40;

    uint16_t muiSphereRenderCamMask;
    uint8_t mucVisibleCamMask;
    uint8_t mucPending;
};

struct GRClipEntryBoxEnv : GRClipEntry, GRClipBoxPayload {
    static constexpr unsigned kListIndex = GRCLIPLIST_ENV;
    static constexpr uint32_t kOutOfNodeBit = 0;
};

// The render-camera mask the traversal reads for an entry.
template <class T>
inline uint32_t GRClipEntryCamMask(const T& entry)
{
    return entry.muiRenderCamMask;
}
template <>
inline uint32_t GRClipEntryCamMask(const GRClipEntrySimpleSphere& entry)
{
    return entry.muiSphereRenderCamMask;
}
