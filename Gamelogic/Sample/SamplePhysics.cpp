/*
 * Runs a small physics scene from one state function, Update, which adds up the step times in
 * mfTime and decides by it when to drop the bodies, watch the crates and cast a ray. The drop
 * happens once and sets mbDropped, which opens the watch on the crates from the next step. That
 * watch compares each crate's vertical velocity with the one kept from the step before, and a
 * crate that has landed is not looked at again. Bodies are found by name at each use, so no object
 * handle is held between steps.
 */
#include "Gamelogic/Sample/SamplePhysics.h"

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Util/VFXActionArgs.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Sample/SampleSoundLayout.h"
#include "host_runtime.h"

namespace {

using namespace samplephysics;

constexpr uint32_t kPhysicsState = 0;
// What the ray meets: every object and every environment material.
constexpr uint32_t kEverything = 0xFFFFFFFFu;
// A falling body only gains downward speed: one that loses more than this
// in a step has met something.
constexpr float kImpactSlowing = 0.5f;

BUVector3 Vector(const std::array<float, 3>& v)
{
    return BUVector3(v[0], v[1], v[2]);
}

GameObjHandle Find(const char* name)
{
    return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(name));
}

// The decal request among the own object's parameter blocks, or null.
const ParamDescBlocks::FXCreateDecalActionArgs* ImpactMarkRequest()
{
    // Blocks may carry arguments of other types, so the type id is compared before the cast. The
    // first match wins; blocks without data are passed over.
    const uint32_t blocks = GLAPIGameObj::GetParamBlockCount(kSelf, nullptr);
    for (uint32_t i = 0; i < blocks; ++i) {
        const auto* block = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(kSelf, nullptr, i));
        const BaseArgs* args = block != nullptr ? block->GetData() : nullptr;
        if (args != nullptr && args->muiTypeId == ParamDescBlocks::FXCreateDecalActionArgs::kId)
            return static_cast<const ParamDescBlocks::FXCreateDecalActionArgs*>(args);
    }
    return nullptr;
}

// A level may hold only some of the bodies: the others are left out.
void Drop(const Body& body)
{
    const GameObjHandle object = Find(body.name);
    if (object == kNoGameObjHandle)
        return;
    const BUVector3 at = Vector(body.drop);
    GLAPIGameObj::SetPos(object, nullptr, nullptr, nullptr, &at);
    gpAPIPhysic->SetBodyActivationState(object, nullptr, PSBody::kStateActive);
    gpAPIPhysic->SetLinearVelocity(object, nullptr, Vector(body.velocity));
}

// The pivot in each body's own frame: the bodies are not turned at the drop.
void JoinParts(const Joint& joint)
{
    const Body& a = kBodies[joint.a];
    const Body& b = kBodies[joint.b];
    const GameObjHandle objectA = Find(a.name), objectB = Find(b.name);
    // A joint needs both its bodies; with one of them left out of the level, the other falls free.
    if (objectA == kNoGameObjHandle || objectB == kNoGameObjHandle)
        return;
    const BUVector3 pivot = Vector(joint.pivot);
    // For the torso and the head the pivot's height is 6.45: less the torso's 6.0 that is 0.45,
    // the top of its box, and less the head's 6.7 it is -0.25, just below its sphere of radius
    // 0.22.
    const BUVector3 pivotA = pivot - Vector(a.drop);
    const BUVector3 pivotB = pivot - Vector(b.drop);
    gpAPIPhysic->ConstraintCreatePointToPoint(objectA, pivotA, objectB, &pivotB, true);
}

} // namespace

SamplePhysics::SamplePhysics(const BaseArgs* args) : BaseLogic(1, args) {}

void SamplePhysics::Init()
{
    mfNextRay = kRayInterval;
    muiImpact = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, BUCRCGenerate(samplesound::kImpactEvent));
    SetStateFn(kPhysicsState, static_cast<StepFn>(&SamplePhysics::Update), nullptr, nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetNextState(kPhysicsState, kExecutingSlot);
}

void SamplePhysics::Update(float step)
{
    // The crates are watched before the drop is tried, so the step that drops them does not also
    // listen; the first comparison comes one step later.
    mfTime += step;
    if (mbDropped)
        ListenForImpacts();
    if (!mbDropped && mfTime >= kDropDelay)
        DropBodies();
    if (mfTime < mfNextRay)
        return;
    // Adding the interval to the due time, not to mfTime, keeps the rays from drifting: one cast
    // at 1.02 s still leaves the next due at 2.0 s. At most one ray is cast a step, so after a
    // very long step the late ones follow in the next steps.
    mfNextRay += kRayInterval;
    CastRay();
}

void SamplePhysics::DropBodies()
{
    for (const Body& body : kBodies)
        Drop(body);
    // The joints come after all the bodies are placed, because their pivots are worked out from
    // the drop points.
    for (const Joint& joint : kJoints)
        JoinParts(joint);
    // Set even when the level holds none of the bodies, so the drop is tried only once.
    mbDropped = true;
}

void SamplePhysics::ListenForImpacts()
{
    for (uint32_t i = 0; i < kCrateCount; ++i) {
        if (mabLanded[i])
            continue;
        const Body& crate = kBodies[kCrates[i]];
        const GameObjHandle object = Find(crate.name);
        if (object == kNoGameObjHandle)
            continue;
        BUVector3 velocity(0.0f, 0.0f, 0.0f);
        gpAPIPhysic->GetLinearVelocity(object, nullptr, velocity);
        // Falling velocity is negative and grows more so, which keeps this false in free fall.
        // After a step at -8.0 the limit is -7.5: -7.6 counts as still falling, -7.4 as the
        // impact. mafFall starts at 0, the crates' own start velocity.
        if (velocity.y > mafFall[i] + kImpactSlowing) {
            mabLanded[i] = true;
            AudioUtil::TriggerAudioEvent(muiImpact, object, AudioUtil::kWholeObjectKey, object, 0);
            ThrowSparks(crate, object);
            MarkTheStreet(object);
            // The time is counted from the planned drop at 0.5 s, so an impact at mfTime 1.45 is
            // written as 0.950 s.
            host::LogInfo("SamplePhysics: %s's first impact after %.3f s", crate.name, mfTime - kDropDelay);
        }
        mafFall[i] = velocity.y;
    }
}

// A copy of the street's spark template at the crate's foot, facing up;
// nothing when the street has no template.
void SamplePhysics::ThrowSparks(const Body& crate, GameObjHandle object) const
{
    const GameObjHandle sparks = Find(kImpactSparksName);
    if (sparks == kNoGameObjHandle)
        return;
    BUVector3 at(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &at);
    // The size holds half extents, so taking its height from the centre gives the underside:
    // CrateA with its centre at 0.5 has its foot at 0.
    const BXVector3 foot(at.x, at.y - crate.size[1], at.z);
    const BXVector3 up(0.0f, 1.0f, 0.0f), ahead(0.0f, 0.0f, 1.0f);
    VFXUtil::SpawnObject(sparks, 0, &foot, &up, &ahead, kNoGameObjHandle, VFXUtil::kNoBone, false,
                         GLAPIGameObj::GetGameObj(kSelf, nullptr));
}

// The decal the object's request describes, under the crate; nothing
// without a request.
void SamplePhysics::MarkTheStreet(GameObjHandle object) const
{
    if (const ParamDescBlocks::FXCreateDecalActionArgs* request = ImpactMarkRequest())
        VFXUtil::CreateDecal(*request, object);
}

void SamplePhysics::CastRay()
{
    PSRayIntersectionIn ray;
    ray.start = Vector(kRayStart);
    ray.rayVector = Vector(kRayVector);
    ray.objectMask = kEverything;
    ray.environmentMask = kEverything;
    PSRayIntersectionOut hit;
    gpAPIPhysic->RayIntersect(ray, hit);
    ++muiRays;
    const char* met = hit.result == PSRayIntersectionOut::kResultObject        ? "a body"
                      : hit.result == PSRayIntersectionOut::kResultEnvironment ? "the street"
                                                                              : "nothing";
    // The point is written whatever the result, so read it together with what was met.
    host::LogInfo("SamplePhysics: ray %u met %s at (%.3f, %.3f, %.3f)", muiRays, met, hit.point.x, hit.point.y,
                  hit.point.z);
}
