/*
 * Plays the hero's dodge as a main module with two states. A message naming a source object starts
 * it: the parameter block found for that source and a variant taken from the running module's
 * state flags are stored before the switch, because activation, the states and deactivation read
 * them back from members. Activation stops the hero and queues the dodge state, whose entry places
 * the hero and starts the hero, camera and object animations. The end of the hero's animation
 * queues the exit state, which picks ground movement or fall; an animation event can open an
 * earlier way out.
 */
#include "Gamelogic/BaseVantor/PC/VantorWebRushDodge.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/PostFXManager.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXNormalizedRows.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Activate registers the rush camera with this priority and layer, while Deactivate unregisters it
// with the separate pair below; both requests carry the same transition.
constexpr uint32_t kCameraPriority = 7;
constexpr uint32_t kCameraLayer = 0;
constexpr uint32_t kCameraUnregisterPriority = 14;
constexpr uint32_t kCameraUnregisterLayer = 3;
constexpr uint32_t kCameraTransition = 3;
// The field-of-view entry the dodge's camera may have left, at its priority.
constexpr uint8_t kCameraFovProperty = 0;
constexpr uint32_t kCameraPropertyPriority = 7;
constexpr uint32_t kPhysicContextDodge = 1;
// The alternative animations are taken when this bit of the new seed is set.
constexpr uint32_t kAltSeedBit = 1u << 16;
// The hero's bone-table entries: the root carried to the camera holder's
// frame when the dodge starts, and the reference bone kept in place when it
// ends.
constexpr uint32_t kTransBoneEntry = 20;
constexpr uint32_t kReferenceBoneEntry = 0;
constexpr uint32_t kRootBone = 0;
// HandleAnimEnd compares the reference bone with this value and passes the root alone when they
// match.
constexpr uint32_t kNoBoneIndex = 0xFFFFFFFFu;
// The end transition: held until the next module plays.
constexpr uint32_t kExitPlayFlags = 8;
constexpr uint8_t kExitTransition = 4;
constexpr float kfExitDuration = 1000000.0f;
constexpr float kfProbeRadius = 0.25f;
constexpr unsigned int kProbeObjects = 0;
constexpr unsigned int kProbeEnvironment = 1;
constexpr unsigned int kProbeFlags = 0;
constexpr uint32_t kCueAddressTag = 0xD4E50003;
constexpr uint32_t kCueAddressSize = 16;
constexpr uint32_t kNoCueAddress = 0xFFFFFFFFu;
// The holder's request: play record, cue address and requester, no pointers.
static_assert(sizeof(CameraHolder::CameraAnimRequest) == 72);

// The "no cue" value skips the lookup and becomes the null handle, so callers have a single value
// to test for an absent animation.
ResourceHandle FindCue(uint32_t crc)
{
    if (crc == VantorWebRushDodge::kNoCue)
        return kNoResourceHandle;
    return VantorHurtHelper::FindAnim(crc);
}

// The position helper a u16 self-relative offset names; false when its
// record does not lie inside the block.
bool ReadTarget(const BaseArgs& block, uint32_t offset, PositionHelper& out)
{
    // The stored number counts from the field itself, not from the start of the block: a field at
    // byte 40 holding 24 names a record at byte 64. Zero means no target.
    const uint16_t relative = block.ReadField<uint16_t>(offset, 0);
    if (relative == 0)
        return false;
    const auto* record =
        reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(&block) + offset + relative);
    // The order matters: the size is read from the record's own header, so the header must be
    // known to lie inside the block before the second test may read it.
    if (!block.Contains(record, BaseArgs::kHeaderSize) || !block.Contains(record, record->muiSize))
        return false;
    out = PositionHelper(reinterpret_cast<const ParamDescBlocks::PositionHelperArgs*>(record));
    return true;
}

// Splits the hero's matrix into position and orientation rows. The rows are copied as they are, so
// a caller that needs unit axes has to normalise them, as HandleAnimEnd does.
void HeroTransform(BXVector3& pos, BXMatrix3& ori)
{
    const BXMatrix4 hero = PlayerData::GetHeroPos();
    for (int row = 0; row < 3; ++row)
        ori.SetRow(row, hero.GetRow(row));
    pos = hero.GetTranslation();
}

} // namespace

VantorWebRushDodge::VantorWebRushDodge()
    : VantorModule(STATE_COUNT, 1), mhWebRushCamera(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kRushCameraName))
{
    // Entry and exit are a pair: EnterDodge makes the hero unattackable and ExitDodge lifts that
    // again. The exit state below has only an update, so its whole work happens in one step.
    SetStateFn(STATE_DODGE, static_cast<StepFn>(&VantorWebRushDodge::UpdateDodge),
               static_cast<TransitionFn>(&VantorWebRushDodge::EnterDodge),
               static_cast<TransitionFn>(&VantorWebRushDodge::ExitDodge), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_EXITDODGE, static_cast<StepFn>(&VantorWebRushDodge::UpdateExitDodge), nullptr, nullptr, nullptr,
               nullptr, nullptr, kNoState);
}

// --- Request ----------------------------------------------------------------------------------

uint32_t VantorWebRushDodge::PickVariant(uint32_t flags, uint32_t previous)
{
    // Later tests override earlier ones, so surface beats ground and ground beats air. Flags with
    // both air and ground set give VARIANT_GROUND; with none of the three set, the variant of the
    // previous dodge is kept.
    uint32_t variant = previous;
    if ((flags & kFlagsAir) != 0)
        variant = VARIANT_AIR;
    if ((flags & kFlagsGround) != 0)
        variant = VARIANT_GROUND;
    if ((flags & kFlagsSurface) != 0)
        variant = VARIANT_SURFACE;
    return variant;
}

// A variant the block's array does not hold is refused like a missing
// block: the hero is never switched into a dodge it cannot play.
void VantorWebRushDodge::TryToStartDodge(GameObjHandle source)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const BaseArgs* args = ContextualGhostManager::FindParams(source, kDodgeBlock);
    if (args == nullptr)
        return;
    // The flags must be read now, while the module the hero is dodging out of is still the main
    // one.
    VantorModule* main = hero->GetMainModule();
    const uint32_t variant = PickVariant(main != nullptr ? main->GetStateFlag() : 0, muVariant);
    const auto* anims =
        args->Covers(kArgAnims, sizeof(GLArgBlockArray<BaseArgs>))
            ? reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) + kArgAnims)
            : nullptr;
    if (anims == nullptr || anims->Get(*args, variant) == nullptr)
        return;
    // Stored only after all checks have passed, so a refused request leaves the earlier block,
    // variant and source untouched, and before the switch, because Activate already uses the block
    // and the source.
    mpDodgeArgs = args;
    muVariant = variant;
    mhSource = source;
    hero->SafeSetNextMainModule(this);
}

// Gives null when there is no block, when the block is too short for the array, or when the array
// lacks the variant. EnterDodge takes null as "nothing to play".
const BaseArgs* VantorWebRushDodge::GetAnimArgs(uint32_t variant) const
{
    if (mpDodgeArgs == nullptr || !mpDodgeArgs->Covers(kArgAnims, sizeof(GLArgBlockArray<BaseArgs>)))
        return nullptr;
    const auto* anims =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(mpDodgeArgs) + kArgAnims);
    return anims->Get(*mpDodgeArgs, variant);
}

// --- Switching --------------------------------------------------------------------------------

void VantorWebRushDodge::Activate(LogicModuleEnabled_MsgData& data)
{
    VantorModule::Activate(data);
    // Looked up on the first activation and kept. While the lookup yields nothing it is tried
    // again on each activation, and ExitDodge uses a fade of 0.
    if (mpGhostParams == nullptr)
        mpGhostParams = VantorHurtHelper::FindParamBlock(kGhostParamsName);
    FireActions(kArgStartActions);
    if (gpAPILogic != nullptr) {
        gpAPILogic->SendMessage(mhSource, nullptr, kMsgSourceStart, nullptr);
        // Starts at 0 so that the camera is registered only if it answers the question with a yes;
        // an unanswered message counts as a no.
        uint8_t allowed = 0;
        gpAPILogic->SendMessage(mhWebRushCamera, nullptr, CameraMsg::kMayRegister, &allowed);
        if (allowed != 0) {
            const RegisterCamData request{kCameraPriority, kCameraLayer, mhWebRushCamera, kCameraTransition};
            gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister, &request,
                                    sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
        }
        // Posted even when the registration was not allowed, and after it, so the camera steps
        // with the animation in both cases.
        gpAPILogic->PostMessage(mhWebRushCamera, nullptr, CameraWebRush::kMsgStepAnimated, nullptr, 0,
                                ENGINE_STATE_FLUSH_PHASE_0);
    }
    // Held in place by the animation alone.
    SetHeroVelocity(BXVector3(0.0f, 0.0f, 0.0f));
    // The current parameters are fetched first so that writing them back changes gravity alone.
    if (gpAPIPhysic != nullptr) {
        PSPhysicParams params;
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
        params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
        gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
        gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextDodge);
    }
    // A flag left raised by the previous dodge would let UpdateDodge look for a way out on its
    // first step, before this animation's own event.
    mbCanLeave = 0;
    SetNextState(STATE_DODGE, 0);
}

void VantorWebRushDodge::Deactivate(LogicModuleDisabled_MsgData& data)
{
    if (gpAPILogic != nullptr) {
        CamPropertySet property{kCameraFovProperty, kCameraPropertyPriority, PlayerData::smPlayerInfo.mahCameras[0]};
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kPropertyClear,
                                &property);
        // Posted whether or not Activate was allowed to register the camera, since that answer is
        // not kept.
        const RegisterCamData request{kCameraUnregisterPriority, kCameraUnregisterLayer, mhWebRushCamera,
                                      kCameraTransition};
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kUnregister, &request,
                                sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
    }
    // Same order as at the start: the block's actions first, then the message to the source. Both
    // need mhSource and the block, which stay set after the dodge.
    FireActions(kArgEndActions);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhSource, nullptr, kMsgSourceEnd, nullptr);
    VantorModule::Deactivate(data);
}

// The offset names the action field within the dodge block, and the source goes along with the
// actions. Without a block nothing is sent.
void VantorWebRushDodge::FireActions(uint32_t offset)
{
    if (mpDodgeArgs != nullptr)
        VantorHurtHelper::SendActions(mpDodgeArgs, offset, mhSource);
}

// --- Messages and animation -------------------------------------------------------------------

uint32_t VantorWebRushDodge::HandleMessage(uint32_t id, void* data)
{
    // A request without data is still reported as handled, but starts nothing.
    if (id == kMsgStartDodge) {
        if (data != nullptr)
            TryToStartDodge(*static_cast<const GameObjHandle*>(data));
        return 1;
    }
    return VantorModule::HandleMessage(id, data);
}

uint32_t VantorWebRushDodge::HandleMessageWhenActive(uint32_t id, void* data)
{
    // This branch can only write 1, so the asker should clear the byte beforehand to be able to
    // read a "no".
    if (id == kMsgIsDodging) {
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    }
    return VantorModule::HandleMessageWhenActive(id, data);
}

uint32_t VantorWebRushDodge::HandleAnimEvent(AnimEvent_MsgData* event)
{
    // The event only raises the flag; the transition itself is tried in UpdateDodge, on every step
    // from then on.
    if (event == nullptr || event->muiId != kEventCanLeave)
        return 0;
    mbCanLeave = 1;
    return 1;
}

// The hero holds the pose the dodge reached until the next module plays;
// the reference bone stays where it is.
uint32_t VantorWebRushDodge::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    Vantor* hero = GetVantor();
    // Only the end of the hero's own cue counts; ends of other animations are left unhandled. The
    // test for the null handle keeps an event without a cue from matching when no dodge animation
    // was started.
    if (data == nullptr || hero == nullptr || mhHeroCue == kNoResourceHandle || data->muiEndedAnim != mhHeroCue)
        return 0;
    BXVector3 pos;
    BXMatrix3 ori;
    HeroTransform(pos, ori);
    // The bones and the target need unit axes, so any scale in the hero's rows is removed here.
    const BXMatrix3 frame = BXNormalizedRows(ori);
    const uint32_t reference = hero->GetBone(kReferenceBoneEntry);
    // Room for the engine's whole bone list, of which the first two are used.
    AnimTransBone bones[AnimTreeHelper::kMaxMoveBones];
    // Both bones get the hero's present frame and position, which are also the transition's
    // target, so the hero is held where the animation left him.
    bones[0] = AnimTransBone{kRootBone, frame, pos};
    bones[1] = AnimTransBone{reference, frame, pos};
    AnimCueProcTransitionBone record;
    record.muiFlags = kExitPlayFlags;
    record.muiCue = hero->GetAnimTree().GetPlaying(kHeroCue);
    record.mucTransition = kExitTransition;
    record.mfTransitionTime = kfExitDuration;
    record.mTargetOrientation = frame;
    record.mTargetPosition = pos;
    // Without a reference bone the second entry holds no valid index, and a count of 1 keeps it
    // from being used.
    record.muiBoneCount = reference == kNoBoneIndex ? 1 : 2;
    record.mpBones = bones;
    AnimCueGetParams cue;
    cue.muiNameCRC = kHeroCue;
    if (gpAPIAnimation != nullptr)
        gpAPIAnimation->AnimCuePlayProc(kSelf, nullptr, cue, &record, 1);
    // Queued even when there is no animation interface, so the dodge ends whether or not the hold
    // could be played.
    SetNextState(STATE_EXITDODGE, 0);
    return 1;
}

// --- States -----------------------------------------------------------------------------------

// Without an animation to play the hero goes straight to the exit, never
// left frozen without gravity.
void VantorWebRushDodge::EnterDodge(uint32_t)
{
    BU_ASSERT(muVariant <= VARIANT_SURFACE, "dodge variant beyond the three");
    if (Vantor* hero = GetVantor())
        hero->GetCombat().SetHeroAttackable(false);
    // Cleared first because PlayDodgeAnim sets it only once a hero cue was found. If it is still
    // null afterwards, no animation end will arrive to finish the dodge, so the exit is queued at
    // once.
    mhHeroCue = kNoResourceHandle;
    if (const BaseArgs* anim = GetAnimArgs(muVariant))
        PlayDodgeAnim(*anim);
    if (mhHeroCue == kNoResourceHandle)
        SetNextState(STATE_EXITDODGE, 0);
}

void VantorWebRushDodge::UpdateDodge(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Tried only after the animation event. Once a transition is taken the step stops, so the hero
    // is not turned toward the dodge's target any more.
    if (mbCanLeave != 0 && hero->CheckTransition(Vantor::CHECK_WEBRUSHDODGE, dt))
        return;
    // Turning during the dodge needs both fields to be non-zero. A field the block does not hold
    // reads as 0, which leaves the facing as it was set at the start.
    if (mpDodgeArgs == nullptr || mpDodgeArgs->ReadField<uint32_t>(kArgKeepFacing, 0) == 0 ||
        mpDodgeArgs->ReadField<uint32_t>(kArgFaceTarget, 0) == 0)
        return;
    BXVector3 pos;
    BXMatrix3 ori;
    HeroTransform(pos, ori);
    // FaceTarget changes the orientation only. If it finds no usable target, the hero's present
    // transform is simply written back.
    FaceTarget(pos, ori);
    const BUVector3 up = ori.GetUp();
    const BUVector3 at = ori.GetAt();
    const BUVector3 where = pos;
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &where);
}

void VantorWebRushDodge::ExitDodge(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetCombat().SetHeroAttackable(true);
    const float fade = mpGhostParams != nullptr ? mpGhostParams->ReadField<float>(kGhostParamsFade, 0.0f) : 0.0f;
    PostFXManager::ClearColorization(PlayerData::smPlayerInfo.mhHero, kColorizationPriority, false, fade, nullptr);
}

void VantorWebRushDodge::UpdateExitDodge(float)
{
    // Queued before the hero is looked up, so the exit state is left even when there is no hero to
    // hand over.
    SetNextState(kFirstSpecialState, 0);
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    if (muVariant == VARIANT_GROUND) {
        SetHeroVelocity(BXVector3(0.0f, 0.0f, 0.0f));
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
        return;
    }
    // Air and surface dodges both end in the air, so the hero enters the fall already moving down
    // at kfFallSpeed instead of starting from rest.
    SetHeroVelocity(BXVector3(0.0f, -kfFallSpeed, 0.0f));
    hero->SafeSetNextMainModule(&hero->GetFall());
}

// --- Placement and animations -----------------------------------------------------------------

void VantorWebRushDodge::FaceTarget(const BXVector3& pos, BXMatrix3& ori) const
{
    PositionHelper target;
    // On each early return the orientation stays as the caller passed it in, so callers must fill
    // it beforehand.
    if (mpDodgeArgs == nullptr || mpDodgeArgs->ReadField<uint32_t>(kArgFaceTarget, 0) == 0 ||
        !ReadTarget(*mpDodgeArgs, kArgTarget, target))
        return;
    const BXVector3 d = target.GetPos() - pos;
    // A target almost at the hero's own position gives no dependable direction, so the facing is
    // kept.
    if (d.SquaredLength() <= kfMinTargetDistSq)
        return;
    // Ground dodges are flattened whatever the block says, which keeps the hero upright; the other
    // variants follow the block's field.
    const bool flat = muVariant == VARIANT_GROUND || mpDodgeArgs->ReadField<uint32_t>(kArgFlatten, 0) != 0;
    BXVector3 front;
    BXVector3 right;
    BXVector3 up;
    if (flat) {
        // Height is dropped before normalising: an offset of (3, 4, 4) becomes (3, 0, 4), so front
        // is (0.6, 0, 0.8) and right is (0.8, 0, -0.6).
        front = BXVector3(d.x, 0.0f, d.z);
        front.Normalize();
        up = BXVector3(0.0f, 1.0f, 0.0f);
        right = BXVector3(front.z, 0.0f, -front.x);
    } else {
        // The hero pitches toward the target but does not roll, because right stays horizontal. An
        // offset of (0, 3, 4) gives front (0, 0.6, 0.8), right (1, 0, 0) and up (0, 0.8, -0.6).
        front = d;
        front.Normalize();
        right = BXVector3(front.z, 0.0f, -front.x);
        right.Normalize();
        up = front ^ right;
    }
    ori.SetRow(BXMatrix3::kRightRow, right);
    ori.SetRow(BXMatrix3::kUpRow, up);
    ori.SetRow(BXMatrix3::kAtRow, front);
}

// Gives the placement shared by the hero's and the object's animation: the hero's present
// transform, moved for a surface dodge and then turned to the target. Without a block the
// transform is returned unchanged.
void VantorWebRushDodge::CalculateDodgePos(BXVector3& pos, BXMatrix3& ori) const
{
    HeroTransform(pos, ori);
    if (mpDodgeArgs == nullptr)
        return;
    // A surface dodge probes along the hero's own up axis, as far as the block says. An
    // environment hit moves the start halfway to the hit point: a hit 4 units away shifts it by 2.
    // Any other result leaves it in place.
    if (muVariant == VARIANT_SURFACE && gpAPIPhysic != nullptr) {
        const float reach = mpDodgeArgs->ReadField<float>(kArgUpReach, 0.0f);
        PSRayIntersectionOut out;
        if (PhysicUtil::Raycast(pos, ori.GetUp() * reach, kfProbeRadius, kProbeObjects, kProbeEnvironment, kSelf, out,
                                kProbeFlags) == PSRayIntersectionOut::kResultEnvironment)
            pos = (pos + BXVector3(out.point)) * 0.5f;
    }
    // Comes after the probe so that the direction is measured from the shifted position.
    FaceTarget(pos, ori);
}

void VantorWebRushDodge::PlayDodgeAnim(const BaseArgs& anim)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    ResourceHandle heroCue = FindCue(anim.ReadField<uint32_t>(kAnimHero, kNoCue));
    ResourceHandle cameraCue = FindCue(anim.ReadField<uint32_t>(kAnimCamera, kNoCue));
    const uint32_t altHero = anim.ReadField<uint32_t>(kAnimAltHero, kNoCue);
    if (altHero != kNoCue) {
        // The call advances the generator; the choice is then read from the new state, not from
        // the returned number.
        MathUtil::smRandGen.Rand();
        if ((MathUtil::smRandGen.GetState() & kAltSeedBit) != 0) {
            // The alternatives replace hero and camera cue together. An alternative hero animation
            // without a camera one leaves no camera cue; the normal one is not kept, as it belongs
            // to the other animation.
            heroCue = FindCue(altHero);
            cameraCue = FindCue(anim.ReadField<uint32_t>(kAnimAltCamera, kNoCue));
        }
    }
    // Leaves mhHeroCue null, which sends EnterDodge to the exit. An alternative that cannot be
    // found also ends here, with no return to the normal cue.
    if (heroCue == kNoResourceHandle)
        return;
    BXVector3 pos;
    BXMatrix3 ori;
    CalculateDodgePos(pos, ori);
    const float blend = anim.ReadField<float>(kAnimHeroBlend, 0.0f);
    AnimCuePlayParams play;
    play.muiFlags = kHeroPlayFlags;
    play.muiCue = heroCue;
    play.mucTransition = kHeroTransition;
    play.mfTransitionTime = blend;
    // The root leaves from where the camera holder stands.
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 holder(0.0f, 0.0f, 0.0f);
    // The axes and origin set above remain for any output that GetPos does not fill.
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, &right, &up, &at, &holder);
    BXMatrix3 holderOri;
    holderOri.SetRow(BXMatrix3::kRightRow, right);
    holderOri.SetRow(BXMatrix3::kUpRow, up);
    holderOri.SetRow(BXMatrix3::kAtRow, at);
    const AnimTransBone trans{hero->GetBone(kTransBoneEntry), holderOri, holder};
    AnimTreeHelper& tree = hero->GetAnimTree();
    // Must be asked before PlayAndMove, after which the tree would report the new animation. The
    // cameras are moved along only when the hero was already playing something.
    if (tree.GetPlaying(kHeroCue) != kNoResourceHandle && gpAPILogic != nullptr)
        VantorHurtHelper::ApplyPlayAndMoveToCameras(*hero, pos, ori);
    tree.PlayAndMove(kHeroCue, play, pos, ori, true, &trans, 1);
    // Kept so that HandleAnimEnd can recognise the end of this very animation.
    mhHeroCue = heroCue;
    SendCameraAnim(cameraCue, blend);
    PlayObjectAnim(anim, pos, ori);
}

// Asks the camera holder to play its cue with the hero's flags, transition and blend time, so that
// both blend alike. The cue is not tested here: a null handle is sent on as well.
void VantorWebRushDodge::SendCameraAnim(ResourceHandle cue, float blend)
{
    if (gpAPILogic == nullptr)
        return;
    CameraHolder::CameraAnimRequest request{};
    request.mPlay = AnimCuePlayParams();
    request.mPlay.muiFlags = kHeroPlayFlags;
    request.mPlay.muiCue = cue;
    request.mPlay.mucTransition = kHeroTransition;
    request.mPlay.mfTransitionTime = blend;
    // The request names no tree or cue address of its own: both fields carry the "none" value
    // behind a filled-in header.
    request.mGet.mHeader = {kCueAddressTag, kCueAddressSize};
    request.mGet.muiTree = kNoCueAddress;
    request.mGet.muiNameCRC = kNoCueAddress;
    request.mhRequester = PlayerData::smPlayerInfo.mhHero;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, CameraHolder::kMsgPlayCameraAnim,
                            &request);
}

// Plays the optional animation of the source object, on that object's own tree and with its own
// blend time. The block is read without a test because EnterDodge gets this far only with an
// animation entry taken from it.
void VantorWebRushDodge::PlayObjectAnim(const BaseArgs& anim, const BXVector3& pos, const BXMatrix3& ori)
{
    const ResourceHandle cue = FindCue(anim.ReadField<uint32_t>(kAnimObject, kNoCue));
    if (cue == kNoResourceHandle)
        return;
    AnimCuePlayParams play;
    play.muiFlags = kObjectPlayFlags;
    play.muiCue = cue;
    play.mfTransitionTime = anim.ReadField<float>(kAnimObjectBlend, 0.0f);
    AnimTreeHelper tree(AnimTreeHelper::kOwnTree, mhSource);
    const uint32_t blender = anim.ReadField<uint32_t>(kAnimObjectBlender, kNoCue);
    // A non-zero field also moves the object to the hero's dodge placement, so the two animations
    // share one origin; otherwise it plays where it stands.
    if (mpDodgeArgs->ReadField<uint32_t>(kArgObjectMoves, 0) == 0)
        tree.Play(blender, play);
    else
        tree.PlayAndMove(blender, play, pos, ori, false, nullptr, 0);
}
