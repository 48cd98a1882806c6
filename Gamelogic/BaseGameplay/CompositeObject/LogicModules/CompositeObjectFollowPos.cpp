/*
 * Feeds the point computed by the position helper to the body's follow-position physics module on
 * every step of its single state. The module first asks for that physics module by adding a bit to
 * the physics mask message, and Activate loads the helper from the argument record. Entering the
 * state wakes the body and takes the follow context; leaving it puts the body to sleep and gives
 * the context back. Messages, actions and the activation flag all start and stop the following
 * through the same state change.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectFollowPos.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSBody.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Helper/PositionHelperArgs.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectFollowPos::Args;
constexpr uint32_t kPassOn = 2;
constexpr uint32_t kNoState = 0xFFFF;

} // namespace

uint32_t CompositeObjectFollowPosCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectFollowPos, Args>(buffer, args);
}

CompositeObjectFollowPos::CompositeObjectFollowPos(const Args* args)
    : CompositeObjectBaseModule(STATE_COUNT, 1), mpArgs(args)
{
    SetStateFn(STATE_FOLLOWING_POSITION, static_cast<StepFn>(&CompositeObjectFollowPos::UpdateFollowingPosition),
               static_cast<TransitionFn>(&CompositeObjectFollowPos::EnterFollowingPosition),
               static_cast<TransitionFn>(&CompositeObjectFollowPos::ExitFollowingPosition), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

uint32_t CompositeObjectFollowPos::Word(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, 0) : 0;
}

CompositeObject* CompositeObjectFollowPos::Owner() const
{
    return static_cast<CompositeObject*>(GetOwner());
}

// The embedded record, when its offset is set and it lies inside the block.
const ParamDescBlocks::PositionHelperArgs* CompositeObjectFollowPos::HelperArgs() const
{
    // The field holds a distance and not a pointer. With an offset of 48 the record starts at byte
    // 16 + 48 = 64 of the argument block. Zero means there is no record, and the bounds test keeps
    // a bad offset from being read as one.
    const uint16_t offset = mpArgs != nullptr ? mpArgs->ReadField<uint16_t>(kArgPositionHelper, 0) : 0;
    if (offset == 0)
        return nullptr;
    const auto* record = reinterpret_cast<const ParamDescBlocks::PositionHelperArgs*>(
        reinterpret_cast<const uint8_t*>(mpArgs) + kArgPositionHelper + offset);
    if (!mpArgs->Contains(record, sizeof(ParamDescBlocks::PositionHelperArgs)))
        return nullptr;
    return record;
}

void CompositeObjectFollowPos::Activate(LogicModuleEnabled_MsgData& data)
{
    CompositeObjectBaseModule::Activate(data);
    // The helper is loaded before the state is requested because entering the state already asks
    // it for a position. Without a record the helper keeps what it held.
    if (const ParamDescBlocks::PositionHelperArgs* helper = HelperArgs())
        mPositionHelper = helper;
    SetNextState(Word(kArgFollowAtActivation) != 0 ? STATE_FOLLOWING_POSITION : kNoState, 0);
}

void CompositeObjectFollowPos::EnterFollowingPosition(uint32_t)
{
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
    // Each use of the context here is matched by the release in ExitFollowingPosition; a new way
    // into or out of the state has to keep the pair balanced.
    if (CompositeObject* owner = Owner())
        owner->GetPhysicHelper().UseContext(kFollowContext);
    // Sets the target on entry, so the body does not wait for the first step to get one.
    ApplyFollowPos();
}

void CompositeObjectFollowPos::UpdateFollowingPosition(float)
{
    ApplyFollowPos();
}

void CompositeObjectFollowPos::ExitFollowingPosition(uint32_t)
{
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateSleeping);
    if (CompositeObject* owner = Owner())
        owner->GetPhysicHelper().ReleaseContext(kFollowContext);
}

void CompositeObjectFollowPos::ApplyFollowPos()
{
    // Orientation is written straight to the object, with no position passed. It happens before
    // the owner test below, so it does not depend on the owner or its physics module.
    if (Word(kArgCopyOrientation) != 0) {
        BXMatrix3 orientation;
        mPositionHelper.GetOri(orientation);
        const BUVector3 up = orientation.GetUp();
        const BUVector3 at = orientation.GetAt();
        gpAPIGameObj->SetPos(kSelf, nullptr, &up, &at, nullptr);
    }
    // The position goes to the physics module as parameters and is not set on the object directly.
    // FollowParams fills in its own tag, size and zero words, which leaves the three coordinates
    // to write.
    const BXVector3 position = mPositionHelper.GetPos();
    FollowParams params;
    params.mafPosition[0] = position.x;
    params.mafPosition[1] = position.y;
    params.mafPosition[2] = position.z;
    CompositeObject* owner = Owner();
    if (owner == nullptr)
        return;
    const uint32_t module = owner->GetPhysicHelper().GetModuleId(CompositeObjectPhysicHelper::kFollowPositionModule);
    // Without a follow-position module there is nothing to receive the parameters, so this step
    // leaves the position alone.
    if (module != CompositeObjectPhysicHelper::kNone)
        gpAPIPhysic->ModuleSetParams(module, &params);
}

uint32_t CompositeObjectFollowPos::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case CompositeObject::kMsgPhysicsMask:
        // The bit is or-ed in so that requests already in the mask survive, and the result is
        // kPassOn where start and stop return 1.
        if (data != nullptr)
            *static_cast<uint32_t*>(data) |= CompositeObjectPhysicHelper::kNeedFollowPosition;
        return kPassOn;
    case kMsgStart:
        SetNextState(STATE_FOLLOWING_POSITION, 0);
        return 1;
    case kMsgStop:
        SetNextState(kNoState, 0);
        return 1;
    default:
        return CompositeObjectBaseModule::HandleMessage(id, data);
    }
}

uint32_t CompositeObjectFollowPos::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr) {
        switch (context->mpAction->muiTypeId) {
        case kActionStart:
            SetNextState(STATE_FOLLOWING_POSITION, 0);
            return 1;
        case kActionStop:
            SetNextState(kNoState, 0);
            return 1;
        default:
            break;
        }
    }
    return CompositeObjectBaseModule::HandleAction(context);
}
