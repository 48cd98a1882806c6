/*
 * Builds, copies, places and queries the collision primitives of one object. Loading goes over the
 * packed records twice: Measure checks and sums their sizes, then Build creates the primitives and
 * shapes. Two or more primitives share one block with their shapes behind them, while a single one
 * is allocated on its own; a null storage tells the two cases apart. Hull shapes point into
 * hullDefs, which the model owns. PreCalcData places the active primitives and refreshes the
 * merged masks and the bounding sphere, so it has to run after a move and before those are read.
 */
#include "Engine/Physic/PSColModelBC.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUFrame.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Memory/MMAutoPushHeap.h"
#include "Engine/Physic/CMConvexHullDef.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColPlane.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/TestArcCircleCollisionIn.h"

namespace {

// Primitives and shapes share one block; shapes hold vectors.
constexpr size_t kStorageAlign = 16;
// The two tables below are indexed by kind and sized from this, so a kind added after
// COLPRIM_PLANE needs an entry in both.
constexpr uint32_t kShapeKindCount = COLPRIM_PLANE + 1;

// Rounds up to a multiple of kStorageAlign, so that slots laid end to end stay aligned: 20 bytes
// give 35 / 16 * 16 = 32, and 32 stays 32.
constexpr size_t RoundUp(size_t bytes)
{
    return (bytes + kStorageAlign - 1) / kStorageAlign * kStorageAlign;
}

// Bytes of a shape of each kind in the block; 0: no shape object.
constexpr size_t kShapeSlot[kShapeKindCount] = {
    RoundUp(sizeof(PSColSphere)),
    RoundUp(sizeof(PSColSweptSphere)),
    RoundUp(sizeof(PSColBox)),
    RoundUp(sizeof(PSColConvexHull)),
    0,
    RoundUp(sizeof(PSColPlane)),
};
// Payload bytes of the fixed-size kinds.
constexpr size_t kPayloadBytes[kShapeKindCount] = {4, 8, 12, 0, 0, 0};

static_assert(alignof(PSObjColPrim) <= kStorageAlign && alignof(PSColConvexHull) <= kStorageAlign &&
                  alignof(PSColBox) <= kStorageAlign && alignof(PSColSweptSphere) <= kStorageAlign,
              "primitives and shapes fit the block alignment");

// One constant frame shared by all models, built on the first call. Primitives without a usable
// frame get its address, so it must never be a temporary.
const BUFrame& IdentityFrame()
{
    static const BUFrame frame = [] {
        BUFrame f;
        f.mWorld.SetIdentity();
        f.mLocal.SetIdentity();
        return f;
    }();
    return frame;
}

// Copies the bytes instead of casting the pointer, so p needs no alignment. The value is taken in
// the machine's own byte order.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

float ReadF32(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// NaN is caught first because std::clamp would hand it back unchanged. A negative extent becomes
// kMinHalfExtent and infinity becomes FLT_MAX.
float ClampedHalfExtent(float value)
{
    if (std::isnan(value))
        return PSColBox::kMinHalfExtent;
    return std::clamp(value, PSColBox::kMinHalfExtent, FLT_MAX);
}

// The range check comes first, since kind is read from the data and may lie beyond the table.
bool ShapeHasKind(uint32_t kind)
{
    return kind < kShapeKindCount && kShapeSlot[kind] != 0;
}

// Gives null on failure instead of throwing. The block has to go back through FreeStorage, which
// passes the same alignment.
uint8_t* NewStorage(size_t bytes)
{
    return static_cast<uint8_t*>(::operator new(bytes, std::align_val_t{kStorageAlign}, std::nothrow));
}

void FreeStorage(uint8_t* block)
{
    ::operator delete(block, std::align_val_t{kStorageAlign});
}

// The primitive takes part in a filtered test against these masks.
bool PassesObjectFilter(const PSObjColPrim& prim, uint32_t mask, uint32_t exclusion, uint32_t disable)
{
    // One shared bit with exclusion is enough to reject: collisionMask 6 passes mask 2, but with
    // exclusion 4 the primitive is skipped. The disable bits are held against groupMask, not
    // collisionMask.
    return (prim.collisionMask & mask) != 0 && (prim.collisionMask & exclusion) == 0 && (prim.groupMask & disable) == 0;
}

// The box min..max grown by lo..hi; the first box is taken as it is.
void Grow(BUVector3& min, BUVector3& max, const BUVector3& lo, const BUVector3& hi, bool& any)
{
    // Until the first box arrives min and max may be uninitialised, so they are not read here.
    if (!any) {
        min = lo;
        max = hi;
    } else {
        min.Min(lo);
        max.Max(hi);
    }
    any = true;
}

} // namespace

// One parsed collision-volume record.
struct PSColModelBC::Record {
    uint32_t kind;
    int32_t frameIndex;
    // Points into the caller's bytes, as do mass, link and payload, so a record is usable only
    // while that data lives.
    const uint8_t* transform;
    uint32_t primFlags;
    uint32_t collisionMask;
    uint32_t typeMask;
    uint32_t noResponseMask;
    uint32_t envNoResponseMask;
    uint32_t groupMask;
    // Tells which optional blocks follow the fixed part; the pointer of an absent block is null.
    uint32_t recordFlags;
    uint32_t tag;
    const uint8_t* mass;
    const uint8_t* link;
    const uint8_t* payload;
    size_t payloadSize;
    size_t size;

    // False when the record (with its blocks and payload) overruns the bytes left.
    bool Parse(const uint8_t* p, size_t left)
    {
        if (left < kRecordFixedSize)
            return false;
        kind = ReadU32(p);
        frameIndex = static_cast<int32_t>(ReadU32(p + 4));
        transform = p + 8;
        primFlags = ReadU32(p + 72);
        collisionMask = ReadU32(p + 76);
        typeMask = ReadU32(p + 80);
        noResponseMask = ReadU32(p + 84);
        envNoResponseMask = ReadU32(p + 88);
        groupMask = ReadU32(p + 92);
        recordFlags = ReadU32(p + 96);
        tag = ReadU32(p + 100);
        // The optional blocks sit between the fixed part and the payload, mass before link. Either
        // may be missing, so the payload offset has to be added up.
        size_t at = kRecordFixedSize;
        mass = (recordFlags & kRecordHasMass) ? p + at : nullptr;
        at += mass != nullptr ? kMassBlockSize : 0;
        link = (recordFlags & kRecordHasLink) ? p + at : nullptr;
        at += link != nullptr ? kLinkBlockSize : 0;
        // Checked before the payload is touched; it also keeps left - at below from wrapping
        // around.
        if (at > left)
            return false;
        payload = p + at;
        // An unknown kind counts as having no payload. The record still parses and yields a
        // primitive without shape.
        payloadSize = kind < kShapeKindCount ? kPayloadBytes[kind] : 0;
        if (kind == COLPRIM_CONVEX_HULL) {
            // A hull's size follows from the four counts at the start of its header, so the header
            // must be there before they are read.
            if (left - at < CMConvexHullDef::kHeaderSize)
                return false;
            uint16_t counts[4];
            std::memcpy(counts, payload, sizeof counts);
            payloadSize = CMConvexHullDef::StoredSize(counts[0], counts[1], counts[2], counts[3]);
        }
        // Compared with the bytes left rather than added to at first, so a huge payload size
        // cannot overflow the sum.
        if (payloadSize > left - at)
            return false;
        size = at + payloadSize;
        return true;
    }
};

// Totals of the measuring pass: bytes read from the data, block space for the shapes and number of
// hull definitions.
struct PSColModelBC::Layout {
    size_t consumed = 0;
    size_t shapeBytes = 0;
    unsigned hulls = 0;
};

PSColModelBC::~PSColModelBC()
{
    ReleaseCollisionVolumes();
}

// The frames belong to the object's source info. Whenever null is returned count is 0, so a range
// check against count fails too.
const BUFrame* PSColModelBC::ObjectFrames(const GOGameObj* object, unsigned& count)
{
    count = 0;
    const GO3dObjBC* object3d = GO3dObjBC::Of(object);
    if (object3d == nullptr || object3d->sourceInfo == nullptr || object3d->sourceInfo->frames == nullptr)
        return nullptr;
    count = object3d->GetBoneCount();
    return object3d->sourceInfo->frames;
}

// Dry run over all records without building anything. After it succeeds, Build can parse the same
// bytes without a size limit and allocate the block and the hull definitions in one go. On failure
// layout holds the sums up to the bad record.
bool PSColModelBC::Measure(unsigned count, const uint8_t* data, size_t size, Layout& layout)
{
    if (count != 0 && data == nullptr)
        return false;
    Record record;
    for (unsigned i = 0; i < count; ++i) {
        if (!record.Parse(data + layout.consumed, size - layout.consumed))
            return false;
        layout.consumed += record.size;
        // Must count the same kinds by which Build moves its slot on, or shapes would run past the
        // end of the block.
        if (ShapeHasKind(record.kind))
            layout.shapeBytes += kShapeSlot[record.kind];
        layout.hulls += record.kind == COLPRIM_CONVEX_HULL ? 1 : 0;
    }
    return true;
}

// Replaces whatever the model held and returns how many bytes the caller has to move on in its
// data. With ownsNames the model takes over the name table at once, so the table is deleted here
// even when loading fails.
unsigned PSColModelBC::InitCollisionVolumes(unsigned count, const void* data, size_t size, const NameEntry* names,
                                            unsigned namesGiven, bool ownsNames, const GOGameObj* object,
                                            uint8_t* frameIndexOut, const PSColModelBC* otherModel)
{
    MMAutoPushHeap mainHeap(MEMHEAP_MAIN);
    // Has to come before modelFlags is overwritten: the old flag decides whether the old name
    // table is deleted.
    ReleaseCollisionVolumes();
    nameTable = names;
    nameCount = nameCapacity = static_cast<uint16_t>(names != nullptr ? namesGiven : 0);
    modelFlags = ownsNames ? kModelFlagOwnsNames : 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    Layout layout;
    if (!Measure(count, bytes, size, layout)) {
        // Truncated data: nothing is built and the cursor moves past it all.
        ReleaseCollisionVolumes();
        return static_cast<unsigned>(size);
    }
    // When memory runs out the model ends up empty, but the full record size is still returned, so
    // the caller's cursor lands on the data that follows.
    if (count != 0 && !Build(count, bytes, layout, names, nameCount, object, frameIndexOut, otherModel))
        ReleaseCollisionVolumes();
    CalculateBitFields();
    return static_cast<unsigned>(layout.consumed);
}

// Second pass, relying on Measure having accepted the same bytes. A false result leaves a partly
// built model, which the caller has to release; primCount then covers just the primitives that
// were constructed.
bool PSColModelBC::Build(unsigned count, const uint8_t* data, const Layout& layout, const NameEntry* names,
                         unsigned namesGiven, const GOGameObj* object, uint8_t* frameIndexOut,
                         const PSColModelBC* otherModel)
{
    if (layout.hulls != 0) {
        hullDefs = new (std::nothrow) CMConvexHullDef[layout.hulls];
        if (hullDefs == nullptr)
            return false;
        hullDefCount = layout.hulls;
    }
    // Primitives come first, rounded up so that the first shape slot is aligned.
    const size_t primBytes = RoundUp(sizeof(PSObjColPrim) * count);
    if (count > 1) {
        storage = NewStorage(primBytes + layout.shapeBytes);
        if (storage == nullptr)
            return false;
        storageSize = primBytes + layout.shapeBytes;
        prims = reinterpret_cast<PSObjColPrim*>(storage);
    }
    unsigned frameCount = 0;
    const BUFrame* frames = ObjectFrames(object, frameCount);
    uint8_t* shapeSlot = storage != nullptr ? storage + primBytes : nullptr;
    unsigned hulls = 0;
    size_t at = 0;
    Record record;
    for (unsigned i = 0; i < count; ++i) {
        // The limit is wide open because Measure has already checked these records.
        record.Parse(data + at, SIZE_MAX - at);
        at += record.size;
        // The signed index is tested for being negative before the cast, which would turn -1 into
        // a huge number.
        const bool framed =
            frames != nullptr && record.frameIndex >= 0 && static_cast<unsigned>(record.frameIndex) < frameCount;
        const BUFrame* frame = framed ? &frames[record.frameIndex] : &IdentityFrame();
        const uint8_t frameByte = framed ? static_cast<uint8_t>(record.frameIndex) : PSObjColPrim::kNoFrameIndex;
        // frameIndexOut is indexed by the value of the name entry, not by i. Values of count or
        // more are skipped, so count bytes are enough.
        if (frameIndexOut != nullptr && i < namesGiven && names != nullptr && names[i].value < count)
            frameIndexOut[names[i].value] = frameByte;
        PSObjColPrim* prim = storage != nullptr ? ::new (&prims[i]) PSObjColPrim(frame) : new PSObjColPrim(frame);
        if (prim == nullptr)
            return false;
        // With a block prims stays at its start; otherwise it takes the single heap primitive.
        prims = storage != nullptr ? prims : prim;
        // Raised as soon as the primitive exists, so that a release after a later failure destroys
        // this one too.
        primCount = i + 1;
        prim->frameIndex = frameByte;
        // The link names a primitive of the other model by hash. A name that is not found gives
        // -1, which the cast stores as 255.
        if (record.link != nullptr && otherModel != nullptr && ReadU32(record.link) != kNoLinkName)
            prim->linkedPrimIndex = static_cast<uint8_t>(otherModel->FindColPrimIndexFromCRC(ReadU32(record.link)));
        prim->collisionMask = record.collisionMask;
        prim->typeMask = record.typeMask;
        prim->noResponseMask = record.noResponseMask;
        prim->envNoResponseMask = record.envNoResponseMask;
        prim->groupMask = record.groupMask;
        // Keeps the low 16 bits as a signed number: 0x1FFFF is cut to 0xFFFF and becomes -1.
        prim->primTag = static_cast<int16_t>(record.tag & 0xFFFF);
        prim->primFlags = record.primFlags;
        BuildShape(*prim, record, shapeSlot, hulls);
        // Moves on by kind even if BuildShape left the primitive without shape, in step with the
        // space Measure counted.
        if (shapeSlot != nullptr && ShapeHasKind(record.kind))
            shapeSlot += kShapeSlot[record.kind];
        // Mass first, then the centre of mass in the primitive's own space. Without the block the
        // primitive keeps the values from its constructor.
        if (record.mass != nullptr) {
            prim->mass = prim->baseMass = ReadF32(record.mass);
            prim->localCenterOfMass =
                BUVector3(ReadF32(record.mass + 4), ReadF32(record.mass + 8), ReadF32(record.mass + 12));
        }
        std::memcpy(prim->localTransform.m, record.transform, sizeof prim->localTransform.m);
        // Needs the local transform copied just above.
        prim->centerOfMass = prim->localTransform.RotateVector(prim->localCenterOfMass);
    }
    return true;
}

// A shape that cannot be had, or an unusable hull, leaves the primitive
// without shape.
void PSColModelBC::BuildShape(PSObjColPrim& prim, const Record& record, uint8_t* slot, unsigned& hulls)
{
    // A null slot means the model has no block, and the shape is then allocated by itself.
    const uint8_t* p = record.payload;
    switch (record.kind) {
    case COLPRIM_SPHERE: {
        auto* sphere = slot != nullptr ? ::new (slot) PSColSphere : new PSColSphere;
        if (sphere != nullptr)
            sphere->boundingRadius = sphere->innerRadius = ReadF32(p);
        prim.shape = sphere;
        return;
    }
    case COLPRIM_SWEPT_SPHERE: {
        auto* capsule = slot != nullptr ? ::new (slot) PSColSweptSphere : new PSColSweptSphere;
        if (capsule != nullptr) {
            capsule->radius = capsule->localRadius = capsule->innerRadius = ReadF32(p);
            capsule->halfHeight = capsule->localHalfHeight = ReadF32(p + 4);
            // The half height leaves out the round caps, so the farthest point lies a radius
            // beyond it: 0.5 + 1.0 gives 1.5.
            capsule->boundingRadius = capsule->radius + capsule->halfHeight;
        }
        prim.shape = capsule;
        return;
    }
    case COLPRIM_BOX: {
        auto* box = slot != nullptr ? ::new (slot) PSColBox : new PSColBox;
        if (box != nullptr) {
            box->halfExtents = box->localHalfExtents = BUVector3(
                ClampedHalfExtent(ReadF32(p)), ClampedHalfExtent(ReadF32(p + 4)), ClampedHalfExtent(ReadF32(p + 8)));
            // Distance from centre to corner, taken from the clamped extents: 3, 4 and 12 give 13.
            box->boundingRadius = box->halfExtents.Length();
        }
        prim.shape = box;
        return;
    }
    case COLPRIM_CONVEX_HULL: {
        // The entry is used up even when Read rejects the data, which keeps the index below the
        // count from Measure.
        CMConvexHullDef& def = hullDefs[hulls++];
        if (!CMConvexHullDef::Read(p, record.payloadSize, def))
            return;
        auto* hull = slot != nullptr ? ::new (slot) PSColConvexHull : new PSColConvexHull;
        if (hull != nullptr) {
            hull->hullDataSize = static_cast<uint32_t>(record.payloadSize - CMConvexHullDef::kHeaderSize);
            // The order matters: SetHullDef takes the stored radius, then InitVerticesData
            // replaces it with one from the box half extents. The shape keeps pointing at def, so
            // hullDefs must stay in place while the shape lives.
            hull->SetHullDef(&def);
            hull->InitVerticesData();
        }
        prim.shape = hull;
        return;
    }
    case COLPRIM_PLANE:
        prim.shape = slot != nullptr ? ::new (slot) PSColPlane : new PSColPlane;
        return;
    default:
        return;
    }
}

// Leaves the members dangling; ReleaseCollisionVolumes resets them right after.
void PSColModelBC::DestroyPrims()
{
    if (storage == nullptr) {
        delete prims;
        return;
    }
    // The objects were constructed inside the block, so their destructors are called by hand and
    // the memory is freed once at the end.
    for (unsigned i = 0; i < primCount; ++i) {
        PSShape* shape = prims[i].shape;
        // Cleared before the primitive's destructor runs, so that it finds no shape; the shape's
        // memory is part of the block.
        prims[i].shape = nullptr;
        if (shape != nullptr)
            shape->~PSShape();
        prims[i].~PSObjColPrim();
    }
    FreeStorage(storage);
}

void PSColModelBC::ReleaseCollisionVolumes()
{
    // Goes before hullDefs is deleted, because hull shapes point into that array.
    DestroyPrims();
    prims = nullptr;
    storage = nullptr;
    primCount = 0;
    storageSize = 0;
    delete[] hullDefs;
    hullDefs = nullptr;
    activeMask = 0;
    boundCentre = BUVector3(0.0f, 0.0f, 0.0f);
    boundRadius = kDefaultBoundRadius;
    anyObjColMask = anyEnvColMask = commonExcludeBits = commonObjColMask = 0;
    // A table that is not owned is merely forgotten. The pointer is nulled below, so a second
    // release has nothing left to delete.
    if (modelFlags & kModelFlagOwnsNames)
        delete[] nameTable;
    nameTable = nullptr;
    nameCount = nameCapacity = 0;
}

// A primitive without a frame index follows the identity frame.
const BUFrame* PSColModelBC::CopyFrame(const PSObjColPrim& source, const BUFrame* frames, unsigned frameCount)
{
    // The last test covers a target object with fewer bones than the source: index 12 with 10
    // frames falls back to identity.
    if (source.frameIndex == PSObjColPrim::kNoFrameIndex || frames == nullptr || source.frameIndex >= frameCount)
        return &IdentityFrame();
    return &frames[source.frameIndex];
}

// Rebuilds dst as a copy that follows the frames of dstObject. A null object or copying onto
// itself changes nothing; if memory runs out dst is left without primitives.
void PSColModelBC::Copy(PSColModelBC& dst, const GOGameObj* srcObject, const GOGameObj* dstObject) const
{
    if (srcObject == nullptr || dstObject == nullptr || &dst == this)
        return;
    MMAutoPushHeap mainHeap(MEMHEAP_MAIN);
    dst.ReleaseCollisionVolumes();
    // An owned table is duplicated so that each model deletes its own; a borrowed one is shared.
    if (nameCount > 0 && (modelFlags & kModelFlagOwnsNames)) {
        auto* names = new (std::nothrow) NameEntry[nameCapacity];
        if (names == nullptr)
            return;
        std::copy(nameTable, nameTable + nameCapacity, names);
        dst.nameTable = names;
    } else {
        dst.nameTable = nameTable;
    }
    dst.nameCount = nameCount;
    dst.nameCapacity = nameCapacity;
    // With no names the pointer was shared above, so dst must not carry the owner flag, or both
    // models would delete the same table.
    dst.modelFlags = nameCount > 0 ? modelFlags : (modelFlags & ~kModelFlagOwnsNames);
    unsigned frameCount = 0;
    // The source object merely has to be a 3D object; the frames come from the target, picked by
    // the same frame indices.
    const BUFrame* frames = GO3dObjBC::Of(srcObject) != nullptr ? ObjectFrames(dstObject, frameCount) : nullptr;
    CopyPrims(dst, frames, frameCount);
    // CopyPrims returns nothing, so a count that falls short is the sign that an allocation
    // failed.
    if (dst.primCount != primCount) {
        dst.ReleaseCollisionVolumes();
        return;
    }
    // Bounds and active bits carry over. The any and common masks stay at zero from the release
    // until PreCalcData runs on dst.
    dst.boundCentre = boundCentre;
    dst.boundRadius = boundRadius;
    dst.activeMask = activeMask;
}

// Shapes are rebuilt by their own Copy into the new block, so each gets a
// live object of its class; the hull definitions are the copy's own.
void PSColModelBC::CopyPrims(PSColModelBC& dst, const BUFrame* frames, unsigned frameCount) const
{
    if (primCount == 0)
        return;
    if (hullDefCount != 0) {
        dst.hullDefs = new (std::nothrow) CMConvexHullDef[hullDefCount];
        if (dst.hullDefs == nullptr)
            return;
        std::copy(hullDefs, hullDefs + hullDefCount, dst.hullDefs);
        dst.hullDefCount = hullDefCount;
    }
    if (storage == nullptr) {
        PSObjColPrim* prim = new PSObjColPrim(CopyFrame(prims[0], frames, frameCount));
        if (prim == nullptr)
            return;
        prims[0].Copy(prim, nullptr);
        dst.prims = prim;
    } else {
        dst.storage = NewStorage(storageSize);
        if (dst.storage == nullptr)
            return;
        dst.storageSize = storageSize;
        dst.prims = reinterpret_cast<PSObjColPrim*>(dst.storage);
        for (unsigned i = 0; i < primCount; ++i) {
            PSObjColPrim* prim = ::new (&dst.prims[i]) PSObjColPrim(CopyFrame(prims[i], frames, frameCount));
            dst.primCount = i + 1;
            const PSShape* shape = prims[i].shape;
            // Both blocks have the same layout, so a shape 416 bytes into the source block goes
            // 416 bytes into the new one.
            void* slot = shape != nullptr ? dst.storage + (reinterpret_cast<const uint8_t*>(shape) - storage) : nullptr;
            prims[i].Copy(prim, slot);
        }
    }
    dst.primCount = primCount;
    for (unsigned i = 0; i < primCount; ++i) {
        auto* hull = dst.prims[i].shape != nullptr && dst.prims[i].shape->GetKind() == COLPRIM_CONVEX_HULL
                         ? static_cast<PSColConvexHull*>(dst.prims[i].shape)
                         : nullptr;
        // The copied hull still points into the source array here. Its index there picks the
        // matching entry of dst: the third definition stays the third.
        if (hull != nullptr)
            hull->hullDef = dst.hullDefs + (hull->hullDef - hullDefs);
        dst.prims[i].linkedPrimIndex = prims[i].linkedPrimIndex;
        dst.prims[i].localCenterOfMass = prims[i].localCenterOfMass;
        dst.prims[i].centerOfMass = prims[i].centerOfMass;
    }
}

// Null for an index past the end, so callers can probe without knowing the count.
PSObjColPrim* PSColModelBC::GetPrim(unsigned index) const
{
    return index < primCount ? &prims[index] : nullptr;
}

void PSColModelBC::RefreshFrames(const BUFrame* frames)
{
    for (unsigned i = 0; i < primCount; ++i)
        prims[i].RefreshFrame(frames);
}

// Sets one bit for each enabled primitive: with 0 and 2 enabled the mask is 5. Primitives from
// kMaxActivePrims on have no bit and stay inactive. Not updated by itself when primFlags changes
// later.
void PSColModelBC::CalculateBitFields()
{
    activeMask = 0;
    const unsigned addressable = std::min(primCount, kMaxActivePrims);
    for (unsigned i = 0; i < addressable; ++i) {
        if (prims[i].primFlags & PSObjColPrim::kFlagEnabled)
            activeMask |= 1u << i;
    }
}

// Binary search that needs the table sorted by ascending hash. Returns the entry's value, which
// need not be its position, or -1 when the hash is absent.
int PSColModelBC::FindColPrimIndexFromCRC(uint32_t crc) const
{
    if (nameCount == 0 || nameTable == nullptr)
        return -1;
    unsigned lo = 0;
    unsigned hi = nameCount - 1u;
    unsigned mid = lo;
    // Stops once lo and hi are neighbours, so either end may never have been compared. With hashes
    // 10, 20, 30, 40, 50 a search for 50 ends at lo 3 and hi 4.
    while (hi > 1 && lo + 1 < hi) {
        mid = (lo + hi) / 2;
        if (nameTable[mid].hash > crc)
            hi = mid;
        else if (nameTable[mid].hash < crc)
            lo = mid;
        else
            break;
    }
    // Covers a hit in the loop through mid as well as the untested ends; in the example above hi
    // finds 50.
    for (unsigned probe : {mid, lo, hi}) {
        if (nameTable[probe].hash == crc)
            return static_cast<int>(nameTable[probe].value);
    }
    return -1;
}

// Merges the boxes already stored in the dynamic data, so the result is as old as those boxes.
// Without an active primitive both corners become fallback.
void PSColModelBC::GetAabb(BUVector3& min, BUVector3& max, const BUVector3& fallback) const
{
    bool any = false;
    for (unsigned i = 0; i < primCount && i < kMaxActivePrims; ++i) {
        if (!(activeMask & (1u << i)))
            continue;
        const PSObjColPrimDynamicData& box = *prims[i].dynamicData;
        Grow(min, max, box.aabbMin, box.aabbMax, any);
    }
    if (!any)
        min = max = fallback;
}

// Works out the boxes for a given body matrix instead of reading the stored ones, and leaves the
// primitives unchanged. Without an active shape it gives a point at the origin.
void PSColModelBC::GetAabb(const BUMatrix& body, BUVector3& min, BUVector3& max) const
{
    bool any = false;
    for (unsigned i = 0; i < primCount && i < kMaxActivePrims; ++i) {
        if (!(activeMask & (1u << i)) || prims[i].shape == nullptr)
            continue;
        BUMatrix world;
        prims[i].FetchWorldTransform(&body, world);
        BUVector3 lo;
        BUVector3 hi;
        prims[i].shape->CalculateAabb(world, lo, hi);
        Grow(min, max, lo, hi, any);
    }
    if (!any)
        min = max = BUVector3(0.0f, 0.0f, 0.0f);
}

// Goes by the caller's mask, not activeMask. It stops at the first primitive in index order that
// reports a hit, which need not be the nearest.
bool PSColModelBC::TestSphereCast(const PSSphereCastIn& in, PSSphereCastOut* out, uint32_t mask) const
{
    for (unsigned i = 0; i < primCount && i < kMaxActivePrims; ++i) {
        const PSObjColPrim& prim = prims[i];
        if (!(mask & (1u << i)) || prim.shape == nullptr)
            continue;
        // The no-response bits matter just when the caller asks for them with the flag.
        if ((in.flags & PSRayIntersectionIn::kFlagHonourNoResponse) && (in.objectMask & prim.noResponseMask))
            continue;
        if (!PassesObjectFilter(prim, in.objectMask, in.exclusionMask, in.disableMask))
            continue;
        if (prim.shape->TestColPrimSphereCast(in, out))
            return true;
    }
    return false;
}

// First hit in index order, like the sphere cast, but without the no-response test.
bool PSColModelBC::TestArcIntersection(const TestArcCircleCollisionIn& in, float& distance, BUVector3& point,
                                       uint32_t mask) const
{
    for (unsigned i = 0; i < primCount && i < kMaxActivePrims; ++i) {
        const PSObjColPrim& prim = prims[i];
        if (!(mask & (1u << i)) || prim.shape == nullptr)
            continue;
        if (!PassesObjectFilter(prim, in.objectMask, in.objectExclusionMask, in.objectDisableMask))
            continue;
        if (prim.shape->TestArcIntersection(in, distance, point))
            return true;
    }
    return false;
}

void PSColModelBC::PreCalcData(const BUMatrix* bodyMatrix)
{
    uint32_t anyObj = 0;
    uint32_t anyEnv = 0;
    // Start with all bits set because they are narrowed by AND. With no active primitive they stay
    // that way, while the any masks are zero.
    uint32_t commonExclude = ~0u;
    uint32_t commonObj = ~0u;
    BUVector3 sum(0.0f, 0.0f, 0.0f);
    unsigned placed = 0;
    for (unsigned i = 0; i < primCount && i < kMaxActivePrims; ++i) {
        if (!(activeMask & (1u << i)))
            continue;
        PSObjColPrim& prim = prims[i];
        // Goes first, as the sum below reads the world transform of the shape.
        prim.PrecalcColPrim(bodyMatrix);
        anyObj |= prim.collisionMask;
        anyEnv |= prim.typeMask;
        commonExclude &= prim.groupMask;
        commonObj &= prim.collisionMask;
        // A primitive without shape counts for the masks but not for the bounding sphere.
        if (prim.shape != nullptr) {
            sum += prim.shape->worldTransform.GetRow(3);
            ++placed;
        }
    }
    anyObjColMask = anyObj;
    anyEnvColMask = anyEnv;
    commonExcludeBits = commonExclude;
    commonObjColMask = commonObj;
    // Nothing to average: the previous sphere is kept and a division by zero avoided.
    if (placed == 0)
        return;
    boundCentre = sum * (1.0f / static_cast<float>(placed));
    float radius = 0.0f;
    // A second pass, since the distances need the finished centre. Two spheres of radius 1 at x =
    // 0 and x = 4 give centre 2 and radius 2 + 1 = 3.
    for (unsigned i = 0; i < primCount && i < kMaxActivePrims; ++i) {
        const PSShape* shape = prims[i].shape;
        if (!(activeMask & (1u << i)) || shape == nullptr)
            continue;
        radius = std::max(radius, (shape->worldTransform.GetRow(3) - boundCentre).Length() + shape->boundingRadius);
    }
    boundRadius = radius;
}

// Sorts a normal into one of six directions, 2 * axis plus 1 for the positive side: (0.1, -0.9,
// 0.3) gives 2 and (0, 0, 1) gives 5. On a tie x goes before y and both before z; a zero vector
// gives 0.
unsigned PSColModelBC::DirectionManifold(const BUVector3& normal)
{
    const float ax = std::fabs(normal.x);
    const float ay = std::fabs(normal.y);
    const float az = std::fabs(normal.z);
    unsigned axis = ay > ax ? 1 : 0;
    if (az > ax && az > ay)
        axis = 2;
    const float component = axis == 0 ? normal.x : (axis == 1 ? normal.y : normal.z);
    return 2 * axis + (component > 0.0f ? 1 : 0);
}

// Unlike the sphere cast it goes on after a hit and passes the same out and fraction to each shape
// it tests. The primitive reported is the last one whose test returned true.
bool PSColModelBC::TestRayIntersection(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction,
                                       uint32_t mask) const
{
    bool hit = false;
    for (unsigned i = 0; i < primCount && i < kMaxActivePrims; ++i) {
        const PSObjColPrim& prim = prims[i];
        if (!(mask & (1u << i)) || prim.shape == nullptr)
            continue;
        if ((in.flags & PSRayIntersectionIn::kFlagHonourNoResponse) && (prim.noResponseMask & in.objectMask))
            continue;
        if (!PassesObjectFilter(prim, in.objectMask, in.objectExclusionMask, in.objectDisableMask))
            continue;
        if (!prim.shape->TestColPrimRayIntersection(in, out, fraction))
            continue;
        out.primitive = i;
        // These fields are reset because out may still hold values from an earlier hit, and a hit
        // on a primitive has no triangle, environment or material.
        out.collisionFlags = 0;
        out.materialIndex = PSRayIntersectionOut::kNoMaterial;
        out.environment = PSRayIntersectionOut::kNoEnvironment;
        out.triangle = nullptr;
        hit = true;
    }
    return hit;
}
