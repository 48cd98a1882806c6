// The collision model of one rigid body: its collision primitives with
// their shapes, the mask of the enabled ones, a bounding sphere and filter
// summaries, and a table that finds a primitive by the CRC of its name. It
// is built from packed collision-volume records, copied for instances, and
// runs the body's environment and object contact tests and its queries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Containers/BUCRCTable.h"
#include "BaseUtils/Math/BUVector3.h"

class BUFrame;
class BUMatrix;
class GOGameObj;
class PSColPrimCache;
class PSManifold;
class PSObjColPrim;
class PSRigidBody;
struct CMConvexHullDef;
struct PSEnvColAttrib;
struct PSRayIntersectIn;
struct PSRayIntersectOut;
struct PSSphereCastIn;
struct PSSphereCastOut;
struct TestArcCircleCollisionIn;

class PSColModelBC {
public:
    using NameEntry = BUCRCTable<unsigned int, 4294967295u>::entry;

    static constexpr float kDefaultBoundRadius = 0.5f;
    // Primitives from this index on never get an active bit.
    static constexpr unsigned kMaxActivePrims = 32;
    // modelFlags: the model frees its name table.
    static constexpr uint32_t kModelFlagOwnsNames = 0x1;

    // Collision-volume record layout.
    static constexpr uint32_t kRecordFixedSize = 104;
    static constexpr uint32_t kMassBlockSize = 16;
    static constexpr uint32_t kLinkBlockSize = 4;
    static constexpr uint32_t kRecordHasMass = 0x1;
    static constexpr uint32_t kRecordHasLink = 0x8;
    static constexpr uint32_t kNoLinkName = 0xFFFFFFFFu;
    static constexpr int32_t kNoFrame = -1;

    // Direction manifolds: 2 x axis + (1 for a positive component).
    static constexpr unsigned kDirectionManifolds = 6;

    PSColModelBC() = default;
    ~PSColModelBC();
    PSColModelBC(const PSColModelBC&) = delete;
    PSColModelBC& operator=(const PSColModelBC&) = delete;

    // Builds the primitives from count records in the size bytes at data and
    // returns the bytes the records occupy. object supplies the frames by
    // index; frameIndexOut (optional) receives the frame byte of record i at
    // the primitive index of name entry i; otherModel (optional) resolves
    // link names. Truncated records, or storage that cannot be had, leave the
    // model empty. Hull shapes read their arrays in place: the data must
    // outlive the model.
    unsigned InitCollisionVolumes(unsigned count, const void* data, size_t size, const NameEntry* names,
                                  unsigned namesGiven, bool ownsNames, const GOGameObj* object, uint8_t* frameIndexOut,
                                  const PSColModelBC* otherModel);
    // Destroys the primitives and returns to the constructed state.
    void ReleaseCollisionVolumes();
    // dst becomes a copy of this model for dstObject, an instance of
    // srcObject; nothing without both objects.
    void Copy(PSColModelBC& dst, const GOGameObj* srcObject, const GOGameObj* dstObject) const;

    void RefreshFrames(const BUFrame* frames);
    void CalculateBitFields();
    // The primitive index stored for crc in the name table, or -1.
    int FindColPrimIndexFromCRC(uint32_t crc) const;

    // Union of the enabled primitives' dynamic boxes; fallback when none is enabled.
    void GetAabb(BUVector3& min, BUVector3& max, const BUVector3& fallback) const;
    // Union of the enabled shapes' boxes placed on body; a zero box when none.
    void GetAabb(const BUMatrix& body, BUVector3& min, BUVector3& max) const;
    // True at the first primitive of mask the query sphere touches.
    bool TestSphereCast(const PSSphereCastIn& in, PSSphereCastOut* out, uint32_t mask) const;
    // True at the first primitive of mask whose arc test succeeds.
    bool TestArcIntersection(const TestArcCircleCollisionIn& in, float& distance, BUVector3& point,
                             uint32_t mask) const;

    // World data of the active primitives, the summary masks and the
    // bounding sphere (kept when no primitive is active).
    void PreCalcData(const BUMatrix* bodyMatrix);
    // The cached environment against the active primitives into the body's
    // six direction manifolds (each made with its first contact); nothing
    // for a body without environment manifolds.
    void CheckRBEnvCol(PSColPrimCache& cache, PSRigidBody& body);
    // Every active pair of this model's and other's primitives into manifold.
    void CheckRBObjCol(PSColModelBC& other, PSManifold* manifold);
    // The ray against the primitives of mask; fraction is the best hit so far.
    bool TestRayIntersection(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction, uint32_t mask) const;

    // The direction manifold of a contact normal.
    static unsigned DirectionManifold(const BUVector3& normal);
    // The frames a game object's primitives follow (its bone frames), null without.
    static const BUFrame* ObjectFrames(const GOGameObj* object, unsigned& count);

    unsigned GetCount() const { return primCount; }
    // Null beyond the count.
    PSObjColPrim* GetPrim(unsigned index) const;
    const void* GetStorage() const { return storage; }
    size_t GetStorageSize() const { return storageSize; }
    const NameEntry* GetNameTable() const { return nameTable; }
    uint16_t GetNameCount() const { return nameCount; }

    uint32_t activeMask = 0;
    BUVector3 boundCentre{0.0f, 0.0f, 0.0f};
    float boundRadius = kDefaultBoundRadius;
    // Union of the active collision masks and type masks; intersection of
    // the group masks and of the collision masks.
    uint32_t anyObjColMask = 0;
    uint32_t anyEnvColMask = 0;
    uint32_t commonExcludeBits = 0;
    uint32_t commonObjColMask = 0;
    uint32_t modelFlags = 0;

private:
    struct Record;
    struct Layout;

    // Sizes the records in a first pass; false when one does not fit.
    static bool Measure(unsigned count, const uint8_t* data, size_t size, Layout& layout);
    bool Build(unsigned count, const uint8_t* data, const Layout& layout, const NameEntry* names, unsigned nameCount,
               const GOGameObj* object, uint8_t* frameIndexOut, const PSColModelBC* otherModel);
    void BuildShape(PSObjColPrim& prim, const Record& record, uint8_t* slot, unsigned& hulls);
    void CopyPrims(PSColModelBC& dst, const BUFrame* frames, unsigned frameCount) const;
    static const BUFrame* CopyFrame(const PSObjColPrim& source, const BUFrame* frames, unsigned frameCount);
    void DestroyPrims();
    struct EnvContact;
    // Stores (and reports) one environment contact of primitive index;
    // false when the owner's handler removed the body.
    bool TakeEnvContact(unsigned index, const EnvContact& contact, PSRigidBody& body) const;
    bool TestTriangles(unsigned index, PSColPrimCache& cache, PSRigidBody& body) const;
    bool TestEnvPrims(unsigned index, PSColPrimCache& cache, PSRigidBody& body) const;

    PSObjColPrim* prims = nullptr;
    // All primitives and shapes of a model with two or more primitives.
    uint8_t* storage = nullptr;
    unsigned primCount = 0;
    size_t storageSize = 0;
    // Hull definitions of the hull shapes, over the record data.
    CMConvexHullDef* hullDefs = nullptr;
    unsigned hullDefCount = 0;
    const NameEntry* nameTable = nullptr;
    uint16_t nameCount = 0;
    uint16_t nameCapacity = 0;
};
