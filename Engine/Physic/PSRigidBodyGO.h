// Stand-in: the rigid body of a game object until physics lands. It keeps
// the fields the game-object layer reads and writes (flag word, inverse
// mass, key primitive, position, activity state, the loader's two
// distances, the collision model's origin field) and counts the operations
// the objects ask of it, so that their effect can be checked. The key-physics
// sweep answers what the test scripts.
#pragma once

#include <cstdint>
#include <vector>

#include "BaseUtils/Containers/BUCRCTable.h"
#include "BaseUtils/Math/BUFrame.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSRigidBody.h"

class BUMatrix;

class PSRigidBodyGO : public PSRigidBody, public PSCollidable {
public:
    static constexpr uint32_t kFlagStatic = 0x2;
    static constexpr uint32_t kFlagKeepRotation = 0x4;
    static constexpr uint32_t kFlagNoSubRecordFix = 0x20;
    static constexpr uint32_t kFlagSweepOnLeave = 0x200;
    static constexpr uint32_t kFlagPositionSet = 0x100000;
    static constexpr uint32_t kFlagAttachedFixed = 0x200000;
    static constexpr uint32_t kFlagFollowsParent = 0x400000;

    using NameEntry = BUCRCTable<unsigned int, 4294967295u>::entry;

    static constexpr int kNoKeyPrim = -1;
    // Activity states that a parent's move leaves alone.
    static constexpr uint8_t kActivityStateKeptA = 3;
    static constexpr uint8_t kActivityStateKeptB = 4;

    PSRigidBodyGO() : PSRigidBody(kKindGameObjBody) { mKeyFrame.mWorld.SetIdentity(); }

    // The collidable answers for its body.
    void SetOwner(GOGameObj* owner) override
    {
        PSCollidable::SetOwner(owner);
        PSRigidBody::mpOwner = owner;
    }
    bool IsStatic() const override { return PSRigidBody::IsStatic(); }
    bool IsActive() const override { return mActivationState != kStateSleeping && mActivationState != kStateOutside; }
    uint8_t GetActivationState() const override { return mActivationState; }
    uint32_t GetCollisionFlagsObj() const override;
    uint32_t GetDisableCollisionFlags() const override;

    virtual void ResetTransform() { ++muiResetTransformCount; }
    virtual void ResetPositions() { ++muiResetPositionsCount; }
    virtual void ResetRotations(bool) { ++muiResetRotationsCount; }
    // The flag operation a body is given after a sweep allowed its move.
    virtual void ApplyFlagOperation(uint32_t bits) { muiFlagOperations |= bits; }
    // True when a sweep of the key primitive from one point to another hits.
    virtual bool TestKeyPhysics(const BUVector3&, const BUVector3&)
    {
        ++muiSweepCount;
        return mbSweepHits;
    }
    // The key primitive, or null without one.
    PSObjColPrim* GetKeyPrim() { return miKeyPrimIndex == kNoKeyPrim ? nullptr : &mKeyPrim; }
    // Infinite mass, or a sub-record with a count that the body does not opt out of.
    bool IsFixedWhenAttached() const
    {
        return mfInverseMass == 0.0f || (muiSubRecordCount != 0 && !(muiFlags & kFlagNoSubRecordFix));
    }
    void ResetActivityState()
    {
        muiActivityState = 0;
        muiActivityWord = 0;
    }
    virtual void CalculateInertiaTensor() { ++muiInertiaCount; }
    // Makes this body a copy of source (flags, mass, distances, volumes).
    virtual void Copy(const PSRigidBodyGO& source);

    // Builds the collision volumes from loaded data; the number of data
    // bytes consumed.
    unsigned int InitCollisionVolumes(unsigned int count, const void* data, unsigned int size, unsigned int version,
                                      const BUMatrix& world, const NameEntry* names, unsigned int nameCount);
    void InitMassFromPrimitives() { ++muiMassInitCount; }

    uint32_t muiFlags = 0;
    float mfInverseMass = 1.0f;
    int miKeyPrimIndex = kNoKeyPrim;
    // The key primitive follows an identity frame: the body matrix places it.
    BUFrame mKeyFrame;
    PSObjColPrim mKeyPrim{&mKeyFrame};
    BUVector3 mPosition{0.0f, 0.0f, 0.0f};
    uint8_t muiActivityState = 0;
    uint32_t muiActivityWord = 0;
    unsigned int muiSubRecordCount = 0;
    bool mbSweepHits = false;
    float mafDistances[2] = {0.0f, 0.0f};
    // The collision model's origin and scale field, set by the loader.
    float mafColModelOrigin[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    unsigned int muiVolumeCount = 0;
    unsigned int muiVolumeVersion = 0;
    std::vector<uint8_t> mVolumeData;
    std::vector<NameEntry> mVolumeNames;

    unsigned int muiResetTransformCount = 0;
    unsigned int muiInertiaCount = 0;
    unsigned int muiMassInitCount = 0;
    unsigned int muiResetPositionsCount = 0;
    unsigned int muiResetRotationsCount = 0;
    unsigned int muiSweepCount = 0;
    uint32_t muiFlagOperations = 0;
};
