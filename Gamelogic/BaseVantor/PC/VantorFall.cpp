/*
 * Runs the hero's plain fall: it detects lost ground support, plays an entry cue or the default
 * fall cue, steers the body in the air and hands over to the aerial fall or the ground move.
 * CheckFall can request the module; Activate then prepares landing cues, gravity, friction and air
 * control, and EnterFall picks the camera and the cue. UpdateFall and the physics callbacks drive
 * the fall until a transition or HandleAnimEnd names the next module. The entry parameters in
 * mEntry last for one activation, so they must be filled before the module starts; Deactivate
 * clears them and restores the friction.
 */
#include "Gamelogic/BaseVantor/PC/VantorFall.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/BaseVantor/Helper/HeroAnimTreeHelper.h"
#include "Gamelogic/BaseVantor/Misc/ForcedAerialFallZone.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Tolerance for upward speed in ShouldFall: a body rising no faster than this still counts as not
// rising.
constexpr float kfSmall = 0.000001f;
constexpr uint32_t kuiPhysicContextAir = 6;
// Odd on purpose of the test in UpdateGravity: 7 has bit 0 set and the air context 6 has it clear,
// so that bit tells the two apart.
constexpr uint32_t kuiPhysicContextRootMotion = 7;
constexpr uint32_t kuiMainLayer = 0xB37092DC;
constexpr uint32_t kuiDefaultFallFlags = 0x200001;
constexpr uint32_t kuiEntryCueFlags = 0x200018;
constexpr uint32_t kuiDefaultFallReplayFlags = AnimCueParams::kLoop;
constexpr float kfDefaultFallBlend = 0.2f;
// The player contexts: the default one, and the one with forced aerial-fall
// zones.
constexpr uint32_t kuiDefaultPlayerContext = 0;
constexpr uint32_t kuiZonePlayerContext = 1;
// Camera types of a fresh entry: after a jump, after a wall run, otherwise.
constexpr uint32_t kuiCameraAfterJump = 0;
constexpr uint32_t kuiCameraAfterWallRun = 17;
constexpr uint32_t kuiCameraDefault = 2;
constexpr uint32_t kuiWallRunModuleType = 9;
// Byte of the jump block's data naming its air-control block, and the rate
// at which the hero's air control moves toward it while falling.
constexpr uint32_t kuiJumpParamsName = 0xABFD4894;
constexpr uint32_t kuiAirControlNameOffset = 12;
constexpr float kfAirControlBlendRate = 0.05f;
// Module-parameter words of the in-air look zone and look speed, in degrees.
constexpr uint32_t kuiLookZoneWord = 5;
constexpr uint32_t kuiLookSpeedWord = 7;
constexpr float kfOrientMinSpeed = 0.02f;
// The previous module's state-flag bit that reloads the air control.
constexpr uint32_t kuiStateFlagReloadAirControl = 0x1;
// The hero's bone an aligned start carries to its target.
constexpr uint32_t kuiAlignBoneIndex = 0;
constexpr uint32_t kuiMoveByAnimModule = 0;
constexpr float kfSmallSq = 1.0e-8f;
// One chance in four: the two low bits of a random number are 0.
constexpr uint32_t kuiOneInFourMask = 0x3;
// The emotion system's action of a fall.
constexpr uint8_t kuiEmotionActionFall = 6;

// Gives the raw bytes of a parameter block, or null when the resource API or the block is missing,
// so callers must test the result before reading an offset.
const uint8_t* FindParamData(uint32_t name)
{
    if (gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    return block != nullptr ? reinterpret_cast<const uint8_t*>(block->GetData()) : nullptr;
}

// The air-control block named by the jump block; -1 when either is missing.
uint32_t JumpAirControlName()
{
    const uint8_t* jump = FindParamData(kuiJumpParamsName);
    if (jump == nullptr)
        return AirControlHelper::kNoBlock;
    uint32_t name = 0;
    // Builds the name byte by byte, lowest byte first, so neither alignment nor host byte order
    // matters: bytes 78 56 34 12 (hex) at offsets 12 to 15 give 0x12345678.
    for (uint32_t i = 0; i < 4; ++i)
        name |= static_cast<uint32_t>(jump[kuiAirControlNameOffset + i]) << (8 * i);
    // The named block is looked up as well, so a name returned from here can be handed to
    // AirControlHelper without another check.
    return FindParamData(name) != nullptr ? name : AirControlHelper::kNoBlock;
}

// Without the resource API the result is kNoResourceHandle, which HandleAnimEnd takes care not to
// match against an ending cue.
ResourceHandle FindCue(uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name)
                                    : kNoResourceHandle;
}

float GetBodyGravityY()
{
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    return params.gravity.y;
}

BXVector3 GetObjectPos(GameObjHandle object)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

// The active camera, when it follows the hero, takes the move's target
// frame first, and the camera manager's second camera after it.
void OfferMoveToCameras(const BXMatrix3& frame, const BXVector3& target)
{
    HeroAnimTreeHelper::ApplyPlayAndMoveToCameras(PlayerData::smPlayerInfo.mhHero, target, frame);
}

} // namespace

// The move helper is set up through a message to the hero itself, so its look settings are read
// when HandleMessage gets that message and not during construction.
VantorFall::VantorFall() : VantorModule(1, 1)
{
    SetStateFn(kStateFall, static_cast<StepFn>(&VantorFall::UpdateFall),
               static_cast<TransitionFn>(&VantorFall::EnterFall), nullptr, nullptr, nullptr, nullptr, kNoState);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgInitMoveHelper, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

// Moves gravity toward the default by kfGravityRampRate per second, from either side. The min and
// max stop it exactly at the default, so a long dt cannot overshoot and make the value swing back
// and forth.
float VantorFall::RampGravity(float gravity, float dt)
{
    if (gravity < kfDefaultGravity)
        return std::min(gravity + kfGravityRampRate * dt, kfDefaultGravity);
    return std::max(gravity - kfGravityRampRate * dt, kfDefaultGravity);
}

// Builds an upright frame from the heading of the given axis, dropping its vertical part. For
// (0.6, 0.5, 0.8) the rows are (0.6, 0, 0.8), (0, 1, 0) and (-0.8, 0, 0.6).
BXMatrix3 VantorFall::GetHorizontalFrame(const BXVector3& xAxis)
{
    BXVector3 x(xAxis.x, 0.0f, xAxis.z);
    // An axis pointing almost straight up or down has no usable heading; below a horizontal length
    // of 0.0001 (squared, 1.0e-8) the unit X axis replaces it, which avoids normalizing a
    // near-zero vector.
    if (x.SquaredLength() < kfSmallSq)
        x = BXVector3::sUnitX;
    x.Normalize();
    BXMatrix3 frame;
    frame.SetRow(0, x);
    frame.SetRow(1, BXVector3::sUnitY);
    frame.SetRow(2, BXVector3(-x.z, 0.0f, x.x));
    return frame;
}

// Lets the entry cue's own motion carry the body. Gravity is set to zero and stays so while the
// root-motion context holds, because UpdateGravity skips that context; HandleAnimEnd brings back
// the air context when the cue ends.
void VantorFall::StartRootMotion(Vantor& hero)
{
    const uint32_t module = hero.GetPhysicModule(kuiMoveByAnimModule);
    PSMoveByAnimationParams params;
    // The current parameters are read first, so the fields not set below keep their values when
    // the whole record is written back.
    gpAPIPhysic->ModuleGetParams(module, &params);
    params.modeFlags = kRootMotionModeFlags;
    params.linearOffset = BXVector3::sZero;
    params.linearScales = BXVector3(1.0f, 1.0f, 1.0f);
    gpAPIPhysic->ModuleSetParams(module, &params);
    PhysicUtil::SetGravity(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextRootMotion);
}

// Activate calls this in the zone player context. The previous module must exist and carry the
// recharge flag, otherwise no random number is drawn.
void VantorFall::RollWebShotRecharge(Vantor& hero, VantorModule* previous)
{
    if (previous == nullptr || (previous->GetStateFlag() & kStateFlagWebShotRecharge) == 0 || gpAPIUtil == nullptr)
        return;
    if ((gpAPIUtil->Rand() & kuiOneInFourMask) == 0)
        hero.GetWebShot().Recharge(true);
}

// Sets the whole landing: SetLandRecord fills the record first, then the landing cue is chosen
// from the combat state at this moment. Combat that starts or ends later in the fall does not
// change the choice.
void VantorFall::SetDefaultLandAnims()
{
    SetLandRecord();
    const bool inCombat = PlayerData::smPlayerInfo.mbInCombat != 0;
    mLandAnims.muiLandCue = inCombat ? muiCombatLandingCue : muiDefaultLandingCue;
}

// The landing record of a plain fall; the land-idle cue is kept.
void VantorFall::SetLandRecord()
{
    LandAnims anims = mLandAnims;
    anims.muiRecordCue = muiLandRecordCue;
    // With FLT_MAX the timeout is in practice never reached.
    anims.mfTimeout = FLT_MAX;
    anims.mfRate = kfLandRecordRate;
    anims.mfValue = 0.0f;
    anims.mbFlag1 = 1;
    anims.mbFlag2 = 1;
    SetLandAnims(anims);
}

// Keeps the full record here but passes the ground move just the record cue and its timeout, so
// both must be changed through this method to stay in step.
void VantorFall::SetLandAnims(const LandAnims& anims)
{
    mLandAnims = anims;
    if (Vantor* hero = GetVantor())
        hero->GetGroundMove().SetLandAnim(anims.muiRecordCue, anims.mfTimeout);
}

bool VantorFall::ShouldFall()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    // A main module that already flags itself as in the air is not interrupted by a new fall.
    VantorModule* main = hero->GetMainModule();
    if (main != nullptr && (main->GetStateFlag() & kStateFlagInAir))
        return false;
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    // A hero still moving up is not falling yet, however far below the ground is; this also spares
    // the ground detection.
    if (velocity.y > kfSmall)
        return false;
    GroundDetectionResult ground;
    UpdateGroundDetection(ground, kfFallGroundRadiusScale);
    return ground.mfDistance > kfFallGroundDistance;
}

bool VantorFall::CheckFall(float)
{
    if (!ShouldFall())
        return false;
    Vantor* hero = GetVantor();
    // Inside a forced zone of this player context the plain fall is skipped and the aerial fall
    // starts directly. ShouldFall has already established that the hero exists.
    if (PlayerData::smPlayerInfo.muiPlayerContext == kuiZonePlayerContext && ForcedAerialFallZone::IsInZone(nullptr)) {
        hero->SafeSetNextMainModule(&hero->GetAerialFall());
        return true;
    }
    muiInitialState = kStateFall;
    hero->SafeSetNextMainModule(this);
    return true;
}

// Switching off saves the body's friction and sets it to zero; switching on puts the saved value
// back, or the default if none was saved. The calls must alternate, since a second switch-off in a
// row would save the zero.
void VantorFall::EnableFriction(bool on)
{
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    if (on) {
        params.friction = mfSavedFriction == kfNoSavedFriction ? kfDefaultFriction : mfSavedFriction;
    } else {
        mfSavedFriction = params.friction;
        params.friction = 0.0f;
    }
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
}

void VantorFall::InitMoveHelperOriByVel()
{
    mInAirMove.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mInAirMove.SetLookAxis(BXVector3::sUnitY);
    // Two consecutive words hold each pair: 5 and 6 the look zone, 7 and 8 the look speed. They
    // are converted from degrees, so 90 becomes about 1.571 radians.
    mInAirMove.SetLookZone(GetModuleParam(kuiLookZoneWord, 0.0f) * skfDegToRad,
                           GetModuleParam(kuiLookZoneWord + 1, 0.0f) * skfDegToRad);
    mInAirMove.SetLookMaxSpeed(GetModuleParam(kuiLookSpeedWord, 0.0f) * skfDegToRad,
                               GetModuleParam(kuiLookSpeedWord + 1, 0.0f) * skfDegToRad);
}

uint32_t VantorFall::HandleMessage(uint32_t id, void* data)
{
    // A respawn drops any entry parameters still waiting, so an entry cue requested before it
    // cannot play in the next fall. The message still goes on to the base class, as does the
    // move-helper one.
    if (id == kMsgRespawn) {
        SetDefaultLandAnims();
        mEntry = EntryParams();
    } else if (id == kMsgInitMoveHelper)
        InitMoveHelperOriByVel();
    return VantorModule::HandleMessage(id, data);
}

uint32_t VantorFall::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id != kMsgPlayDefaultFall)
        return VantorModule::HandleMessageWhenActive(id, data);
    // Second half of the change that HandleAnimEnd starts: once the entry cue is over, this
    // message puts the body in the air context and blends into the looping fall cue.
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextAir);
    if (Vantor* hero = GetVantor())
        hero->GetAnimTree().Play(kuiMainLayer, muiDefaultFallCue, kuiDefaultFallReplayFlags,
                                 AnimCueParams::kTransitionBlendEnded, kfDefaultFallBlend, 0.0f, 1.0f, 1.0f,
                                 AnimCueParams::kDefaultTransitionFlags);
    return 1;
}

void VantorFall::InitAnimHandle()
{
    muiDefaultFallCue = FindCue(kCueDefaultFall);
    muiDefaultLandingCue = FindCue(kCueDefaultLanding);
    muiCombatLandingCue = FindCue(kCueCombatLanding);
    muiLandRecordCue = FindCue(kCueLandRecord);
    mauiOtherEntryCues[0] = FindCue(kCueEntryOther);
    mauiOtherEntryCues[1] = FindCue(kCueEntryOther2);
}

// Looks the cue up on each call instead of caching it in InitAnimHandle, so it does not depend on
// that method having run.
uint32_t VantorFall::GetAerialFallIntroAnim()
{
    return FindCue(kCueAerialFallIntro);
}

void VantorFall::Activate(LogicModuleEnabled_MsgData& data)
{
    auto* previous = static_cast<VantorModule*>(data.mpPreviousModule);
    // Recorded before anything else because the IsPreviousModule tests here and in EnterFall read
    // it; Deactivate clears it again.
    muiPreviousType = previous != nullptr ? previous->GetModuleType() : kNoModuleType;
    Vantor* hero = GetVantor();
    if (hero != nullptr && PlayerData::smPlayerInfo.muiPlayerContext == kuiZonePlayerContext)
        RollWebShotRecharge(*hero, previous);
    // After a jump the landing cue already stored is kept. EnterFall still rewrites the record
    // part through SetLandRecord, so it is the landing cue that survives.
    if (!IsPreviousModule(Vantor::VNMODULE_JUMP))
        SetDefaultLandAnims();
    mLandAnims.mbFromAerialFall = 0;
    const float gravity = GetBodyGravityY();
    // The ramp starts from the body's present downward gravity. Zero or upward gravity, such as
    // the zero that root motion sets, is replaced by the default.
    mfRampValue = gravity < 0.0f ? gravity : kfDefaultGravity;
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextAir);
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
    EnableFriction(false);
    // CheckFall leaves the wanted state in muiInitialState; a start by another route leaves it
    // unset and gets the fall state too.
    SetNextState(muiInitialState == kNoInitialState ? kStateFall : muiInitialState, kExecutingSlot);
    if (hero == nullptr)
        return;
    // Air control starts afresh from the jump block when there is no previous module or that
    // module asks for it. Otherwise the hero keeps his current values and BlendAirControl moves
    // them over gradually.
    if (previous == nullptr || (previous->GetStateFlag() & kuiStateFlagReloadAirControl)) {
        const uint32_t name = JumpAirControlName();
        if (name != AirControlHelper::kNoBlock)
            hero->GetAirControl() = AirControlHelper(name);
    }
}

void VantorFall::Deactivate(LogicModuleDisabled_MsgData&)
{
    if (mhFallCamera != kNoGameObjHandle && gpAPILogic != nullptr)
        VantorHurtHelper::UnregisterCamera(mhFallCamera);
    mhFallCamera = kNoGameObjHandle;
    mEntry = EntryParams();
    muiInitialState = kNoInitialState;
    muiPreviousType = kNoModuleType;
    mbOrientByVel = 1;
    // Friction must be restored before the saved value is reset on the next line, or the body
    // would get the default instead of its own friction.
    EnableFriction(true);
    mfSavedFriction = kfNoSavedFriction;
    if (Vantor* hero = GetVantor())
        hero->GetMagnetism().DropCurrentTarget();
}

bool VantorFall::IsPreviousModule(uint32_t type) const
{
    // The first test keeps an unset type from matching, even when the caller asks for
    // kNoModuleType itself.
    return muiPreviousType != kNoModuleType && muiPreviousType == type;
}

void VantorFall::EnterFall(uint32_t previous)
{
    // Entering with no earlier state means the module has just started; only then does the
    // previous module's type decide the camera.
    const bool fresh = previous == kNoState || previous == kNoInitialState;
    uint32_t camera = kuiCameraDefault;
    if (fresh && IsPreviousModule(kuiWallRunModuleType))
        camera = kuiCameraAfterWallRun;
    else if (fresh && IsPreviousModule(Vantor::VNMODULE_JUMP))
        camera = kuiCameraAfterJump;
    if (Vantor* hero = GetVantor())
        mhFallCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(camera));
    mfFallTime = 0.0f;
    SetLandRecord();
    PlayEntry(fresh);
    EmotionMatrixData::sActionCurrent = kuiEmotionActionFall;
}

// The fall cue, or the entry cue handed over: aligned with the hero's pose
// on a fresh fall or a blended entry, else played as it is. The body
// follows the entry cue's root motion when asked.
void VantorFall::PlayEntry(bool freshEntry)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const bool entry = mEntry.muiEntryCue != kNoResourceHandle;
    // The cue is remembered so that HandleAnimEnd can tell its end from that of other cues, and
    // the flag holds back the fall timer while it plays.
    muiPlayingEntryCue = entry ? mEntry.muiEntryCue : kNoResourceHandle;
    mbEntryCuePlaying = entry ? 1 : 0;
    const ResourceHandle cue = entry ? mEntry.muiEntryCue : muiDefaultFallCue;
    const uint32_t flags = entry ? kuiEntryCueFlags : kuiDefaultFallFlags;
    const bool aligned = (entry ? mEntry.mfBlendTime != 0.0f : freshEntry) && HasBone(hero->GetBone(kuiAlignBoneIndex));
    if (aligned)
        PlayAligned(*hero, AnimCuePlay(cue, flags, AnimCueParams::kTransitionBlend, mEntry.mfBlendTime, 0.0f,
                                       mEntry.mfEntryValue2, 1.0f));
    else
        hero->GetAnimTree().Play(kuiMainLayer, cue, flags, 0, 0.0f, 0.0f, mEntry.mfEntryValue2, 1.0f,
                                 AnimCueParams::kDefaultTransitionFlags);
    if (entry && mEntry.mbRootMotion) {
        StartRootMotion(*hero);
        // Returning here keeps the root-motion context that StartRootMotion has just set; the line
        // below would replace it with the air context.
        return;
    }
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextAir);
}

bool VantorFall::HasBone(uint32_t bone)
{
    // Valid indices end one below the bone count: with 50 bones, 49 passes and 50 fails, and
    // PlayEntry then plays the cue without aligning it.
    return gpAPI3dObj != nullptr && bone < gpAPI3dObj->BoneGetNb(kSelf, nullptr);
}

// The cue starts where the hero's root bone stands: its first frame is
// placed on the bone's current position in the bone's ground-level frame.
void VantorFall::PlayAligned(Vantor& hero, const AnimCuePlayParams& play)
{
    AnimTreeHelper& tree = hero.GetAnimTree();
    tree.muiMoveBone = hero.GetBone(kuiAlignBoneIndex);
    BXVector3 firstFrame = BXVector3::sZero;
    AnimUtil::AnimGetBoneFirstFramePosition(kSelf, nullptr, tree.muiMoveBone, play.muiCue, nullptr, nullptr, nullptr,
                                            &firstFrame);
    BUVector3 xAxis(1.0f, 0.0f, 0.0f);
    BUVector3 bonePos(0.0f, 0.0f, 0.0f);
    BUVector3 hand(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj != nullptr) {
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, tree.muiMoveBone, &xAxis, nullptr, nullptr, &bonePos);
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero.GetBone(kHandBoneIndex), nullptr, nullptr, nullptr, &hand);
    }
    const BXMatrix3 frame = GetHorizontalFrame(xAxis);
    // Subtracting the first-frame offset, turned into the bone's frame, makes that frame land on
    // the bone. With the bone at (10, 5, 3) and an offset of (0, 1, 0) the target is (10, 4, 3).
    const BXVector3 target = BXVector3(bonePos) - firstFrame * frame;
    AnimTransBone bones[2] = {};
    bones[0].muiBone = kTransBoneHand;
    bones[0].mPosition = hand;
    bones[1].muiBone = kTransBoneRig;
    bones[1].mPosition = GetObjectPos(PlayerData::smPlayerInfo.mhCameraHolder);
    OfferMoveToCameras(frame, target);
    tree.PlayAndMove(kuiMainLayer, play, target, frame, true, bones, 2);
}

void VantorFall::UpdateFall(float dt)
{
    // Time spent in an entry cue does not count, so the delay before the aerial fall begins when
    // that cue has ended.
    if (!mbEntryCuePlaying)
        mfFallTime += dt;
    // Once the aerial fall has been requested, the rest of the update is skipped so that no
    // further transition check can compete with it.
    if (TryAerialFall())
        return;
    UpdateGravity(dt);
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    hero->CheckTransition(Vantor::CHECK_FALL, dt);
    BlendAirControl(dt);
}

// Requests the aerial fall when the plain fall has lasted longer than the delay, the hero allows
// the change and he drops fast enough. In the default player context this works anywhere, in
// others just inside a forced zone.
bool VantorFall::TryAerialFall()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || mfFallTime <= kfAerialFallDelay ||
        !hero->IsModuleTransitionAllowed(Vantor::VNMODULE_AERIALFALL))
        return false;
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    // A landing target that magnetism steers toward keeps the plain fall.
    if (!(velocity.y < kfAerialFallMinSpeed) || hero->GetMagnetism().GetCurrentTarget().HasPosition())
        return false;
    if (PlayerData::smPlayerInfo.muiPlayerContext != kuiDefaultPlayerContext &&
        !ForcedAerialFallZone::IsInZone(nullptr))
        return false;
    VantorAerialFall::EntryParams& entry = hero->GetAerialFall().GetEntryParams();
    // This route comes from the looping fall, so it eases into the pose and keeps the intro;
    // HandleAnimEnd, coming from an entry cue, skips the intro.
    entry.mbEaseIntoPose = 1;
    entry.mbNoIntro = 0;
    hero->SafeSetNextMainModule(&hero->GetAerialFall());
    return true;
}

void VantorFall::UpdateGravity(float dt)
{
    // Root motion runs without gravity, so ramping here would pull the body away from the cue's
    // path. An entry that turns the ramp off also leaves gravity alone until its cue ends.
    const bool rootMotion = (gpAPIPhysic->GetContext(kSelf, nullptr) & 1) != 0;
    if (rootMotion || !mEntry.mbGravityRamp)
        return;
    mfRampValue = RampGravity(mfRampValue, dt);
    PhysicUtil::SetGravity(0.0f, mfRampValue, 0.0f);
}

// A missing jump block leaves the air control as it is.
void VantorFall::BlendAirControl(float dt)
{
    const uint32_t name = JumpAirControlName();
    if (name == AirControlHelper::kNoBlock)
        return;
    // The hero is not tested here; UpdateFall has already returned if there is none, and a new
    // caller must do the same.
    GetVantor()->GetAirControl().InterpolateTo(AirControlHelper(name), dt, kfAirControlBlendRate);
}

uint32_t VantorFall::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    float magnitude = 0.0f;
    const BXVector3 direction = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    // Magnetism goes first: when it reports that it took over the step, neither the player's input
    // nor the turn toward the velocity is applied, so they cannot work against it.
    if (!hero->UpdateMagnetism(data->step, direction, magnitude)) {
        hero->GetAirControl().AdjustInAirVelocity(data->step, direction, magnitude, nullptr);
        if (mbOrientByVel)
            UpdateOriByVelWithMoveHelper(data->step, mInAirMove, nullptr, nullptr, kfOrientMinSpeed);
    }
    // Runs whether or not magnetism steered, because the contact velocity's Update and PostUpdate
    // follow in the other two physics callbacks.
    hero->GetContactVelocity().PreUpdate(data->step);
    return 1;
}

uint32_t VantorFall::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    if (Vantor* hero = GetVantor())
        hero->GetContactVelocity().Update(data);
    return 0;
}

uint32_t VantorFall::HandlePhysicPostUpdate(PSRedirector_Base_MsgData*)
{
    if (Vantor* hero = GetVantor())
        hero->GetContactVelocity().PostUpdate();
    return 0;
}

uint32_t VantorFall::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    // Both tests are needed: the flag makes the end count once, and the cue comparison ignores
    // other animations that end meanwhile.
    if (mbEntryCuePlaying && data->muiCue == muiPlayingEntryCue) {
        // An entry that held the ramp off gets the default gravity at once; setting mbGravityRamp
        // below lets UpdateGravity work again from the next update.
        if (!mEntry.mbGravityRamp)
            PhysicUtil::SetGravity(0.0f, kfDefaultGravity, 0.0f);
        mbEntryCuePlaying = 0;
        mEntry.mbGravityRamp = 1;
        // An entry may lead straight into the aerial fall. It then returns before the air context
        // is set and the default fall cue is requested, as this module is about to be replaced.
        if (mEntry.mbAerialFallAfterEntry) {
            VantorAerialFall::EntryParams& aerial = hero->GetAerialFall().GetEntryParams();
            aerial.mbEaseIntoPose = mEntry.mbAerialFallBlendStart;
            aerial.mbNoIntro = 1;
            hero->SafeSetNextMainModule(&hero->GetAerialFall());
            return 1;
        }
        gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextAir);
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgPlayDefaultFall, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    // Cues that were not found are stored as kNoResourceHandle, so an event with that value must
    // be kept from matching them. These two cues just give the body back to the air context.
    if (data->muiCue != kNoResourceHandle &&
        (data->muiCue == mauiOtherEntryCues[0] || data->muiCue == mauiOtherEntryCues[1])) {
        gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextAir);
        return 1;
    }
    // The end of the default landing cue completes the fall and passes control to the ground move;
    // the combat landing cue is not handled here.
    if (data->muiCue == muiDefaultLandingCue && muiDefaultLandingCue != kNoResourceHandle) {
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
        return 1;
    }
    return 0;
}
