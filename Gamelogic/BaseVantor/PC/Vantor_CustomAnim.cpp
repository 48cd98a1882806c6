/*
 * Plays hero animations picked from the entries of an owner's data block and, when an entry asks
 * for it, carries the hero onto a target object and keeps it there. SetOwner supplies the block,
 * and a play message then picks the entry, its target and the next state. The transition and lock
 * states don't move anything in their own step: they post a message to the hero for a later phase,
 * and its handler does the placement. When an animation ends, the matching entries fire their
 * actions and may end the module. Activate and Deactivate must pair up, since one undoes the
 * other's collision, gravity, child and camera changes.
 */
#include "Gamelogic/BaseVantor/PC/Vantor_CustomAnim.h"

#include <algorithm>
#include <cstring>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kCustomPlayOnce = 1;
constexpr uint32_t kCustomPlayNotify = 24;
constexpr uint8_t kCustomTransitionBlend = AnimCueParams::kTransitionBlendEnded;
constexpr uint8_t kCustomTransitionNone = 0;
constexpr uint8_t kCustomCameraTransition = 3;
constexpr uint32_t kCustomUnregisterPriority = 14;
constexpr uint32_t kCustomUnregisterLayer = 3;
// The hero's camera used when no override camera is set.
constexpr Vantor::VNCameraType_e kCustomCameraType = Vantor::VNCAMERA_GROUND;

BXMatrix4 CustomAnimFrameOf(const BUVector3& right, const BUVector3& up, const BUVector3& at, const BUVector3& pos)
{
    BXMatrix4 frame;
    frame.SetRotation(VantorModule::AxesOf(right, up, at));
    frame.SetTranslation(pos);
    return frame;
}

} // namespace

Vantor_CustomAnim::Vantor_CustomAnim()
    : VantorModule(STATE_COUNT, 1), mStartOri(BXMatrix3::sIdentity), mvStartPos(0.0f, 0.0f, 0.0f)
{
    SetStateFn(STATE_LOCKPOS, static_cast<StepFn>(&Vantor_CustomAnim::UpdateLockPos),
               static_cast<TransitionFn>(&Vantor_CustomAnim::EnterLockPos), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_TRANSITION, static_cast<StepFn>(&Vantor_CustomAnim::UpdateTransition),
               static_cast<TransitionFn>(&Vantor_CustomAnim::EnterTransition), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_TRANSITIONOUT, static_cast<StepFn>(&Vantor_CustomAnim::UpdateTransitionOut), nullptr, nullptr,
               nullptr, nullptr, nullptr, kNoState);
}

// Keeps the pointer itself, so the block has to outlive its use here. The target starts as the
// owner until Play picks another.
void Vantor_CustomAnim::SetOwner(GameObjHandle owner, const BaseArgs* args)
{
    mhOwner = owner;
    mhTarget = owner;
    mpArgs = args;
}

// Without a block the count is zero, so loops over the entries never reach Entry's null result.
uint32_t Vantor_CustomAnim::GetEntryCount() const
{
    return mpArgs != nullptr ? GLArgBlockArray<BaseArgs>::At(*mpArgs, kArgEntries).GetCount(*mpArgs, kEntrySize) : 0;
}

const BaseArgs* Vantor_CustomAnim::Entry(uint32_t index) const
{
    if (mpArgs == nullptr)
        return nullptr;
    return GLArgBlockArray<BaseArgs>::At(*mpArgs, kArgEntries).Get(*mpArgs, index, kEntrySize);
}

// Resolves the entry, starts its animation, then chooses the state. An entry that can't be found
// leaves the current target, animation and state as they were. Without a hero the animation is
// skipped, but the state still changes.
void Vantor_CustomAnim::Play(uint32_t index, GameObjHandle requester)
{
    const BaseArgs* entry = Entry(index);
    if (entry == nullptr)
        return;
    muiCurrentEntry = index;
    const uint32_t target = entry->ReadField<uint32_t>(kEntryTarget, kOwnTarget);
    // The requester wins only if the entry asks for it and one was given. Otherwise the entry's
    // own target decides: kOwnTarget, also the default for a missing field, means the owner, and
    // another value is searched for among the game objects.
    if (entry->ReadField<uint32_t>(kEntryRequesterTarget, 0) != 0 && requester != kNoGameObjHandle)
        mhTarget = requester;
    else if (target == kOwnTarget)
        mhTarget = mhOwner;
    else
        mhTarget = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, target);
    const float transition = entry->ReadField<float>(kEntryTransitionTime, 0.0f);
    if (Vantor* hero = GetVantor()) {
        const ResourceHandle cue = VantorHurtHelper::FindAnim(entry->ReadField<uint32_t>(kEntryCue, kOwnTarget));
        const bool once = entry->ReadField<uint32_t>(kEntryPlayOnce, 0) != 0;
        // The transition time doubles as the animation's blend time, so the pose blend and the
        // move toward the target take equally long. Zero means a cut.
        hero->GetAnimTree().Play(kHeroFullBodySlot, cue, once ? kCustomPlayOnce : kCustomPlayNotify,
                                 transition != 0.0f ? kCustomTransitionBlend : kCustomTransitionNone, transition, 0.0f,
                                 1.0f, 1.0f, hero->GetAnimTree().muiPlayValue);
    }
    // An entry without hold doesn't tie the hero to the target, so neither the lock nor the
    // transition state is entered.
    if (entry->ReadField<uint32_t>(kEntryHold, 0) == 0) {
        SetNextState(kFirstSpecialState, 0);
        return;
    }
    if (transition == 0.0f) {
        SetNextState(STATE_LOCKPOS, 0);
        return;
    }
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    // Records where the first bone stands now as the fixed start of the blend. The bone index
    // comes from Activate, so a held entry with a transition relies on that having run.
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, muiFirstBone, &right, &up, &at, &pos);
    mStartOri = AxesOf(right, up, at);
    mvStartPos = pos;
    SetNextState(STATE_TRANSITION, 0);
}

uint32_t Vantor_CustomAnim::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgPlay)
        return VantorModule::HandleMessage(id, data);
    if (data == nullptr)
        return 0;
    Play_MsgData play{};
    // The sender's buffer must hold a whole Play_MsgData. Copying it out puts no alignment demand
    // on that buffer.
    std::memcpy(&play, data, sizeof(play));
    Play(play.muiIndex, play.mhRequester);
    return 1;
}

void Vantor_CustomAnim::Activate(LogicModuleEnabled_MsgData& data)
{
    VantorModule::Activate(data);
    Vantor* hero = GetVantor();
    if (gpAPI3dObj != nullptr) {
        muiFirstBone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, EncounterHelper::kFirstReferenceBone);
        muiSecondBone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, EncounterHelper::kSecondReferenceBone);
    }
    if (hero != nullptr)
        hero->EnableGravity(false);
    VantorHurtHelper::ZeroLinearVelocity();
    if (hero != nullptr && gpAPIPhysic != nullptr) {
        // The flags read here are kept because Deactivate must hand the same value to the matching
        // remove call.
        muiSavedColFlags = gpAPIPhysic->ColPrimGetFlags(kSelf, nullptr, hero->GetMainColPrim());
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, hero->GetMainColPrim(), muiSavedColFlags);
    }
    // Notes the children the hero already has, so that Deactivate removes only those attached
    // during the module.
    mKeptChildren.Keep(PlayerData::smPlayerInfo.mhHero);
    if (gpAPILogic != nullptr) {
        uint8_t off = 0;
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorWebRushSelector::kMsgSelectionCamera,
                                &off);
    }
    RegisterCamera();
}

// Leaves mhCamera set only when a register request was really posted, so Deactivate unregisters
// nothing that was never registered.
void Vantor_CustomAnim::RegisterCamera()
{
    mhCamera = kNoGameObjHandle;
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPILogic == nullptr)
        return;
    const GameObjHandle camera = hero->GetCameraHandle(kCustomCameraType);
    if (camera == kNoGameObjHandle)
        return;
    // Starts at zero, so a camera that doesn't answer the question counts as a refusal.
    uint8_t allowed = 0;
    gpAPILogic->SendMessage(camera, nullptr, CameraMsg::kMayRegister, &allowed);
    if (allowed == 0)
        return;
    const Vantor::Camera3CRegisterData& slot = hero->GetCameraData(kCustomCameraType);
    const RegisterCamData request{slot.muiPriority, slot.muiLayer, camera, kCustomCameraTransition};
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister, &request,
                            sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
    mhCamera = camera;
}

// Undoes Activate after telling the owner to stop its animation. The hero pointer is fetched first
// because it is still needed after the base class has deactivated.
void Vantor_CustomAnim::Deactivate(LogicModuleDisabled_MsgData& data)
{
    Vantor* hero = GetVantor();
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhOwner, nullptr, kMsgStopAnim, nullptr);
    if (hero != nullptr && gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimNoCRFlagsObjRemove(kSelf, nullptr, hero->GetMainColPrim(), muiSavedColFlags);
    mKeptChildren.KillNew(PlayerData::smPlayerInfo.mhHero);
    if (hero != nullptr)
        hero->EnableGravity(true);
    if (mhCamera != kNoGameObjHandle && gpAPILogic != nullptr) {
        const RegisterCamData request{kCustomUnregisterPriority, kCustomUnregisterLayer, mhCamera,
                                      kCustomCameraTransition};
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kUnregister, &request,
                                sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
        mhCamera = kNoGameObjHandle;
    }
    if (gpAPILogic != nullptr) {
        uint8_t on = 1;
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorWebRushSelector::kMsgSelectionCamera,
                                &on);
    }
    VantorModule::Deactivate(data);
    if (hero != nullptr)
        UnregisterOwner(hero->GetHandle());
}

uint32_t Vantor_CustomAnim::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgPlaceAtTarget:
        // With a state change pending, a placement posted by the old state is dropped, though the
        // message still counts as handled.
        if (GetNextState(0) == kNoState)
            PlaceAtTarget();
        return 1;
    case kMsgTransitionRatio: {
        // The last transition step posts its ratio and also requests the lock state. If that
        // request is still pending when the message arrives, the hero is placed exactly on the
        // target instead of being blended. Other pending states drop the message.
        if (GetNextState(0) == STATE_LOCKPOS) {
            PlaceAtTarget();
            return 1;
        }
        if (data != nullptr && GetNextState(0) == kNoState) {
            float ratio = 0.0f;
            std::memcpy(&ratio, data, sizeof(ratio));
            BlendTowardTarget(ratio);
        }
        return 1;
    }
    default:
        return VantorModule::HandleMessageWhenActive(id, data);
    }
}

void Vantor_CustomAnim::PlaceAtTarget()
{
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mhTarget, nullptr, nullptr, &up, &at, &pos);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &pos);
}

// The first bone is carried from where it stood toward the target's frame;
// the second keeps its place under it.
void Vantor_CustomAnim::BlendTowardTarget(float ratio)
{
    if (gpAPI3dObj == nullptr)
        return;
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mhTarget, nullptr, &right, &up, &at, &pos);
    BXMatrix3 ori;
    ori.Slerp(mStartOri, AxesOf(right, up, at), ratio);
    const BXVector3 blended = BXVector3(pos) * ratio + mvStartPos * (1.0f - ratio);
    const BXVector3 newUp = ori.GetUp();
    const BXVector3 newAt = ori.GetAt();
    gpAPI3dObj->BoneSetWorldPos(kSelf, nullptr, muiFirstBone, &newUp, &newAt, &blended);
    BUVector3 localRight(1.0f, 0.0f, 0.0f);
    BUVector3 localUp(0.0f, 1.0f, 0.0f);
    BUVector3 localAt(0.0f, 0.0f, 1.0f);
    BUVector3 localPos(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetLocalPos(kSelf, nullptr, muiSecondBone, &localRight, &localUp, &localAt, &localPos);
    BXMatrix4 first;
    first.SetRotation(ori);
    first.SetTranslation(blended);
    // The local frame stands on the left and its parent on the right, which gives the second
    // bone's world frame under the blended first bone.
    const BXMatrix4 second = CustomAnimFrameOf(localRight, localUp, localAt, localPos) * first;
    const BXVector3 secondUp = second.GetRow(BXMatrix3::kUpRow);
    const BXVector3 secondAt = second.GetRow(BXMatrix3::kAtRow);
    const BXVector3 secondPos = second.GetTranslation();
    gpAPI3dObj->BoneSetWorldPos(kSelf, nullptr, muiSecondBone, &secondUp, &secondAt, &secondPos);
}

// The blend moved the first bone away from its object. Its local offset is cleared here, because
// it would otherwise add to the placement once the whole object sits on the target.
void Vantor_CustomAnim::EnterLockPos(uint32_t)
{
    if (gpAPI3dObj == nullptr)
        return;
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 at(0.0f, 0.0f, 1.0f);
    const BUVector3 pos(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneSetLocalPos(kSelf, nullptr, muiFirstBone, &up, &at, &pos);
}

// Posted anew on each step, so the hero keeps following a target that moves.
void Vantor_CustomAnim::UpdateLockPos(float)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgPlaceAtTarget, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
}

void Vantor_CustomAnim::EnterTransition(uint32_t)
{
    // Without this reset a second transition would start with the time of the previous one.
    mfElapsed = 0.0f;
}

void Vantor_CustomAnim::UpdateTransition(float dt)
{
    const BaseArgs* entry = Entry(muiCurrentEntry);
    const float duration = entry != nullptr ? entry->ReadField<float>(kEntryTransitionTime, 0.0f) : 0.0f;
    mfElapsed += dt;
    // With a duration of 0.5, an elapsed time of 0.25 gives 0.5, and 0.6 is capped at 1 and ends
    // the transition. A missing entry or a duration that isn't positive gives 1 without dividing,
    // and the lock state follows at once.
    const float ratio = duration > 0.0f ? std::min(mfElapsed / duration, 1.0f) : 1.0f;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgTransitionRatio, &ratio, sizeof(ratio), ENGINE_STATE_FLUSH_PHASE_2);
    if (mfElapsed >= duration)
        SetNextState(STATE_LOCKPOS, 0);
}

void Vantor_CustomAnim::UpdateTransitionOut(float)
{
    if (Vantor* hero = GetVantor())
        EncounterHelper::LeaveToGroundOrFall(*this, *hero);
}

// Finds entries by comparing cue handles, not by the entry last played. The search goes on after a
// match, so entries that share a cue each fire their end actions.
uint32_t Vantor_CustomAnim::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // An empty handle is turned away first, since it would match an entry whose cue lookup also
    // came back empty.
    if (data == nullptr || data->muiEndedAnim == kNoResourceHandle)
        return 0;
    uint32_t handled = 0;
    for (uint32_t i = 0; i < GetEntryCount(); ++i) {
        const BaseArgs* entry = Entry(i);
        if (VantorHurtHelper::FindAnim(entry->ReadField<uint32_t>(kEntryCue, kOwnTarget)) != data->muiEndedAnim)
            continue;
        handled = 1;
        // The actions are addressed by their byte offset from the start of the block, so the
        // entry's distance from it is added to the field's offset within the entry.
        VantorHurtHelper::SendActions(
            mpArgs,
            static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(entry) - reinterpret_cast<const uint8_t*>(mpArgs)) +
                kEntryEndActions,
            kNoGameObjHandle);
        if (entry->ReadField<uint32_t>(kEntryLeaveAtEnd, 0) != 0)
            Leave();
    }
    return handled;
}
