// Chains of bones (hair, tails, straps) that lag and swing behind the
// animation: each chain is a soft body with a particle per bone, the first
// pinned to the object at the chain's root, linked to its neighbours and
// second neighbours. After physics each particle is pulled toward where the
// animation puts its bone, and each bone turns toward the next particle.
#pragma once

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Animation/AnimType/Procedural/ANConstraint.h"
#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"
#include "Engine/Physic/SoftBodyHandle.h"

class PSSoftBody;
struct AnimCueProcInertia;

// A chain bone's constraint, bind pose in object space and limit radius.
struct ANInertiaConstraint {
    ANConstraint mConstraint;
    BUMatrix mBind;
    float mfLimitRadius = 0.0f;
};

// One chain: its bones, their constraints and its soft body.
struct ANInertiaObjects {
    ANInertiaObjects() = default;
    ~ANInertiaObjects();
    ANInertiaObjects(const ANInertiaObjects&) = delete;
    ANInertiaObjects& operator=(const ANInertiaObjects&) = delete;

    uint32_t muiBoneCount = 0;
    uint32_t* mpBones = nullptr;
    ANInertiaConstraint* mpConstraints = nullptr;
    SoftBodyHandle mhSoftBody = kNoSoftBodyHandle;
};

class ANProceduralInertia : public ANProcedural {
public:
    // The spring pulling a particle toward its animated place, and the
    // damping of the particle's speed.
    static constexpr float kSpring = 80.0f;
    static constexpr float kDamping = 0.5f;
    // Entries of the link-length array: a chain of n bones has 2n - 3 links.
    static constexpr unsigned int kMaxLinks = 128;
    static constexpr uint32_t kMaxChainBones = 65;
    static constexpr float kLastMass = 5.0f;

    ANProceduralInertia() : ANProcedural(ANIMTYPE_PROC_INERTIA) {}
    // Destroys every chain's soft body.
    ~ANProceduralInertia() override;

    unsigned int GetChainCount() const { return muiChainCount; }
    const ANInertiaObjects& GetChain(unsigned int i) const { return mpChains[i]; }

protected:
    void PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count) override;
    int UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update) override;

private:
    // A soft body for chain i; left without one when its bones do not fit.
    void PlayChain(ANAnimationHandler& handler, const AnimCueProcInertia& record, unsigned int i,
                   const ANAnimBuffer* pose);
    // The chain's link lengths from the animated positions of the bones the
    // input holds; positions is the chain's part of the array.
    void StoreLinkLengths(ANAnimationHandler& handler, const ANAnimBuffer& input, const ANInertiaObjects& chain,
                          BUVector3* positions, PSSoftBody& body);
    // Pulls each particle toward its bone's animated place and turns the
    // chain's bones toward the particles.
    void FollowChain(ANAnimationHandler& handler, ANProcUpdate& update, const ANInertiaObjects& chain,
                     const BUVector3* positions, PSSoftBody& body);
    void Pull(ANAnimationHandler& handler, const ANInertiaConstraint& constraint, const BUVector3& animated,
              PSSoftBody& body, unsigned int k);
    // Bone b turned so that it points from particle k - 1 toward particle k.
    void Turn(ANAnimationHandler& handler, ANProcUpdate& update, const ANInertiaObjects& chain, unsigned int k,
              BUVector3& from, PSSoftBody& body);

    unsigned int muiChainCount = 0;
    ANInertiaObjects* mpChains = nullptr;
    // The object-space position of every chain bone, chain after chain.
    BUVector3* mpAnimated = nullptr;
    uint32_t muiOptions = 0;
    bool mbPoseSeen = false;
};
