/*
 * Places the own object at a reference's position plus three offsets, measured along the
 * reference's right, up and at axes. InitWithParamBlock resolves the reference and bone and must
 * come before Start, which does nothing without a block. While active, each step only posts
 * kMsgUpdatePos; the handler of that message does the move. A reference can also arrive later by
 * kMsgSetOwner, but only while none is held.
 */
#include "Gamelogic/Common/FX/MovingObject/FXModuleWorldOrientation.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Main/SelfHandle.h"

FXModuleWorldOrientation::FXModuleWorldOrientation() : BaseModule(STATE_COUNT)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&FXModuleWorldOrientation::UpdateActive), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

void FXModuleWorldOrientation::InitWithParamBlock(BaseObject* owner, const BaseArgs& block)
{
    using Args = ParamDescBlocks::FXModuleWorldOrientationArgs;
    // Only the pointer is kept and Place reads the offsets through it each time, so the block must
    // outlive this module.
    mpBlock = &block;
    const uint32_t reference = block.ReadField<uint32_t>(Args::kReference, kNone);
    mhReference = reference != kNone ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, reference) : kNoGameObjHandle;
    const uint32_t bone = block.ReadField<uint32_t>(Args::kBone, kNone);
    // No reference means no skeleton to search, so the bone stays kNoBone and may still come with
    // kMsgSetOwner.
    muiBone = mhReference != kNoGameObjHandle && bone != kNone
                  ? GLAPI3dObj::FindBoneIndexFromCRC(mhReference, nullptr, bone)
                  : kNoBone;
    if (owner != GetOwner() || !IsRegisteredWithOwner()) {
        if (IsRegisteredWithOwner())
            UnregisterOwner(kSelf);
        RegisterOwner(owner, nullptr, kSelf);
    }
}

void FXModuleWorldOrientation::Start()
{
    if (mpBlock != nullptr)
        SetNextState(STATE_ACTIVE, 0);
}

void FXModuleWorldOrientation::Stop()
{
    SetNextState(kFirstSpecialState, 0);
}

void FXModuleWorldOrientation::UpdateActive(float)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgUpdatePos, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
}

uint32_t FXModuleWorldOrientation::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == kMsgSetOwner) {
        // A reference already held wins over the message, so a second kMsgSetOwner does not
        // replace it.
        if (data != nullptr && mhReference == kNoGameObjHandle) {
            const auto& owner = *static_cast<const SetOwner_MsgData*>(data);
            mhReference = owner.mhObject;
            if (owner.muiBone != kNoBone && muiBone == kNoBone)
                muiBone = owner.muiBone;
            GLAPIGameObj::LeaveParent(kSelf, nullptr);
        }
        return 1;
    }
    if (id == kMsgUpdatePos) {
        Place();
        return 1;
    }
    return BaseModule::HandleMessageWhenActive(id, data);
}

// The position follows the reference's axes; the own axes are untouched.
void FXModuleWorldOrientation::Place() const
{
    using Args = ParamDescBlocks::FXModuleWorldOrientationArgs;
    if (mpBlock == nullptr || GLAPIGameObj::IsKilled(mhReference, nullptr))
        return;
    BUVector3 right;
    BUVector3 up;
    BUVector3 at;
    BUVector3 position;
    if (muiBone != kNoBone)
        GLAPI3dObj::BoneGetWorldPos(mhReference, nullptr, muiBone, &right, &up, &at, &position);
    else
        GLAPIGameObj::GetPos(mhReference, nullptr, &right, &up, &at, &position);
    // With offsets 1, 2 and 0 the target is position + right + 2 * up, so it swings round as the
    // reference turns.
    const BUVector3 target = position + right * mpBlock->ReadField<float>(Args::kOffsetRight, 0.0f) +
                             up * mpBlock->ReadField<float>(Args::kOffsetUp, 0.0f) +
                             at * mpBlock->ReadField<float>(Args::kOffsetForward, 0.0f);
    GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &target);
}
