/*
 * Play builds a soft body for each chain with usable bones and links its particles. An update
 * first goes over all chains to store the animated bone places and link lengths from the input,
 * then copies the input to the output, and last walks each chain from root to tip, pulling
 * particle k and turning bone k - 1 toward it. Two layouts must agree between play and update: the
 * order in which links are made, and the chain-after-chain order of mpAnimated.
 */
#include "Engine/Animation/AnimType/Procedural/ANProceduralInertia.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTargetInfo.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcInertia.h"
#include "Engine/Animation/TreeStruct/ANTree.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/Physic/PSSoftBody.h"
#include "Engine/Physic/SBParticleChildParams.h"
#include "Engine/Physic/SBSoftBodyMgr.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

// Below these squared lengths a pull or a speed counts as none.
constexpr float kNoPullSq = 1e-6f;
constexpr float kNoSpeedSq = 1e-5f;
// Below this length a direction is degenerate.
constexpr float kTinyLength = 1e-6f;

BUVector3 WorldPosition(ANAnimationHandler& handler, const ANAnimBuffer* pose, unsigned int bone)
{
    BUMatrix world;
    ANUtils::ComputeWorldMatrix(handler, pose, bone, &world);
    return world.GetRow(3);
}

// v without its component along the unit axis n.
BUVector3 Without(const BUVector3& v, const BUVector3& n)
{
    return v - n * v.Dot(n);
}

// A vector too short to have a direction is left unchanged and reported with false, so callers can
// choose another one.
bool Normalised(BUVector3& v)
{
    const float length = v.Length();
    if (length < kTinyLength)
        return false;
    v = v * (1.0f / length);
    return true;
}

// The chain's soft body, null when it has none.
PSSoftBody* BodyOf(const ANInertiaObjects& chain)
{
    return chain.mhSoftBody != kNoSoftBodyHandle ? SBSoftBodyMgr::GetSoftBody(chain.mhSoftBody) : nullptr;
}

} // namespace

// Frees the arrays alone; the soft body belongs to the manager, and ANProceduralInertia's
// destructor gives it back.
ANInertiaObjects::~ANInertiaObjects()
{
    delete[] mpBones;
    delete[] mpConstraints;
}

// The bodies go first because their handles live in the chain array. The manager may already be
// gone at this point, hence the null test.
ANProceduralInertia::~ANProceduralInertia()
{
    for (unsigned int i = 0; i < muiChainCount; ++i) {
        if (mpChains[i].mhSoftBody != kNoSoftBodyHandle && gpSoftBodyMgrPtr != nullptr)
            gpSoftBodyMgrPtr->DestroySpringSystem(mpChains[i].mhSoftBody);
    }
    delete[] mpChains;
    delete[] mpAnimated;
}

void ANProceduralInertia::PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count)
{
    ANProcedural::PlayProc(handler, params, count);
    const auto& record = *static_cast<const AnimCueProcInertia*>(params);
    const ANAnimBuffer* pose = handler.GetTopTree().GetBuffer(handler);
    muiOptions = record.muiOptions;
    // Until an input has held a chain bone, the stored places are just zeros and FollowChain must
    // not pull toward them.
    mbPoseSeen = false;
    const bool arrays = record.mpBoneCounts != nullptr && record.mppBones != nullptr;
    mpChains = arrays ? new (std::nothrow) ANInertiaObjects[record.muiChainCount] : nullptr;
    // A failed allocation or missing arrays give a count of zero, so the loops over chains do
    // nothing.
    muiChainCount = mpChains != nullptr ? record.muiChainCount : 0;
    unsigned int bones = 0;
    for (unsigned int i = 0; i < muiChainCount; ++i) {
        PlayChain(handler, record, i, pose);
        bones += mpChains[i].muiBoneCount;
    }
    // At least one entry is asked for, so a null pointer here means a failed allocation and not an
    // empty set of chains.
    mpAnimated = new (std::nothrow) BUVector3[bones > 0 ? bones : 1];
    for (unsigned int i = 0; mpAnimated != nullptr && i < bones; ++i)
        mpAnimated[i] = BUVector3(0.0f, 0.0f, 0.0f);
}

void ANProceduralInertia::PlayChain(ANAnimationHandler& handler, const AnimCueProcInertia& record, unsigned int i,
                                    const ANAnimBuffer* pose)
{
    const uint32_t n = record.mpBoneCounts[i];
    const uint32_t* bones = record.mppBones[i];
    // The bone limit guards the link array: 65 bones make 2 * 65 - 3 = 127 links, which fit in
    // kMaxLinks.
    const bool fits = n >= 1 && n <= kMaxChainBones && bones != nullptr && pose != nullptr &&
                      std::all_of(bones, bones + n, [&](uint32_t b) { return b < handler.GetBoneCount(); });
    ANInertiaObjects& chain = mpChains[i];
    if (!fits || gpSoftBodyMgrPtr == nullptr)
        return;
    chain.mpBones = new (std::nothrow) uint32_t[n];
    chain.mpConstraints = new (std::nothrow) ANInertiaConstraint[n];
    if (chain.mpBones == nullptr || chain.mpConstraints == nullptr)
        return;
    // Set once both arrays exist, so a chain with a count above zero has its bones and
    // constraints. An early return leaves it at zero.
    chain.muiBoneCount = n;
    for (uint32_t k = 0; k < n; ++k) {
        chain.mpBones[k] = bones[k];
        ANInertiaConstraint& constraint = chain.mpConstraints[k];
        // The last bone has no particle after it to turn toward, so its constraint is not set up.
        if (k + 1 < n)
            constraint.mConstraint.Init(handler, bones[k], record.miConstraintSet, true);
        // A radius of zero turns the limit off in Pull.
        constraint.mfLimitRadius = record.mppLimitRadii != nullptr && record.mppLimitRadii[i] != nullptr
                                       ? record.mppLimitRadii[i][k]
                                       : 0.0f;
        ANUtils::ComputeModelObjSpaceMatrix(handler, bones[k], true, &constraint.mBind);
    }
    // No broad-phase box: the anchor places particle 0 itself.
    const SoftBodyHandle handle = gpSoftBodyMgrPtr->CreateSpringSystem(SB_SPRINGSYSTEM_PLAIN, nullptr,
                                                                       PSSoftBody::kFlagDetached);
    PSSoftBody* body = SBSoftBodyMgr::GetSoftBody(handle);
    if (body == nullptr || !body->AllocSpringParticles(n))
        return;
    chain.mhSoftBody = handle;
    // Gravity holds three floats per chain, so chain 2 reads entries 6, 7 and 8.
    if (record.mpGravity != nullptr)
        body->mGravity = BUVector3(record.mpGravity[3 * i], record.mpGravity[3 * i + 1], record.mpGravity[3 * i + 2]);
    if (record.mpDamping != nullptr)
        body->mfDamping = record.mpDamping[i];
    if (record.mpStiffness != nullptr)
        body->mfLinkStiffness = record.mpStiffness[i];
    if (record.mpParticleRadius != nullptr)
        body->mfParticleRadius = record.mpParticleRadius[i];
    if (record.mpObjCollisionFlags != nullptr)
        body->muiObjCollisionFlags = record.mpObjCollisionFlags[i];
    if (record.mpEnvCollisionFlags != nullptr)
        body->muiEnvCollisionFlags = record.mpEnvCollisionFlags[i];
    body->muiIterations = 1;
    body->mbLinksDirty = 1;
    body->SetOwner(handler.GetObject());
    for (uint32_t k = 0; k < n; ++k) {
        SBSpringParticle& particle = body->Particle(k);
        // Equal current and previous places start the particle without any motion of its own.
        particle.position = particle.previous = WorldPosition(handler, pose, bones[k]);
        // Zero mass with zero inverse mass marks particle 0 as immovable. The last particle weighs
        // 5, for an inverse of 0.2, and those between weigh 1.
        particle.mass = k == 0 ? 0.0f : (k + 1 == n ? kLastMass : 1.0f);
        particle.inverseMass = k == 0 ? 0.0f : 1.0f / particle.mass;
        // Each particle links to its neighbour first and then to the second one back: 0-1, 1-2,
        // 0-2, 2-3, 1-3. StoreLinkLengths fills its array in this same order.
        if (k >= 1)
            body->CreateNewLink(k - 1, k);
        if (k >= 2)
            body->CreateNewLink(k - 2, k);
    }
    body->FinalizeInit();
    if (n > 1 && handler.GetObject() != nullptr)
        body->ParticleAddChild({handler.GetObject()->GetHandle(), nullptr, 0, 0, bones[0], BUVector3(0, 0, 0)});
}

int ANProceduralInertia::UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update)
{
    const ANAnimBuffer* input = update.mpInput;
    BUVector3* positions = mpAnimated;
    // Without an input the places and link lengths of the last one stay in use, and the second
    // pass still runs.
    if (input != nullptr && positions != nullptr) {
        for (unsigned int i = 0; i < muiChainCount; ++i) {
            PSSoftBody* body = BodyOf(mpChains[i]);
            if (body != nullptr)
                StoreLinkLengths(handler, *input, mpChains[i], positions, *body);
            // Moves on even for a chain without a body, since its bones hold their share of the
            // array too.
            positions += mpChains[i].muiBoneCount;
        }
        // Has to come before the second pass, which works out parent matrices from the output and
        // overwrites bones in it.
        Buffer::Copy(handler, *update.mpOutput, *input);
    }
    positions = mpAnimated;
    for (unsigned int i = 0; positions != nullptr && i < muiChainCount; ++i) {
        PSSoftBody* body = BodyOf(mpChains[i]);
        if (body != nullptr)
            FollowChain(handler, update, mpChains[i], positions, *body);
        positions += mpChains[i].muiBoneCount;
    }
    return 1;
}

void ANProceduralInertia::StoreLinkLengths(ANAnimationHandler& handler, const ANAnimBuffer& input,
                                           const ANInertiaObjects& chain, BUVector3* positions, PSSoftBody& body)
{
    float lengths[kMaxLinks];
    // Links of bones the input lacks keep this value, which leaves their length as it was.
    std::fill(lengths, lengths + kMaxLinks, PSSoftBody::kKeepLinkDistance);
    unsigned int entry = 0;
    for (uint32_t l = 0; l < chain.muiBoneCount; ++l) {
        const bool held = input.IsPresent(chain.mpBones[l]);
        if (held) {
            mbPoseSeen = true;
            BUMatrix objectSpace;
            ANUtils::ComputeObjSpaceMatrix(handler, input, chain.mpBones[l], &objectSpace);
            positions[l] = objectSpace.GetRow(3);
        }
        // The entry counter advances for absent bones as well, so the lengths stay in step with
        // the links. Bone 1 fills entry 0, bone 2 entries 1 and 2, bone 3 entries 3 and 4.
        for (uint32_t back = 1; back <= 2 && back <= l; ++back, ++entry) {
            if (held)
                lengths[entry] = (positions[l] - positions[l - back]).Length();
        }
    }
    body.SetLinkDistance(lengths);
}

void ANProceduralInertia::FollowChain(ANAnimationHandler& handler, ANProcUpdate& update,
                                      const ANInertiaObjects& chain, const BUVector3* positions, PSSoftBody& body)
{
    if (chain.muiBoneCount < 2)
        return;
    BUMatrix object;
    ANProcTargetInfo::GetObjectMatWS(handler, object);
    BUVector3 from = body.Particle(0).position;
    // Root to tip matters: each turn builds on the parent matrices of bones already written, and
    // starts from the particle place the previous turn handed on in from.
    for (uint32_t k = 1; k < chain.muiBoneCount; ++k) {
        if (mbPoseSeen) {
            BUVector3 animated;
            object.TransformPoint(animated, positions[k]);
            Pull(handler, chain.mpConstraints[k], animated, body, k);
        }
        Turn(handler, update, chain, k, from, body);
    }
    // The last bone shows the turn of the bone before it.
    const uint32_t last = chain.mpBones[chain.muiBoneCount - 1];
    const uint32_t before = chain.mpBones[chain.muiBoneCount - 2];
    WriteBone(*update.mpOutput, last, update.mpOutput->mpTransforms[before]);
}

void ANProceduralInertia::Pull(ANAnimationHandler& handler, const ANInertiaConstraint& constraint,
                               const BUVector3& animated, PSSoftBody& body, unsigned int k)
{
    SBSpringParticle& particle = body.Particle(k);
    // At a partial weight the particle is moved directly instead of by force. A weight of 0.25
    // takes it 0.75 of the way to its animated place, and the matching previous place drops the
    // motion it had.
    if (mfProcWeight != 1.0f) {
        particle.position = particle.position + (animated - particle.position) * (1.0f - mfProcWeight);
        particle.previous = particle.position;
        return;
    }
    if (constraint.mfLimitRadius > 0.0f) {
        BUMatrix object;
        ANProcTargetInfo::GetObjectMatWS(handler, object);
        BUMatrix bind;
        constraint.mBind.Multiply(bind, object);
        const BUVector3 centre = bind.GetRow(3);
        // Taking off the particle's radius keeps its whole sphere inside the limit. With a limit
        // of 10 and a radius of 2, a particle 12 from the centre is brought back to 8.
        const float reach = constraint.mfLimitRadius - body.mfParticleRadius;
        BUVector3 out = particle.position - centre;
        // With no reach left the particle sits on the centre itself. This comes before the pull so
        // that the pull is measured from the limited place.
        if (reach <= 0.0f || out.Length() >= reach)
            particle.position = reach <= 0.0f || !Normalised(out) ? centre : centre + out * reach;
    }
    BUVector3 pull = animated - particle.position;
    const float pullSq = pull.LengthSq();
    // Also keeps the division by the pull's length below away from zero.
    if (pullSq <= kNoPullSq)
        return;
    const float speedSq = particle.velocity.LengthSq();
    const float speed = speedSq <= kNoSpeedSq ? 0.0f : std::sqrt(speedSq);
    // The spring grows with the square of the distance. Mass 1, distance 0.5 and speed 4 give 80 *
    // 0.5 * 0.25 - 0.5 * 4 = 8. The floor at zero lets damping weaken the pull but not turn it
    // into a push.
    const float force = std::fmax(0.0f, particle.mass * (kSpring * 0.5f * pullSq - kDamping * speed));
    particle.force = particle.force + pull * (force / std::sqrt(pullSq));
}

void ANProceduralInertia::Turn(ANAnimationHandler& handler, ANProcUpdate& update, const ANInertiaObjects& chain,
                               unsigned int k, BUVector3& from, PSSoftBody& body)
{
    const uint32_t bone = chain.mpBones[k - 1];
    const BUVector3 to = body.Particle(k).position;
    CMTransforms transforms = StartTransform(handler, update, bone);
    if (muiOptions & AnimCueProcInertia::kOptionConstraintTurn) {
        // Built on the output pose, so the turns already given to bones nearer the root count.
        ANProcTargetInfo info(bone, update.mpOutput);
        info.SetTarget(to);
        info.RotateChild(handler, chain.mpConstraints[k - 1].mConstraint, transforms);
    } else {
        const unsigned int parent = handler.GetHierarchy()->GetNodes()[bone].muiParent;
        BUMatrix parentWorld;
        // A bone without a parent in the skeleton is turned relative to the object itself.
        if (parent < handler.GetBoneCount())
            ANUtils::ComputeWorldMatrix(handler, update.mpOutput, parent, &parentWorld);
        else
            ANProcTargetInfo::GetObjectMatWS(handler, parentWorld);
        const BUVector3 d = to - from;
        // Builds a frame whose x axis runs along the segment and whose y axis is square to the
        // parent's z axis. For an unrotated parent and d = (2, 0, 0) the rows come out as x, y and
        // z, which is no turn at all.
        BUVector3 up = parentWorld.GetRow(2);
        BUVector3 a = Normalised(up) ? Without(d, up) : d;
        // A segment along the parent's z axis has nothing left across it, so the parent's x axis
        // fixes the sideways direction.
        if (a.Length() < kTinyLength)
            a = parentWorld.GetRow(0);
        BUVector3 c = up ^ a;
        BUVector3 e = Without(d, Normalised(c) ? c : BUVector3(0, 0, 0));
        if (e.Length() < kTinyLength)
            e = a;
        BUVector3 f = e ^ c;
        // If an axis still has no length, the rotation from StartTransform stays.
        if (Normalised(e) && Normalised(c) && Normalised(f)) {
            BUMatrix world;
            world.SetIdentity();
            world.SetRow(0, e);
            world.SetRow(1, c);
            world.SetRow(2, f);
            BUMatrix inverse;
            parentWorld.Invert(inverse);
            // Only the rotation is wanted, so the parent's position is dropped before the product.
            inverse.SetRow(3, BUVector3(0, 0, 0));
            BUMatrix local;
            // Rows multiply from the left, so world times the parent's inverse gives the rotation
            // relative to the parent.
            world.Multiply(local, inverse);
            BUQuaternion rotation;
            // Takes out scale brought in by the parent, as a quaternion can hold rotation alone.
            local.Normalize();
            local.ToQuat(rotation);
            transforms.mafRotation[0] = rotation.x;
            transforms.mafRotation[1] = rotation.y;
            transforms.mafRotation[2] = rotation.z;
            transforms.mafRotation[3] = rotation.w;
        }
    }
    // Keeps the direction of the bone's offset but gives it the distance between the two
    // particles. A zero offset has no direction and stays zero.
    if (muiOptions & AnimCueProcInertia::kOptionStretch) {
        BUVector3 offset(transforms.mafTranslation[0], transforms.mafTranslation[1], transforms.mafTranslation[2]);
        if (Normalised(offset)) {
            offset = offset * (to - from).Length();
            transforms.mafTranslation[0] = offset.x;
            transforms.mafTranslation[1] = offset.y;
            transforms.mafTranslation[2] = offset.z;
        }
    }
    WriteBone(*update.mpOutput, bone, transforms);
    // The constraint may stop the bone short of the particle, so the particle is put where the
    // next bone really ended up. This needs the bone written first, because the place is read from
    // the output.
    if (muiOptions & AnimCueProcInertia::kOptionConstraintTurn)
        body.Particle(k).position = WorldPosition(handler, update.mpOutput, chain.mpBones[k]);
    from = body.Particle(k).position;
}
