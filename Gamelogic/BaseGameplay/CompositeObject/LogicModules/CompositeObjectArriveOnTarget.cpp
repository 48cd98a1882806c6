/*
 * Throws the object on a computed arc, then follows it by clock and by distance. The launch
 * message and the launch action both end in Launch, which activates the object and posts the
 * impulsion message. Its handler, ApplyImpulsion, picks the landing point, solves for a flight
 * time, applies the impulse and requests the active state. That state fires the launch list on
 * entry and counts the flight time down to the arrival list, while redirector updates fire the
 * moving list. The target point and up offset must be computed before the flight time, which is
 * built from them.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectArriveOnTarget.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRedirector.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectArriveOnTarget::Args;
constexpr uint32_t kPassOn = 2;
constexpr uint32_t kNoState = 0xFFFF;
constexpr uint32_t kOwnObject = 0xFFFFFFFFu;
constexpr uint32_t kNoResourceName = 0xFFFFFFFFu;
// Launch speed added per step while the target is out of reach.
constexpr float kfSpeedStep = 1.0f;
// Flight time of a throw that cannot reach its target.
constexpr float kfFallbackFlightTime = 1.0f;
// Shortest flight time a throw is computed for; below it the fallback.
constexpr float kfMinFlightTime = 1e-3f;
// Squared gravity below which the throw goes straight.
constexpr float kfNoGravity = 1e-6f;
// Distance flown between two firings of the moving list.
constexpr float kfMovingStep = 1.0f;
// The impulse is applied at the centre of mass, spin as angular impulse.
constexpr unsigned int kImpulseMode = 2;
constexpr unsigned int kImpulseSpin = 1;

bool IsFinite(const BXVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

uint32_t CompositeObjectArriveOnTargetCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectArriveOnTarget, Args>(buffer, args);
}

CompositeObjectArriveOnTarget::CompositeObjectArriveOnTarget(const Args* args)
    : CompositeObjectBaseModule(STATE_COUNT, 1), mpArgs(args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&CompositeObjectArriveOnTarget::UpdateActive),
               static_cast<TransitionFn>(&CompositeObjectArriveOnTarget::EnterActive), nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

// Without a record, a field reads 0, and 0 switches the optional parts off: no ring, no random
// offsets or spin, no apex height.
float CompositeObjectArriveOnTarget::Float(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<float>(offset, 0.0f) : 0.0f;
}

uint32_t CompositeObjectArriveOnTarget::Word(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, 0) : 0;
}

CompositeObject* CompositeObjectArriveOnTarget::Owner() const
{
    return static_cast<CompositeObject*>(GetOwner());
}

// The list is named by its byte offset in the record. The length check has to come first, since
// the cast reads the list straight from the record's memory; a record too short for the field
// fires nothing.
void CompositeObjectArriveOnTarget::Fire(size_t list) const
{
    if (mpArgs == nullptr || !mpArgs->Covers(list, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* actions =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(mpArgs) + list);
    TriggerUtil::SendActions(*mpArgs, *actions, nullptr, TriggerDebugInfo{});
}

void CompositeObjectArriveOnTarget::CalculateTargetPos()
{
    const uint32_t name = Word(kArgTarget);
    const GameObjHandle target = name == kOwnObject ? kSelf : gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, name);
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 front(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(target, nullptr, &right, &up, &front, &position);
    RandGen& rand = MathUtil::smRandGen;
    const bool random = Word(kArgRandomOffsets) == 1;
    BXVector3 point(position);
    float u = 0.0f;
    // Ring mode ignores the right, up and front offsets. The point lies at the target's height, at
    // a random angle around the y axis and at a distance between the ring bounds, or on the
    // target's position when random offsets are off.
    if (Word(kArgRingMode) != 0) {
        if (random) {
            BXVector3 ring(1.0f, 0.0f, 0.0f);
            ring.RotateY(rand.Randf(0.0f, skfTwoPi));
            point = point + ring * rand.Randf(Float(kArgRingMin), Float(kArgRingMax));
        }
    } else if (random) {
        point = point + BXVector3(front) * rand.Randf(Float(kArgFront), Float(kArgFrontBound));
        point = point + BXVector3(right) * rand.Randf(Float(kArgRight), Float(kArgRightBound));
        u = rand.Randf(Float(kArgUp), Float(kArgUpBound));
    } else {
        point = point + BXVector3(front) * Float(kArgFront) + BXVector3(right) * Float(kArgRight);
        u = Float(kArgUp);
    }
    const float apex = Float(kArgApexHeight);
    // Capping the offset keeps apex minus offset from going negative in ApplyImpulsion: apex 3
    // with offset 5 gives u = 3, which leaves a height of 0 above the target point.
    if (apex > 0.0f && u >= apex)
        u = apex;
    mfUpOffset = u;
    mTargetPoint = point + BXVector3(up) * u;
}

// The smaller flight time at the lowest launch speed, stepped up to the
// maximum, that reaches d; the fallback when none does.
float CompositeObjectArriveOnTarget::FlightTime(const BXVector3& d, const BXVector3& g) const
{
    // Putting v = d/t - g*t/2 into |v| = speed gives a quadratic in T = t^2: gg/4*T^2 - (d*g +
    // speed^2)*T + dd = 0. A negative discriminant means the speed is too low for d. With g = (0,
    // -10, 0) and d = (10, 0, 0), speed 5 gives 625 - 10000; at speed 10, b is -100 and the
    // discriminant 0, so T = 100/50 = 2 and t is about 1.41.
    const float gg = g.SquaredLength();
    const float dd = d.SquaredLength();
    const float maxSpeed = Float(kArgMaxSpeed);
    float v = Float(kArgLaunchSpeed);
    if (gg <= kfNoGravity) {
        // No gravity to bend the throw: straight at the launch speed.
        const float speed = std::min(v, maxSpeed);
        return speed > 0.0f ? std::sqrt(dd) / speed : kfFallbackFlightTime;
    }
    auto discriminant = [&](float speed, float& b) {
        b = -(d * g) - speed * speed;
        return b * b - gg * dd;
    };
    float b = 0.0f;
    float disc = discriminant(std::min(v, maxSpeed), b);
    while (disc < 0.0f && v < maxSpeed) {
        v += kfSpeedStep;
        disc = discriminant(std::min(v, maxSpeed), b);
    }
    if (disc < 0.0f)
        return kfFallbackFlightTime;
    const float root = std::sqrt(disc);
    const float halfGG = gg / 2.0f;
    const float t2 = std::min((-b - root) / halfGG, (-b + root) / halfGG);
    // A T of 0 or less is no usable time; it goes back as it is, and the caller's minimum turns it
    // into the fallback.
    return t2 > 0.0f ? std::sqrt(t2) : t2;
}

void CompositeObjectArriveOnTarget::ApplyImpulsion()
{
    CompositeObject* owner = Owner();
    if (owner != nullptr)
        owner->GetPhysicHelper().UseContext(kRedirectorContext);
    BUVector3 own(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &own);
    const BXVector3 p(own);
    CalculateTargetPos();
    const BXVector3 d = mTargetPoint - p;
    BXVector3 g;
    if (owner != nullptr) {
        if (const auto* settings = owner->GetPhysicHelper().GetSettings())
            g = BXVector3(settings->mafGravity[0], settings->mafGravity[1], settings->mafGravity[2]);
    }
    float t = FlightTime(d, g);

    // An apex height puts the top of the arc h above the target point.
    const float apex = Float(kArgApexHeight);
    const float gl = std::sqrt(g.SquaredLength());
    // The time is the climb to the top plus the fall to the target point. With gravity 10, a
    // target 15 higher and h = 5, the climb speed is sqrt(2*10*20) = 20 and t = (20 + 10)/10 = 3.
    // This replaces the result of FlightTime, so the maximum speed does not bound such a throw. A
    // top below the body has no real root and keeps the earlier time.
    if (apex > 0.0f && gl * gl > kfNoGravity) {
        const float h = apex - mfUpOffset;
        const float rise = d * (-g / gl);
        if (rise + h >= 0.0f && h >= 0.0f) {
            const float vy0 = std::sqrt(2.0f * gl * (rise + h));
            t = (vy0 + std::sqrt(2.0f * gl * h)) / gl;
        }
    }
    // Catches NaN and near-zero times before d is divided by t. A target at the body's own
    // position gives t = 0, for example, and so gets the fallback time.
    if (!std::isfinite(t) || t <= kfMinFlightTime)
        t = kfFallbackFlightTime;

    mfFlightTime = t;
    mfFlightTimeLeft = t;
    // Solves d = v*t + g*t^2/2 for v; the mass then turns the velocity change into an impulse, so
    // the arc holds for a body that starts at rest. For d = (10, 0, 0), g = (0, -10, 0) and t = 2,
    // v is (5, 10, 0).
    const BXVector3 velocity = d / t - g * (t / 2.0f);
    const BXVector3 impulse = velocity * gpAPIPhysic->GetMass(kSelf, nullptr);

    RandGen& rand = MathUtil::smRandGen;
    BXVector3 spin(Float(kArgSpinX), Float(kArgSpinX + 4), Float(kArgSpinX + 8));
    if (Word(kArgRandomSpin) != 0) {
        spin.x = rand.Randf(Float(kArgSpinX), Float(kArgSpinBoundX));
        spin.y = rand.Randf(Float(kArgSpinX + 4), Float(kArgSpinBoundX + 4));
        spin.z = rand.Randf(Float(kArgSpinX + 8), Float(kArgSpinBoundX + 8));
    }
    // A non-finite impulse or spin is kept from the physics, but the active state is requested
    // either way, so the lists and the countdown still run.
    if (IsFinite(impulse) && IsFinite(spin)) {
        const BUVector3 applied = impulse;
        const BUVector3 turned = spin;
        gpAPIPhysic->ApplyImpulse(kSelf, nullptr, applied, kImpulseMode, &turned, kImpulseSpin);
    }
    SetNextState(STATE_ACTIVE, 0);
}

void CompositeObjectArriveOnTarget::EnterActive(uint32_t)
{
    Fire(kArgLaunchList);
}

void CompositeObjectArriveOnTarget::UpdateActive(float dt)
{
    // Arrival is a matter of time, not of contact: the list fires on the first step that takes the
    // time left below 0, wherever the body is. With 0.5 left and steps of 0.25 that is the third
    // step. Leaving the state then ends the countdown.
    mfFlightTimeLeft -= dt;
    if (mfFlightTimeLeft < 0.0f) {
        Fire(kArgArrivalList);
        SetNextState(STATE_ARRIVED, 0);
    }
}

void CompositeObjectArriveOnTarget::HandlePSRedirectorUpdate(const PSRedirector_Update_MsgData& msg)
{
    const GameObjHandle other = msg.side == PSRedirector_Update_MsgData::kSideA ? msg.ownerB : msg.ownerA;
    if (GetCurrentState(0) == kNoState || other != kNoGameObjHandle)
        return;
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    const BXVector3 now(position);
    // The distance is measured straight from the last firing point, not along the path. At 0.4
    // units per update in a straight line, the list fires on the third update, at 1.2, and
    // measuring starts again from there.
    if ((now - mLastPosition).SquaredLength() >= kfMovingStep * kfMovingStep) {
        mLastPosition = now;
        Fire(kArgMovingList);
    }
}

uint32_t CompositeObjectArriveOnTarget::Launch()
{
    // A relaunch in flight gives up the active state first, so that the coming impulsion can enter
    // it afresh and fire the launch list again.
    if (GetCurrentState(0) == STATE_ACTIVE)
        SetNextState(kNoState, 0);
    gpAPIGameObj->Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgApplyImpulsion, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
    return 1;
}

void CompositeObjectArriveOnTarget::Activate(LogicModuleEnabled_MsgData& data)
{
    CompositeObjectBaseModule::Activate(data);
}

void CompositeObjectArriveOnTarget::Deactivate(LogicModuleDisabled_MsgData& data)
{
    SetNextState(kNoState, 0);
    if (CompositeObject* owner = Owner())
        owner->GetPhysicHelper().ReleaseContext(kRedirectorContext);
    CompositeObjectBaseModule::Deactivate(data);
}

uint32_t CompositeObjectArriveOnTarget::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case CompositeObject::kMsgPhysicsMask:
        if (data != nullptr)
            *static_cast<uint32_t*>(data) |= CompositeObjectPhysicHelper::kNeedRedirector;
        return kPassOn;
    case kMsgLaunch:
        return Launch();
    case kMsgApplyImpulsion:
        ApplyImpulsion();
        return 1;
    // A null payload, the all-ones name or a name without a usable block keeps the current
    // arguments, and the answer is 1 all the same. The new record is used in place, so its
    // resource has to stay loaded while the module reads from it.
    case kMsgSetArgs: {
        const uint32_t name = data != nullptr ? *static_cast<const uint32_t*>(data) : kNoResourceName;
        if (name != kNoResourceName) {
            const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
            const GLParamBlock* block =
                resource != kNoResourceHandle ? gpAPIResource->GetParamBlock(resource, 0) : nullptr;
            if (block != nullptr && block->GetData() != nullptr)
                mpArgs = static_cast<const Args*>(block->GetData());
        }
        return 1;
    }
    case PSRedirector::kMsgUpdate:
        if (!HasFlags(kFlagActive))
            break;
        if (data != nullptr)
            HandlePSRedirectorUpdate(*static_cast<const PSRedirector_Update_MsgData*>(data));
        return kPassOn;
    default:
        break;
    }
    return CompositeObjectBaseModule::HandleMessage(id, data);
}

uint32_t CompositeObjectArriveOnTarget::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr && context->mpAction->muiTypeId == kActionLaunch)
        return Launch();
    return CompositeObjectBaseModule::HandleAction(context);
}
