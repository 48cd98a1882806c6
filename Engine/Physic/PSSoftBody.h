// A soft body: particles joined by distance links, optionally anchored to
// game objects, colliding with the primitives of rigid bodies. Built by
// SBRope, SBCloth, SBMesh or by its creator (plain); stepped by prediction,
// contact search and a fixed number of projection iterations.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUMatrix3.h"
#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/SBAnchor.h"
#include "Engine/Physic/SBRigidCollision.h"
#include "Engine/Physic/SBSpringLink.h"
#include "Engine/Physic/SBSpringParticle.h"
#include "Engine/Physic/SBSpringSystemTypes.h"
#include "Engine/Resources/ResourceHandle.h"

class PSObjColPrim;
class PSRigidBody;
struct SBParticleChildParams;
struct SBSpringSystemParams;

class PSSoftBody : public PSBody, public PSCollidable {
    BU_DECLARE_POOL(PSSoftBody, 16)

public:
    // Creation flags. Detached: no broad-phase box, anchors place their
    // particles directly.
    static constexpr uint32_t kFlagDetached = 0x1;
    // The vertical speed of a falling particle is not damped.
    static constexpr uint32_t kFlagUndampedFall = 0x2;
    // Soft-body flag word: stepped once per frame instead of every step;
    // such a soft body never sleeps.
    static constexpr uint32_t kSoftFlagOncePerFrame = 0x1;

    static constexpr unsigned kParticleCapacity = 16;
    static constexpr unsigned kParticleGrowth = 8;
    static constexpr unsigned kLinkCapacity = 16;
    static constexpr unsigned kLinkGrowth = 8;
    static constexpr unsigned kCollisionCapacity = 16;
    static constexpr unsigned kCollisionGrowth = 8;
    static constexpr unsigned kAnchorCapacity = 2;
    static constexpr unsigned kAnchorGrowth = 1;

    static constexpr float kDefaultDamping = 0.005f;
    static constexpr uint32_t kDefaultIterations = 4;
    static constexpr float kDefaultLinkStiffness = 1.0f;
    static constexpr float kDefaultExtra0 = 0.2f;
    static constexpr float kDefaultExtra1 = 1.0f;
    static constexpr float kDefaultParticleRadius = 0.15f;
    // A link-distance entry that leaves its link alone.
    static constexpr float kKeepLinkDistance = -1.0f;
    static constexpr uint32_t kNoWind = 0xFFFFFFFFu;
    static constexpr int32_t kNoWeb = -1;
    // Width of the web strip drawn along the particles.
    static constexpr float kWebWidth = 0.03f;

    PSSoftBody(uint32_t flags, SBSpringSystemTypes_e type);
    // Removes its web strip, unhooks its anchors' objects, leaves the broad
    // phase and the world's soft-body lists.
    ~PSSoftBody() override;

    // Construction.
    // n particles, the existing ones kept and new ones cleared; false when
    // the array cannot grow.
    bool AllocSpringParticles(unsigned n);
    // A link between two particles; refused for an index past the count.
    bool CreateNewLink(unsigned a, unsigned b);
    // One entry per link: a new rest length unless it is kKeepLinkDistance.
    void SetLinkDistance(const float* distances);
    // Anchors a particle to a game object; nothing for an unresolved object
    // or a particle past the count.
    void ParticleAddChild(const SBParticleChildParams& params);
    // Removes the object's first anchor.
    void ParticleRemoveChild(const SBParticleChildParams& params);
    // Removes the anchor at index (an object's first anchor).
    void RemoveAnchorPoint(unsigned index);
    // Box, cache and broad-phase box after construction; identity matrix.
    void FinalizeInit();
    // The box of every particle grown by the radius.
    void AddNodesToDynBoundingVolumeTree();
    // The environment cache and the broad-phase box from the world box.
    void UpdateAabbAndEnvCache();
    void SetParams(const SBSpringSystemParams& params);
    // A web strip through the particles drawn with the texture, in place of
    // the one drawn before; kNoWeb (and the old strip kept) for no texture.
    int32_t SetTexture(ResourceHandle texture);
    // Moves the web strip to the particles; nothing without one.
    void DrawSystem();
    int32_t GetWeb() const { return miWeb; }
    void GetParams(SBSpringSystemParams& params) const;

    // One step.
    void ResetCollisions();
    void PredictMotion(float dt, float timeScale);
    void CheckRigidCollision(PSRigidBody* body);
    void CreateNewCollision(PSRigidBody* body, unsigned particle, const BUVector3& normal, float distance,
                            PSObjColPrim* prim, float margin);
    void AddNewCollision(const SBRigidCollision& collision);
    // Particles get no contacts with the environment's geometry.
    void CheckEnvCollision() {}
    void SolveConstraints();
    void SolveAnchors(float fraction);
    void SolveRigidBodiesCollision(float fraction);
    static BUMatrix3 MassMatrix(float imb, const BUMatrix3& inertia, const BUVector3& r);
    // False (no correction) when the matrix to invert is singular.
    static bool ImpulseMatrix(float dt, float ima, float imb, const BUMatrix3& inertia, const BUVector3& r,
                              BUMatrix3& out);
    // How far along its normal n a particle at p must move forward to leave
    // the capsule (centre c, half axis a, radius r) grown by the margin m;
    // the distance is returned negative.
    float TestParticleSweptSphereCollisionUsingNormal(const BUVector3& p, float m, const BUVector3& c,
                                                      const BUVector3& a, float r, const BUVector3& n) const;

    // Sleeping.
    void UpdateDeactivation(float h, float timeScale);

    // Collidable slots.
    bool HasInfiniteMass() const override { return true; }
    bool IsStatic() const override { return false; }
    bool IsActive() const override { return mActivationState != kStateSleeping && mActivationState != kStateOutside; }
    uint8_t GetActivationState() const override { return mActivationState; }
    void SetActivationState(uint8_t state, bool clearTimer) override;
    void UpdateActivationState(float h, float timeScale) override;
    void SetSolverBodyId(int id) override { miSolverBodyId = id; }
    uint32_t GetCollisionFlagsObj() const override { return muiObjCollisionFlags; }
    uint32_t GetCollisionFlagsEnv() const override { return muiEnvCollisionFlags; }
    uint32_t GetDisableCollisionFlags() const override { return muiDisableCollisionFlags; }
    bool GetAabb(BUVector3& min, BUVector3& max) override;

    unsigned GetParticleCount() const { return mParticles.GetCount(); }
    SBSpringParticle& Particle(unsigned index) { return mParticles[index]; }
    unsigned GetLinkCount() const { return mLinks.GetCount(); }
    const SBSpringLink& Link(unsigned index) const { return mLinks[index]; }
    unsigned GetAnchorCount() const { return mAnchors.GetCount(); }
    const SBAnchor& Anchor(unsigned index) const { return mAnchors[index]; }
    unsigned GetCollisionCount() const { return mRigidCollisions.GetCount(); }
    const SBRigidCollision& Collision(unsigned index) const { return mRigidCollisions[index]; }
    SBSpringSystemTypes_e GetType() const { return mType; }
    uint32_t GetCreationFlags() const { return muiCreationFlags; }
    bool IsDetached() const { return (muiCreationFlags & kFlagDetached) != 0; }
    const BUVector3& GetAabbMin() const { return mAabbMin; }
    const BUVector3& GetAabbMax() const { return mAabbMax; }
    float GetStepTime() const { return mfStepTime; }

    BUVector3 mGravity{0.0f, -10.0f, 0.0f};
    float mfDamping = kDefaultDamping;
    uint32_t muiIterations = kDefaultIterations;
    float mfLinkStiffness = kDefaultLinkStiffness;
    float mafExtra[2] = {kDefaultExtra0, kDefaultExtra1};
    // Set whenever the links must take their rest lengths from the particles.
    uint8_t mbLinksDirty = 1;
    uint32_t muiObjCollisionFlags = 0;
    uint32_t muiEnvCollisionFlags = 0;
    uint32_t muiDisableCollisionFlags = 0;
    float mfParticleRadius = kDefaultParticleRadius;
    uint32_t muiWind = kNoWind;
    uint32_t muiSoftFlags = 0;
    uint32_t muiAnchorsAdded = 0;

protected:
    BUArray<SBSpringParticle> mParticles{kParticleCapacity, kParticleGrowth, false};
    BUArray<SBSpringLink> mLinks{kLinkCapacity, kLinkGrowth, false};
    // Mesh block: pinned range and the kept sections (meshes only).
    uint32_t muiLowestPinned = 0;
    uint32_t muiHighestPinned = 0;
    const uint32_t* mpMeshParticles = nullptr;

private:
    // The body an anchor pulls: the anchored ragdoll primitive, the
    // object's rigid body, or null.
    static PSRigidBody* AnchorBody(const SBAnchor& anchor);
    // The lever of the anchor point from the anchoring body's centre of mass.
    BUVector3 AnchorLever(const SBAnchor& anchor, const PSRigidBody* body) const;
    void PrepareAnchors();
    BUVector3 AnchorWorldPoint(const SBAnchor& anchor) const;
    void SolveLinks();
    void UpdateVelocities();
    // Particle i against primitive prim of body; a contact through CreateNewCollision.
    void CollideParticle(PSRigidBody* body, PSObjColPrim* prim, unsigned i);
    // The signed distance of the particle to the primitive grown by the
    // margin, and the normal; false when it is not in contact.
    bool PrimDistance(const PSObjColPrim& prim, const BUVector3& p, float m, BUVector3& normal, float& distance) const;
    void GrowBoxFromParticles();
    void UnhookAnchor(const SBAnchor& anchor);
    void RemoveWebStrip();

    SBSpringSystemTypes_e mType;
    uint32_t muiCreationFlags;
    // Guards mRigidCollisions.
    BUCriticalSection mCollisionCS;
    BUArray<SBRigidCollision> mRigidCollisions{kCollisionCapacity, kCollisionGrowth, true};
    BUArray<SBAnchor> mAnchors{kAnchorCapacity, kAnchorGrowth, false};
    BUVector3 mAabbMin{0.0f, 0.0f, 0.0f};
    BUVector3 mAabbMax{0.0f, 0.0f, 0.0f};
    // Step values of the last prediction.
    float mfStepTime = 0.0f;
    float mfInverseStepTime = 0.0f;
    float mfThreeStepTimes = 0.0f;
    float mfStepRadius = 0.0f;
    float mfQuarterRadius = 0.0f;
    float mfTimeScale = 1.0f;
    int32_t miWeb = kNoWeb;
};
