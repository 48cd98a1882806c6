/*
 * Runs a scripted web rush in which the hero's dodge-in animation plays while a time-scaled
 * warning waits for a button mash. SetDodgeChallengInfo must supply the argument block and cues
 * before Activate, which starts two state slots side by side: one follows a bone and its velocity,
 * the other times the warning. The mash messages set or clear kFlagDodged, and the end of the
 * dodge-in reads it to choose the success or failure cue. When that cue ends, ChangeToNextModule
 * picks the module that follows and UpdateSwapModule hands the hero over. kFlagEnded keeps the
 * closing work in InternalDeactivate from running twice.
 */
#include "Gamelogic/BaseVantor/PC/Vantor_WebRushDodgeChallenge.h"

#include <cfloat>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorAerialFall.h"
#include "Gamelogic/BaseVantor/PC/VantorFall.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/BaseVantor/PC/Vantor_ButtonMash.h"
#include "Gamelogic/BaseVantor/PC/Vantor_StagedEvent.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kCameraPriority = 7;
constexpr uint32_t kCameraLayer = 0;
constexpr uint32_t kCameraUnregisterPriority = 14;
constexpr uint32_t kCameraUnregisterLayer = 3;
constexpr uint32_t kCameraTransition = 3;
constexpr uint8_t kCameraFovProperty = 0;
constexpr uint32_t kCameraPropertyPriority = 7;
// Compared with a squared length, so a link offset up to 0.001 long counts as none.
constexpr float kfMinLinkOffsetSq = 1e-6f;
// The weight of both the old velocity and the new sample, which makes the result their plain
// average.
constexpr float kfVelocitySmoothing = 0.5f;
// The hero's bone-table entries: the tracked bone and the root carried to
// the camera holder's frame when the dodge-in starts.
constexpr uint32_t kTrackedBoneEntry = 1;
constexpr uint32_t kTransBoneEntry = 20;
constexpr uint32_t kRopeMode = 1;
constexpr uint32_t kEventParam = BaseArgs::kHeaderSize;
constexpr uint32_t kNoEventParam = 0xFFFFFFFFu;
constexpr uint32_t kNoCue = 0xFFFFFFFFu;
// The selector's pending button-mash target: 0, not -1.
constexpr GameObjHandle kMashTarget = 0;
constexpr uint32_t kNoPayload = 0;
constexpr float kfFallEntryBlend = 0.6f;
constexpr float kfNoHeroScale = 1.0f;
constexpr float kfImmediateBlendIn = 0.000001f;

using W = WebRushScripted;

// A position helper reached through a u16 self-relative offset; unset when
// its block does not lie inside the record.
bool ReadHelper(const BaseArgs& record, uint32_t offset, PositionHelper& out)
{
    // The stored offset counts from the field itself and not from the start of the record: a field
    // at 0x40 that holds 0x20 points to a block at 0x60. Zero means that no helper is set.
    const uint16_t relative = record.ReadField<uint16_t>(offset, 0);
    if (relative == 0)
        return false;
    const auto* block =
        reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(&record) + offset + relative);
    // The header has to lie inside the record before muiSize may be read from it; only then can
    // the whole block be checked. On failure the output is left untouched.
    if (!record.Contains(block, BaseArgs::kHeaderSize) || !record.Contains(block, block->muiSize))
        return false;
    out = PositionHelper(reinterpret_cast<const ParamDescBlocks::PositionHelperArgs*>(block));
    return true;
}

ResourceHandle FindCue(uint32_t crc)
{
    // kNoCue is also the default the callers read with, so an absent field and an explicit none
    // both skip the lookup.
    return crc == kNoCue ? kNoResourceHandle : VantorHurtHelper::FindAnim(crc);
}

void PostToHero(uint32_t id)
{
    const uint32_t payload = kNoPayload;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, &payload, sizeof(payload),
                                ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

Vantor_WebRushDodgeChallenge::Vantor_WebRushDodgeChallenge()
    : WebRushModule<WebRushScripted>(STATE_COUNT, SLOT_COUNT),
      mhCamera(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kRushCameraName)), mvLastBonePos(0.0f, 0.0f, 0.0f),
      mvBoneVelocity(0.0f, 0.0f, 0.0f)
{
    SetStateFn(STATE_LINK, static_cast<StepFn>(&Vantor_WebRushDodgeChallenge::UpdateLink), nullptr, nullptr, nullptr,
               nullptr, nullptr, kNoState);
    // The only state here with enter and exit functions: they start and stop the time scale and
    // report to the selector. The other two states need just their update.
    SetStateFn(STATE_DODGEWARNING, static_cast<StepFn>(&Vantor_WebRushDodgeChallenge::UpdateDodgeWarning),
               static_cast<TransitionFn>(&Vantor_WebRushDodgeChallenge::EnterDodgeWarning),
               static_cast<TransitionFn>(&Vantor_WebRushDodgeChallenge::ExitDodgeWarning), nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_SWAPMODULE, static_cast<StepFn>(&Vantor_WebRushDodgeChallenge::UpdateSwapModule), nullptr, nullptr,
               nullptr, nullptr, nullptr, kNoState);
}

void Vantor_WebRushDodgeChallenge::SetDodgeChallengInfo(const BaseArgs* args)
{
    // Only the pointer is kept, so the block must stay alive as long as this module reads from it.
    // Null clears the block and all three cues, and Activate then starts nothing.
    mpChallengeArgs = args;
    mhDodgeInCue = args != nullptr ? FindCue(args->ReadField<uint32_t>(kArgDodgeInCue, kNoCue)) : kNoResourceHandle;
    mhSuccessCue = args != nullptr ? FindCue(args->ReadField<uint32_t>(kArgSuccessCue, kNoCue)) : kNoResourceHandle;
    mhFailCue = args != nullptr ? FindCue(args->ReadField<uint32_t>(kArgFailCue, kNoCue)) : kNoResourceHandle;
}

float Vantor_WebRushDodgeChallenge::GetLandDistance() const
{
    const float own = mpChallengeArgs != nullptr ? mpChallengeArgs->ReadField<float>(kArgLandDistance, 0.0f) : 0.0f;
    // A land distance of 0 in the challenge block means that it has none of its own, and the
    // owner's value is used. Without an owner the result is 0.
    if (own != 0.0f || mpOwner == nullptr)
        return own;
    return mpOwner->ReadFloat(W::kArgLandDistance);
}

void Vantor_WebRushDodgeChallenge::FireActions(uint32_t offset)
{
    if (mpOwner != nullptr && mpChallengeArgs != nullptr)
        mpOwner->FireActions(*mpChallengeArgs, offset);
}

void Vantor_WebRushDodgeChallenge::NotifyListener(uint32_t id)
{
    const GameObjHandle listener = WebRushScripted::GetListener();
    if (listener == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    // The message carries a pointer to a pointer to mhOwner, so a listener has to go through two
    // levels. The outer pointer is a local and must not be kept after the call.
    GameObjHandle* owner = &mhOwner;
    gpAPILogic->SendMessage(listener, nullptr, id, &owner);
}

// --- Placement --------------------------------------------------------------------------------

void Vantor_WebRushDodgeChallenge::GetAnimPos(BXVector3& pos, BXMatrix3& ori)
{
    // ReadHelper stands last because it writes mAnimPos, which should happen only when the owner
    // asks for the helper. A helper that is unset or outside its record falls through to the owner
    // object's own frame.
    if (mpOwner != nullptr && mpOwner->ReadFlag(W::kArgUseAnimPosHelper) && mpOwner->GetArgs() != nullptr &&
        ReadHelper(*mpOwner->GetArgs(), W::kArgAnimPosHelper, mAnimPos)) {
        pos = mAnimPos.GetPos();
        mAnimPos.GetOri(ori);
        return;
    }
    // Identity axes at the origin are what the caller gets if GetPos writes nothing.
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 own(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mhOwner, nullptr, &right, &up, &at, &own);
    pos = own;
    ori = AxesOf(right, up, at);
}

BXVector3 Vantor_WebRushDodgeChallenge::GetMovePos()
{
    // The bone index is looked up once and kept; as long as it is still kNoBone, each call tries
    // again.
    if (muiLandBone == kNoBone && gpAPI3dObj != nullptr)
        muiLandBone = gpAPI3dObj->FindBoneIndexFromCRC(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, kHeroModelName),
                                                       nullptr, kLandBoneName);
    // Stays zero without a dodge-in cue, so the result is then the plain animation position.
    BXVector3 offset(0.0f, 0.0f, 0.0f);
    if (mhDodgeInCue != kNoResourceHandle)
        AnimUtil::AnimGetBoneFirstFramePosition(kSelf, nullptr, muiLandBone, mhDodgeInCue, nullptr, nullptr, nullptr,
                                                &offset);
    BXVector3 pos;
    BXMatrix3 ori;
    GetAnimPos(pos, ori);
    // Only the axes come from the hero; the position is still the one from GetAnimPos.
    if (mpOwner != nullptr && mpOwner->ReadFlag(W::kArgUseHeroFrame)) {
        const BXMatrix4 hero = PlayerData::GetHeroPos();
        for (int row = 0; row < 3; ++row)
            ori.SetRow(row, hero.GetRow(row));
    }
    // Gives the place of the landing bone in the first frame of the dodge-in. The rows of the
    // matrix are the axes, so an offset of (0, 0, 2) moves two units along the third row.
    return pos + offset * ori;
}

void Vantor_WebRushDodgeChallenge::ForceLink()
{
    BXVector3 pos;
    BXMatrix3 ori;
    GetAnimPos(pos, ori);
    if (mpOwner != nullptr) {
        // The link offset is three floats in a row, given in the axes of the animation position
        // and turned into world space below.
        const BXVector3 offset(mpOwner->ReadFloat(W::kArgLinkOffset),
                               mpOwner->ReadFloat(W::kArgLinkOffset + sizeof(float)),
                               mpOwner->ReadFloat(W::kArgLinkOffset + 2 * sizeof(float)));
        if (offset.SquaredLength() > kfMinLinkOffsetSq)
            pos = pos + offset * ori;
    }
    const BUVector3 up = ori.GetUp();
    const BUVector3 at = ori.GetAt();
    const BUVector3 where = pos;
    // Sets the position and the up and at directions outright, without any blend.
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &where);
}

BXVector3 Vantor_WebRushDodgeChallenge::GetTrackedBonePos() const
{
    Vantor* hero = GetVantor();
    // The origin is returned when there is no hero or no 3D interface.
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    if (hero != nullptr && gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kTrackedBoneEntry), nullptr, nullptr, nullptr, &pos);
    return pos;
}

// --- Switching --------------------------------------------------------------------------------

void Vantor_WebRushDodgeChallenge::Activate(LogicModuleEnabled_MsgData& data)
{
    WebRushModule<WebRushScripted>::Activate(data);
    // Lets kMsgForceLink act again after an earlier run has finished.
    muFlags &= static_cast<uint8_t>(~kFlagFinishing);
    mhCurrentCue = kNoResourceHandle;
    // Without an owner or a challenge block the module starts no actions, camera, cue or state.
    if (mpOwner == nullptr || mpChallengeArgs == nullptr) {
        muFlags = 0;
        return;
    }
    FireActions(kArgStartActions);
    if (gpAPILogic != nullptr) {
        if (mpOwner->ReadFlag(W::kArgUseCamera)) {
            // Starts at 0, so the camera is registered only if it answers the question with
            // something else.
            uint8_t allowed = 0;
            gpAPILogic->SendMessage(mhCamera, nullptr, CameraMsg::kMayRegister, &allowed);
            if (allowed != 0) {
                const RegisterCamData request{kCameraPriority, kCameraLayer, mhCamera, kCameraTransition};
                gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister,
                                        &request, sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
            }
        }
        gpAPILogic->PostMessage(mhCamera, nullptr, CameraWebRush::kMsgStepAnimated, nullptr, 0,
                                ENGINE_STATE_FLUSH_PHASE_0);
        if (mpOwner->ReadFlag(W::kArgCameraCue))
            gpAPILogic->PostMessage(mhCamera, nullptr, CameraWebRush::kMsgSnap, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_0);
    }
    // The hero starts at rest, and the smoothed velocity starts from zero rather than from the end
    // of an earlier run.
    mvBoneVelocity = BXVector3(0.0f, 0.0f, 0.0f);
    SetHeroVelocity(mvBoneVelocity);
    PlayDodgeInAnim();
    // From here on there is closing work to do, and Deactivate will run it unless
    // ChangeToNextModule has done so first.
    muFlags &= static_cast<uint8_t>(~kFlagEnded);
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_SCRIPTED, false);
    NotifyListener(kListenerActivated);
    SetNextState(STATE_LINK, SLOT_MAIN);
    SetNextState(STATE_DODGEWARNING, SLOT_WARNING);
    // Sampled here so that the first UpdateLink measures from the present place of the bone. A
    // position left from an earlier run would show up as a burst of speed.
    mvLastBonePos = GetTrackedBonePos();
}

void Vantor_WebRushDodgeChallenge::Deactivate(LogicModuleDisabled_MsgData& data)
{
    // The module can be switched off while the warning is still running, so the time scale is
    // stopped here as well; the call does nothing if that has already happened.
    StopWarningTimeScale();
    // ChangeToNextModule runs the same work itself when there is no module to go to, and it must
    // not be done a second time.
    if ((muFlags & kFlagEnded) == 0)
        InternalDeactivate();
    NotifyListener(kListenerDeactivated);
    WebRushModule<WebRushScripted>::Deactivate(data);
    if (Vantor* hero = GetVantor())
        UnregisterOwner(hero->GetHandle());
}

void Vantor_WebRushDodgeChallenge::InternalDeactivate()
{
    if (gpAPILogic != nullptr) {
        CamPropertySet property{kCameraFovProperty, kCameraPropertyPriority, PlayerData::smPlayerInfo.mahCameras[0]};
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kPropertyClear,
                                &property);
        // Only an owner that uses the camera had it registered in Activate, so only then is it
        // unregistered.
        if (mpOwner != nullptr && mpOwner->ReadFlag(W::kArgUseCamera)) {
            const RegisterCamData request{kCameraUnregisterPriority, kCameraUnregisterLayer, mhCamera,
                                          kCameraTransition};
            gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kUnregister, &request,
                                    sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
        }
    }
    uint8_t flags[2] = {0, 0};
    SendToHero(VantorWebRushSelector::kMsgSetRushFlags, flags);
    FireActions(kArgEndActions);
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_SCRIPTED, true);
    // Tells a later Deactivate that the camera, the hero's rush flags, the end actions and the
    // ghosts have been dealt with.
    muFlags |= kFlagEnded;
}

// --- Messages and events ----------------------------------------------------------------------

uint32_t Vantor_WebRushDodgeChallenge::HandleMessage(uint32_t id, void* data)
{
    // The listener is told before the base class handles the message.
    if (id == LogicModuleDisabled_MsgData::kMsgId)
        NotifyListener(kListenerGhostUnloaded);
    return WebRushModule<WebRushScripted>::HandleMessage(id, data);
}

// A press reported after the warning has ended does not count: the warning
// has already told the selector it failed.
uint32_t Vantor_WebRushDodgeChallenge::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgForceLink:
        // UpdateLink posts this message for a later phase, so one may still arrive after
        // ChangeToNextModule has begun. Obeying it then would pull the hero back from the place
        // where the next module takes over.
        if ((muFlags & kFlagFinishing) == 0)
            ForceLink();
        return 1;
    case kMsgMashDone:
        if (GetCurrentState(SLOT_WARNING) != STATE_DODGEWARNING)
            return 1;
        // Besides choosing the success cue later, this flag ends the warning at its next update.
        muFlags |= kFlagDodged;
        FireActions(kArgMashDoneActions);
        return 1;
    case kMsgMashFailed:
        // Accepted whatever the state of the warning, unlike kMsgMashDone. It can take back an
        // earlier success until the dodge-in ends, which is when the flag is read.
        muFlags &= static_cast<uint8_t>(~kFlagDodged);
        FireActions(kArgMashFailedActions);
        return 1;
    default:
        return WebRushModule<WebRushScripted>::HandleMessageWhenActive(id, data);
    }
}

uint32_t Vantor_WebRushDodgeChallenge::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return 0;
    switch (event->muiId) {
    case kEventActions: {
        // An event without parameters yields kNoEventParam as its index.
        const BaseArgs* params = event->mpValue != nullptr ? event->mpValue->GetData() : nullptr;
        const uint32_t index =
            params != nullptr ? params->ReadField<uint32_t>(kEventParam, kNoEventParam) : kNoEventParam;
        // The block must cover the whole array header before it may be read as one.
        if (mpOwner != nullptr && mpChallengeArgs != nullptr &&
            mpChallengeArgs->Covers(kArgEventActions, sizeof(GLArgBlockArray<BaseArgs>))) {
            const auto* list = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
                reinterpret_cast<const uint8_t*>(mpChallengeArgs) + kArgEventActions);
            if (const BaseArgs* entry = list->Get(*mpChallengeArgs, index))
                mpOwner->FireActions(*mpChallengeArgs,
                                     static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(entry) -
                                                           reinterpret_cast<const uint8_t*>(mpChallengeArgs)) +
                                         kEventActionsList);
        }
        // The base class sees this event whether or not an entry was found, while the two ghost
        // events below end here.
        return VantorModule::HandleAnimEvent(event);
    }
    case kEventRegisterGhost:
        NotifyListener(kListenerGhostRegistered);
        RegisterGhost(event);
        return 1;
    case kEventUnloadGhost:
        NotifyListener(kListenerGhostUnloaded);
        // Comes after the listener has been told that the ghost is going.
        UnloadRegisteredGhost();
        return 1;
    default:
        return VantorModule::HandleAnimEvent(event);
    }
}

// The dodge-in's end chains the success or failure cue in place of the
// end record's next cue; without one the challenge moves on at once.
uint32_t Vantor_WebRushDodgeChallenge::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr || data->muiEndedAnim == kNoResourceHandle)
        return 0;
    const ResourceHandle ended = data->muiEndedAnim;
    if (ended == mhDodgeInCue) {
        const bool dodged = (muFlags & kFlagDodged) != 0;
        // The outcome is fixed here, at the end of the dodge-in; mash messages that come later no
        // longer change the cue.
        mhCurrentCue = dodged ? mhSuccessCue : mhFailCue;
        FireActions(dodged ? kArgPressedActions : kArgMissedActions);
        // Chaining the dodge-in to itself would lead back to this branch at its end and repeat
        // without limit, so that case is treated like a missing cue.
        if (mhCurrentCue == kNoResourceHandle || mhCurrentCue == mhDodgeInCue) {
            ChangeToNextModule(dodged);
            return 1;
        }
        // Rewrites the end record so that the chosen cue follows from its start, at normal speed
        // and full weight.
        data->muiNextCue = mhCurrentCue;
        data->muiFlags = kHeroPlayFlags;
        data->mfStartTime = 0.0f;
        data->mfSpeed = 1.0f;
        data->mfWeight = 1.0f;
        data->mucTransition = 0;
        data->mfTransitionTime = 0.0f;
        data->muiTransitionFlags = kChainTransition;
        return 1;
    }
    // The outcome is taken from the cue that ended and not from kFlagDodged, which a late message
    // might have cleared.
    if (ended == mhSuccessCue || ended == mhFailCue)
        ChangeToNextModule(ended == mhSuccessCue);
    return 0;
}

// A button mash or a staged event takes both ropes over; otherwise they die.
void Vantor_WebRushDodgeChallenge::DestroyAllWepRopes(LogicModuleDisabled_MsgData* data)
{
    BaseObject* next = data != nullptr ? data->mpNextModule : nullptr;
    // The hero's main slot runs only hero modules.
    const uint32_t type = next != nullptr ? static_cast<VantorBaseModule*>(next)->GetModuleType() : 0;
    if (type == Vantor::VNMODULE_BUTTONMASH || type == Vantor::VNMODULE_STAGEDEVENT) {
        if (type == Vantor::VNMODULE_BUTTONMASH)
            static_cast<Vantor_ButtonMash*>(next)->GiveWebRopesOwnership(mahWebRopes, kRopeCount);
        else
            static_cast<Vantor_StagedEvent*>(next)->GiveWebRopesOwnership(mahWebRopes, kRopeCount);
        // The next module owns the ropes now. Handles kept here would let a later call kill ropes
        // that are still in use.
        for (GameObjHandle& rope : mahWebRopes)
            rope = kNoGameObjHandle;
        return;
    }
    for (GameObjHandle& rope : mahWebRopes) {
        if (rope == kNoGameObjHandle)
            continue;
        WebRope::KillRope(rope, kRopeMode);
        // Cleared so that a second call finds nothing left to kill.
        rope = kNoGameObjHandle;
    }
}

// --- Animation --------------------------------------------------------------------------------

void Vantor_WebRushDodgeChallenge::PlayDodgeInAnim()
{
    mhCurrentCue = mhDodgeInCue;
    Vantor* hero = GetVantor();
    if (hero == nullptr || mhDodgeInCue == kNoResourceHandle)
        return;
    BXVector3 pos;
    BXMatrix3 ori;
    GetAnimPos(pos, ori);
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 bonePos(0.0f, 0.0f, 0.0f);
    // This bone's transform is read from the camera holder and not from the hero, and it travels
    // with the cue as the one bone to carry over.
    const uint32_t bone = hero->GetBone(kTransBoneEntry);
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, bone, &right, &up, &at, &bonePos);
    const AnimTransBone trans{bone, AxesOf(right, up, at), bonePos};
    AnimCuePlayParams play;
    play.muiCue = mhDodgeInCue;
    play.muiFlags = kHeroPlayFlags;
    play.mucTransition = kHeroTransition;
    // Read without a null check: Activate, the caller, has already returned if there is no
    // challenge block.
    play.mfTransitionTime = mpChallengeArgs->ReadField<float>(kArgDodgeInBlend, 0.0f);
    AnimTreeHelper& tree = hero->GetAnimTree();
    // The cameras are moved along only when the hero already has a cue playing in this slot.
    if (tree.GetPlaying(kHeroCue) != kNoResourceHandle && gpAPILogic != nullptr)
        VantorHurtHelper::ApplyPlayAndMoveToCameras(*hero, pos, ori);
    tree.PlayAndMove(kHeroCue, play, pos, ori, true, &trans, 1);
}

void Vantor_WebRushDodgeChallenge::PauseAndMoveAnim()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPI3dObj == nullptr)
        return;
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kTrackedBoneEntry), nullptr, nullptr, &at, &pos);
    BXMatrix3 ori;
    // Keeps the hero upright: world up is fixed, and the bone's forward direction serves only as
    // the wanted heading, so any tilt in the pose is dropped.
    ori.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), at);
    BXVector3 lowered = pos;
    // The held pose is placed kfExitDrop below the tracked bone.
    lowered.y -= kfExitDrop;
    hero->GetAnimTree().PauseAndMove(kHeroCue, lowered, ori, true, nullptr, 0);
}

// --- States -----------------------------------------------------------------------------------

void Vantor_WebRushDodgeChallenge::UpdateLink(float dt)
{
    // With this flag the hero is put back on the link point in every update of this state. The
    // move is posted for a later flush phase instead of being made here.
    if (mpOwner != nullptr && mpOwner->ReadFlag(W::kArgLinkEachFrame) && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgForceLink, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
    const BXVector3 pos = GetTrackedBonePos();
    const BXVector3 v = dt != 0.0f ? (pos - mvLastBonePos) * (1.0f / dt) : BXVector3(FLT_MAX, FLT_MAX, FLT_MAX);
    // Averages the old value with the new sample to smooth out jerks. From rest, a steady speed of
    // 10 reads as 5, then 7.5, then 8.75. It stops changing once the main slot leaves STATE_LINK,
    // and the last value is what the hero leaves with.
    mvBoneVelocity = (mvBoneVelocity + v) * kfVelocitySmoothing;
    mvLastBonePos = pos;
}

// Time slows for the hero while the selector waits for the button mash.
void Vantor_WebRushDodgeChallenge::EnterDodgeWarning(uint32_t)
{
    const GameObjHandle target = kMashTarget;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorWebRushSelector::kMsgButtonMash,
                                &target, sizeof(target), ENGINE_STATE_CURRENT_PHASE);
    mfWarningTime = 0.0f;
    // A dodge left from an earlier run would otherwise end the new warning at its first update.
    muFlags &= static_cast<uint8_t>(~kFlagDodged);
    // A block without this field gives a scale of 1, so time runs on as usual.
    const float scale = mpChallengeArgs != nullptr ? mpChallengeArgs->ReadField<float>(kArgTimeScale, 1.0f) : 1.0f;
    // The hold time is the longest allowed, because the end is meant to come from
    // StopWarningTimeScale and not from the request running out.
    TimeScaleManager::StartTimeScale(
        scale, PlayerData::smPlayerInfo.mhHero, Enums::TIMESCALEPRIORITY_1, TimeScaleRequestData::kFlagBlendPerUnit,
        kfImmediateBlendIn, TimeScaleManager::kMaxHoldTime, kfWarningBlendOut, kNoGameObjHandle, kfNoHeroScale);
    mbWarningScaled = true;
}

void Vantor_WebRushDodgeChallenge::UpdateDodgeWarning(float)
{
    // Counts real time, so the slowdown does not stretch the warning: at a scale of 0.2, a warning
    // of 0.5 still lasts half a second for the player.
    mfWarningTime += gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_REAL) : 0.0f;
    // Without a challenge block or a warning time the duration is 0, and the first update ends the
    // warning.
    const float duration = mpChallengeArgs != nullptr ? mpChallengeArgs->ReadField<float>(kArgWarningTime, 0.0f) : 0.0f;
    if (mfWarningTime >= duration || (muFlags & kFlagDodged) != 0)
        SetNextState(kFirstSpecialState, SLOT_WARNING);
}

void Vantor_WebRushDodgeChallenge::ExitDodgeWarning(uint32_t)
{
    StopWarningTimeScale();
    // Once the main slot has left STATE_LINK the challenge is already over, so the pending mash is
    // dropped and not counted as failed.
    if (GetCurrentState(SLOT_MAIN) != STATE_LINK) {
        PostToHero(VantorWebRushSelector::kMsgDropButtonMash);
        return;
    }
    // The time ran out without a press. After a successful press the selector gets neither
    // message.
    if ((muFlags & kFlagDodged) == 0)
        PostToHero(VantorWebRushSelector::kMsgFailButtonMash);
}

void Vantor_WebRushDodgeChallenge::StopWarningTimeScale()
{
    // Both the end of the warning and Deactivate come here. The flag keeps the second call from
    // stopping a time scale on the hero that this module did not start.
    if (!mbWarningScaled)
        return;
    mbWarningScaled = false;
    TimeScaleManager::StopTimeScale(PlayerData::smPlayerInfo.mhHero, kfWarningBlendOut);
}

// --- Leaving ----------------------------------------------------------------------------------

void Vantor_WebRushDodgeChallenge::ChangeToNextModule(bool success)
{
    // Set before anything else so that link messages still on their way no longer move the hero.
    muFlags |= kFlagFinishing;
    FireActions(success ? kArgSuccessLeaveActions : kArgFailLeaveActions);
    Vantor* hero = GetVantor();
    const uint32_t next =
        mpChallengeArgs != nullptr
            ? mpChallengeArgs->ReadField<uint32_t>(success ? kArgSuccessNext : kArgFailNext, NEXTMODULE_NONE)
            : NEXTMODULE_NONE;
    if (hero == nullptr || next == NEXTMODULE_NONE || next >= NEXTMODULE_COUNT) {
        // With no next module wanted, the hero stays where he is and link messages are accepted
        // again. An index out of range, or a missing hero with a module named, leaves the flag
        // set.
        if (next == NEXTMODULE_NONE)
            muFlags &= static_cast<uint8_t>(~kFlagFinishing);
        mpNextModule = nullptr;
        SetNextState(kFirstSpecialState, SLOT_MAIN);
        // The closing work runs at once here, since no swap will follow that would switch this
        // module off.
        InternalDeactivate();
        return;
    }
    switch (next) {
    case NEXTMODULE_WALLIDLE:
        mpNextModule = &hero->GetWallIdle();
        break;
    case NEXTMODULE_PERCH:
        mpNextModule = &hero->GetPerch();
        break;
    case NEXTMODULE_VERTICALPERCH:
        mpNextModule = &hero->GetVerticalPerch();
        break;
    case NEXTMODULE_FALL:
        // Only the pose is handled here; the gravity and the speed for the fall are set in
        // UpdateSwapModule.
        PauseAndMoveAnim();
        mpNextModule = &hero->GetFall();
        break;
    case NEXTMODULE_AERIALFALL: {
        // The entry parameters are filled in before the swap so that they are ready when the
        // aerial fall starts.
        VantorAerialFall::EntryParams& entry = hero->GetAerialFall().GetEntryParams();
        entry.mbEaseIntoPose = 1;
        entry.mbNoIntro = 0;
        HandOverMoving(&hero->GetAerialFall());
        break;
    }
    default:
        HandOverMoving(&hero->GetGroundMove());
        break;
    }
    // The swap itself is left to the next state's update; this function only prepares it.
    SetNextState(STATE_SWAPMODULE, SLOT_MAIN);
}

// Leaves with the pose held, under gravity, at the tracked bone's speed.
void Vantor_WebRushDodgeChallenge::HandOverMoving(BaseObject* module)
{
    PauseAndMoveAnim();
    PhysicUtil::SetGravity(0.0f, kfGravity, 0.0f);
    // The last smoothed speed of the tracked bone, which lets the hero carry on with the motion of
    // the animation.
    SetHeroVelocity(mvBoneVelocity);
    mpNextModule = module;
}

void Vantor_WebRushDodgeChallenge::UpdateSwapModule(float)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || mpNextModule == nullptr)
        return;
    if (mpNextModule == &hero->GetWallIdle()) {
        // Wall idle is entered through its own call, and the return skips the general switch at
        // the end.
        hero->GetWallIdle().ForceWallIdle(nullptr, false);
        return;
    }
    if (mpNextModule == &hero->GetPerch()) {
        // The perch is forced at the hero's present position and axes, with no object to hold on
        // to.
        const BXMatrix4 at = PlayerData::GetHeroPos();
        BXMatrix3 axes;
        for (int row = 0; row < 3; ++row)
            axes.SetRow(row, at.GetRow(row));
        hero->GetPerch().SetForcedPerch(at.GetTranslation(), axes, kNoGameObjHandle);
    } else if (mpNextModule == &hero->GetVerticalPerch()) {
        hero->GetVerticalPerch().SetPerchPosFromMasterPosAndOri();
    } else if (mpNextModule == &hero->GetFall()) {
        VantorFall& fall = hero->GetFall();
        // The fall gets here the gravity and speed that HandOverMoving gives the other moving
        // exits.
        PhysicUtil::SetGravity(0.0f, kfGravity, 0.0f);
        fall.SetOrientByVel(false);
        SetHeroVelocity(mvBoneVelocity);
        fall.SetDefaultLandAnims();
        // Written before the switch below, so that the fall finds its scripted entry when it
        // begins.
        fall.GetEntryParams() = VantorFall::ScriptedEntry(kfFallEntryBlend);
    }
    // Comes last because the chosen module has to be fully prepared before it can take over.
    hero->SafeSetNextMainModule(mpNextModule);
}
