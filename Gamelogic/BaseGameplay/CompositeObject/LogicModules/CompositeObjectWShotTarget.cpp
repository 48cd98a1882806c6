/*
 * Makes a composite object targetable, if wanted only while the hero stands on certain sides of
 * it, and sends action lists when targeting starts, stops or a web shot hits. Enable and Disable
 * govern the whole module through mbRunning, while TargetingOn and TargetingOff switch only
 * mTarget and track it in mbTargeting. While running with sides, a state on kStateLayer refreshes
 * mbSideValid at intervals, and its post-update turns targeting on or off to match. Messages read
 * or set the priority, test the side and supply the aim point, using the same fields.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectWShotTarget.h"

#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectWShotTarget::Args;
using Side = CompositeObjectWShotTarget::Side;
using SideArray = GLArgBlockArray<Side>;
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kGroupCanBeHit = 0x20;
// Hero offsets shorter than this (squared) are used as they are.
constexpr float kMinSquaredOffset = 1e-12f;

// Returns null when there are no arguments or the block is too short, so callers must check the
// result or already know that sides exist.
const SideArray* Sides(const Args* args)
{
    if (args == nullptr || !args->Covers(CompositeObjectWShotTarget::kArgSides, sizeof(SideArray)))
        return nullptr;
    return reinterpret_cast<const SideArray*>(reinterpret_cast<const uint8_t*>(args) +
                                              CompositeObjectWShotTarget::kArgSides);
}

} // namespace

uint32_t CompositeObjectWShotTargetCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectWShotTarget, Args>(buffer, args);
}

CompositeObjectWShotTarget::CompositeObjectWShotTarget(const Args* args)
    : CompositeObjectBaseModule(STATE_COUNT, kLayerCount), mpArgs(args)
{
    SetStateFn(STATE_SIDE_RESTRICTIONS, static_cast<StepFn>(&CompositeObjectWShotTarget::UpdateSideRestrictions),
               static_cast<TransitionFn>(&CompositeObjectWShotTarget::EnterSideRestrictions),
               static_cast<TransitionFn>(&CompositeObjectWShotTarget::ExitSideRestrictions), nullptr, nullptr,
               static_cast<StepFn>(&CompositeObjectWShotTarget::PostUpdateSideRestrictions),
               BaseObjectStateEntry::kNoParent);
    if (mpArgs != nullptr)
        muiPriority = mpArgs->ReadField<uint32_t>(kArgPriority, kDefaultPriority);
    // IsValidSide dereferences Sides(mpArgs) without a null test, so a non-zero muiSideCount has
    // to mean that the array is there.
    if (const SideArray* sides = Sides(mpArgs))
        muiSideCount = sides->GetCount(*mpArgs);
}

uint32_t CompositeObjectWShotTarget::Word(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, 0) : 0;
}

void CompositeObjectWShotTarget::Fire(size_t list) const
{
    if (mpArgs == nullptr || !mpArgs->Covers(list, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* actions =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(mpArgs) + list);
    TriggerUtil::SendActions(*mpArgs, *actions, nullptr, TriggerDebugInfo{});
}

void CompositeObjectWShotTarget::OnModuleRegistered()
{
    mTarget.RegisterOwner(this, nullptr, kSelf);
}

void CompositeObjectWShotTarget::TargetingOn()
{
    // PostUpdateSideRestrictions calls this on each pass while the side is valid; the guard keeps
    // the on list from being sent every time.
    if (mbTargeting)
        return;
    Fire(kArgOnList);
    mTarget.ActivateTargetting();
    SetNextModule(&mTarget, kTargetLayer);
    mbTargeting = true;
}

void CompositeObjectWShotTarget::TargetingOff()
{
    if (!mbTargeting)
        return;
    Fire(kArgOffList);
    mTarget.DeactivateTargetting();
    SetNextModule(nullptr, kTargetLayer);
    mbTargeting = false;
}

void CompositeObjectWShotTarget::Enable()
{
    if (mbRunning)
        return;
    // Targeting starts at once, before any side test has run; the state requested next may
    // withdraw it later.
    TargetingOn();
    SetNextState(STATE_SIDE_RESTRICTIONS, kStateLayer);
    mbRunning = true;
}

void CompositeObjectWShotTarget::Disable()
{
    if (!mbRunning)
        return;
    // Targeting is already off when the state is left, so the TargetingOff in ExitSideRestrictions
    // finds nothing to do and the off list is sent once.
    TargetingOff();
    SetNextState(kNoState, kStateLayer);
    mbRunning = false;
}

void CompositeObjectWShotTarget::Activate(LogicModuleEnabled_MsgData& data)
{
    CompositeObjectBaseModule::Activate(data);
    // The side counts as valid until the first timed test, so a result from an earlier activation
    // does not carry over.
    mbSideValid = true;
    if (Word(kArgTargetableAtActivation) != 0)
        Enable();
    else
        Disable();
    // Added even if the module starts disabled, so a later enable by action or priority message
    // needs no group change.
    gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupCanBeHit);
}

void CompositeObjectWShotTarget::Deactivate(LogicModuleDisabled_MsgData& data)
{
    CompositeObjectBaseModule::Deactivate(data);
    Disable();
}

// Tests the hero's direction from the object against each side in turn, and one match is enough.
// An object with no sides accepts every direction.
bool CompositeObjectWShotTarget::IsValidSide() const
{
    if (muiSideCount == 0)
        return true;
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 front(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(kSelf, nullptr, &right, &up, &front, &position);
    BXVector3 d = PlayerData::smHeroPos.GetTranslation() - BXVector3(position);
    // A hero almost at the object's position has no usable direction, and normalizing would divide
    // by nearly zero. The tiny offset is kept, so its dot product with any axis is close to 0.
    if (d.SquaredLength() > kMinSquaredOffset)
        d.Normalize();
    const SideArray& sides = *Sides(mpArgs);
    for (uint32_t i = 0; i < muiSideCount; ++i) {
        const Side& side = *sides.Get(i);
        const uint32_t axisNumber = side.ReadField<uint32_t>(Side::kAxis, AXIS_COUNT);
        // A missing axis field reads as AXIS_COUNT and ends up here. It rejects the hero outright,
        // without trying the sides that follow.
        if (axisNumber >= AXIS_COUNT)
            return false;
        // Axis numbers run through front, right and up in that order, and an odd number takes the
        // opposite direction of the chosen axis.
        const BUVector3& named = axisNumber < AXIS_RIGHT ? front : axisNumber < AXIS_UP ? right : up;
        const BXVector3 axis = (axisNumber % 2 != 0) ? -BXVector3(named) : BXVector3(named);
        const float halfAngle = side.ReadField<float>(Side::kHalfAngle, 0.0f);
        // Both vectors have unit length, so their dot product is the cosine of the angle between
        // them. With a half angle of 60 the limit is 0.5: a hero 45 degrees off gives 0.707 and
        // passes, one 75 degrees off gives 0.259 and does not.
        if (axis * d >= std::cos(halfAngle * skfDegToRad))
            return true;
    }
    return false;
}

void CompositeObjectWShotTarget::EnterSideRestrictions(uint32_t)
{
    // With no sides there is nothing to test, so the state is given up and targeting stays as
    // Enable left it.
    if (muiSideCount == 0)
        SetNextState(kNoState, kStateLayer);
    mfSideTimer = 0.0f;
}

void CompositeObjectWShotTarget::UpdateSideRestrictions(float dt)
{
    if (mfSideTimer >= kSideTestPeriod) {
        mbSideValid = IsValidSide();
        // Subtracting the period instead of clearing the timer keeps the overshoot: 1.25 periods
        // leave 0.25, so the tests hold their average rate. The timer starts at zero, so the first
        // test comes about one period after entry.
        mfSideTimer -= kSideTestPeriod;
    }
    mfSideTimer += dt;
}

void CompositeObjectWShotTarget::PostUpdateSideRestrictions(float)
{
    if (mbSideValid)
        TargetingOn();
    else if (Word(kArgStayOutsideSides) == 0)
        TargetingOff();
}

void CompositeObjectWShotTarget::ExitSideRestrictions(uint32_t)
{
    // Without sides the state is left right after Enable, and switching off here would cancel the
    // targeting just started.
    if (muiSideCount != 0)
        TargetingOff();
}

uint32_t CompositeObjectWShotTarget::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgIsValidSide:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = IsValidSide() ? 1 : 0;
        return 1;
    case kMsgAimPoint: {
        if (data == nullptr)
            return 0;
        const uint32_t boneName = Word(kArgAimBone);
        uint32_t bone = kNoBone;
        // Word returns 0 without arguments, which would pass as a name, so mpArgs is tested too.
        // With no bone named, kNoBone goes to Init.
        if (mpArgs != nullptr && boneName != kNoName)
            bone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, boneName);
        static_cast<PositionHelper*>(data)->Init(gpAPIGameObj->GetGameObj(kSelf, nullptr), bone, nullptr,
                                                 Enums::POSITIONOFFSET_BONE, nullptr);
        return 1;
    }
    case kMsgGetPriority:
        // Reports 0 from a wrong side but leaves muiPriority untouched, so the set value returns
        // once the side is valid again.
        if (data != nullptr)
            *static_cast<uint32_t*>(data) = mbSideValid ? muiPriority : 0;
        return 1;
    case kMsgSetPriority:
        if (data != nullptr) {
            muiPriority = *static_cast<const uint32_t*>(data);
            // Setting a priority also switches the module: any value but kNotTargetable enables
            // it, even after a disable action.
            if (muiPriority == kNotTargetable)
                Disable();
            else
                Enable();
        }
        return 1;
    case HitData::kMsgHit:
        if (data != nullptr && static_cast<const HitData*>(data)->code == kWebShotHitCode && mbRunning && mbSideValid)
            Fire(kArgHitList);
        // Leaves the switch instead of returning, so the base class receives the hit as well,
        // whether or not the list was sent.
        break;
    default:
        break;
    }
    return CompositeObjectBaseModule::HandleMessageWhenActive(id, data);
}

uint32_t CompositeObjectWShotTarget::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr) {
        switch (context->mpAction->muiTypeId) {
        case kActionEnable:
            Enable();
            return 1;
        case kActionDisable:
            Disable();
            return 1;
        default:
            break;
        }
    }
    return CompositeObjectBaseModule::HandleAction(context);
}
