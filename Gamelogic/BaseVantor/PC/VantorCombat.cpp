/*
 * Sets up the hero's combat module, starts and ends its spells of activity, and answers the timers
 * and physics callbacks that arrive in between. Construction fills the state table and default
 * values; InitAnimHandle later looks up what depends on the model and level. Activate turns
 * muiWantedState into the first state, and Deactivate goes through ClearData, which undoes the
 * activation and empties the wanted state. The current move and the wanted state are shared by
 * these steps, so ClearData reads them before it resets them. The moves are run by handlers that
 * this code registers by state number.
 */
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSDamper_Update_MsgData.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Archetype sets over the 33 enemy archetypes.
constexpr uint32_t kArchetypeCanEvadeFirst = 21;
// Both ends of these ranges are inclusive. Archetypes 21 to 25 are in both sets, while 20 and 26
// count as mini-bosses but not as able to evade.
constexpr uint32_t kArchetypeCanEvadeLast = 25;
constexpr uint32_t kArchetypeMiniBossFirst = 20;
constexpr uint32_t kArchetypeMiniBossLast = 26;

// Attack type -> check function kind and override camera.
enum CheckKind_e : uint8_t {
    // Zero is deliberately the kind without a check: a table entry left out of the initialiser
    // becomes 0, and GetCheckCombatFunction turns that into a null function pointer.
    CHECK_NONE = 0,
    CHECK_SINGLE,
    CHECK_DODGE,
    CHECK_SIGNATURE,
    CHECK_STANDALONE,
    CHECK_WEB,
    CHECK_FOLLOWUP,
};
// Indexed by attack type, so the order is the data: entry 17 is the signature check, 19 the
// stand-alone one, 27 the web one and 31 the follow-up. Entries 4 to 11 are the dodge checks and
// cover the same types as kVNCombatDodge; a change to one needs the same change in the other.
constexpr uint8_t kCheckKinds[VantorCombat::kAttackTypeCount] = {
    CHECK_NONE,   CHECK_SINGLE, CHECK_SINGLE, CHECK_SINGLE,    CHECK_DODGE,  CHECK_DODGE,      CHECK_DODGE,
    CHECK_DODGE,  CHECK_DODGE,  CHECK_DODGE,  CHECK_DODGE,     CHECK_DODGE,  CHECK_SINGLE,     CHECK_NONE,
    CHECK_SINGLE, CHECK_NONE,   CHECK_SINGLE, CHECK_SIGNATURE, CHECK_SINGLE, CHECK_STANDALONE, CHECK_SINGLE,
    CHECK_SINGLE, CHECK_SINGLE, CHECK_SINGLE, CHECK_SINGLE,    CHECK_SINGLE, CHECK_SINGLE,     CHECK_WEB,
    CHECK_NONE,   CHECK_NONE,   CHECK_SINGLE, CHECK_FOLLOWUP,
};
// Also indexed by attack type; the values are those of VantorCombatCamera_e. Types 3, 14, 16 to 18
// and 28 take the staged side camera (2), types 12 and 29 the staged first one (3), and the rest
// none.
constexpr uint8_t kOverrideCams[VantorCombat::kAttackTypeCount] = {
    0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 0, 0,
};

// The hero's combat camera: the hero's camera of this type (or its live
// replacement).
constexpr auto kCombatCameraType = Vantor::VNCAMERA_GROUND;
constexpr uint8_t kCameraTransition = CAMERA_TRANSITION_NEGOTIATE;

// Parameter blocks found at initialisation.
constexpr uint32_t kCombatParamsName = CombatHelper::kCombatParamsName;
constexpr uint32_t kFreezeFrameParamsName = 0x4DC61827;
constexpr uint32_t kHitFXTypeNames[3] = {0x55EA27D7, 0x1ACA7A41, 0x622523C7};
constexpr uint32_t kDamageCurveName = 0x0462F64F;
// Hero bones and world objects found by name.
constexpr uint32_t kBoneNames[3] = {0x060E6356, 0x9F0732EC, 0x8805C295};
constexpr uint32_t kWorldObjectNames[3] = {0x0A70B59B, 0x874D45FA, 0xB6E892F1};
constexpr uint32_t kWorldObjectName258 = 0xC0B2DB4A;
// The combat animation resource, by upper-cased name hash.

// The physics flag the combat sets on the hero, removed on clear.
constexpr uint32_t kPhysicFlagCombat = 256;
// Nodes on which the hero counts as standing whatever lies below.
constexpr uint32_t kGroundedNodes[] = {294, 295, 482};
constexpr float kfGroundReach = 1.0f;
constexpr float kfInAirAbove = 0.1f;
constexpr float kfDamperFactor = 1.0f;
constexpr uint8_t kDamperModeOn = 1;
// Web-rush finishers after which the target switch is not notified.
constexpr uint32_t kWebRushFinisherFirst = 451;
constexpr uint32_t kWebRushFinisherLast = 457;
// The attack type whose web-rush follow-up stops the streak timer.
constexpr uint32_t kAttackTypeWebRushOut = 29;
// The chooser's input mask after a clear.
constexpr uint32_t kClearedInputMask = 32;
// The animation sets drawn: 2 + a draw mod this count.
constexpr uint32_t kFirstAnimSet = 2;
constexpr uint32_t kAnimSetChoices = 2;

} // namespace

bool VantorCombat::IsArchetypeCanEvade(uint32_t archetype)
{
    return archetype < kArchetypeCount && archetype >= kArchetypeCanEvadeFirst && archetype <= kArchetypeCanEvadeLast;
}

bool VantorCombat::IsArchetypeMiniBoss(uint32_t archetype)
{
    return archetype < kArchetypeCount && archetype >= kArchetypeMiniBossFirst && archetype <= kArchetypeMiniBossLast;
}

VantorCombat::CheckCombatFn VantorCombat::GetCheckCombatFunction(uint32_t attackType)
{
    // The bound is tested before the table is read, so an attack type outside the table gives
    // null. Callers must test the result before calling through it, since types such as 0, 13 and
    // 15 give null as well.
    if (attackType >= kAttackTypeCount)
        return nullptr;
    switch (kCheckKinds[attackType]) {
    case CHECK_SINGLE:
        return &VantorCombat::CheckSingleTargetAttack;
    case CHECK_DODGE:
        return &VantorCombat::CheckDodgeAttackGeneric;
    case CHECK_SIGNATURE:
        return &VantorCombat::CheckSignatureHitAttack;
    case CHECK_STANDALONE:
        return &VantorCombat::CheckStandAloneAttack;
    case CHECK_WEB:
        return &VantorCombat::CheckWebAttackGeneric;
    case CHECK_FOLLOWUP:
        return &VantorCombat::CheckWebRushEngagementFollowUp;
    default:
        return nullptr;
    }
}

uint8_t VantorCombat::GetOverrideCamera(uint32_t attackType)
{
    return attackType < kAttackTypeCount ? kOverrideCams[attackType] : 0;
}

// The animation helper starts without a hero, because no owner is known yet; Activate attaches it
// through Follow. The section handles have no default in the class, hence the loop that empties
// them before anything can compare against them.
VantorCombat::VantorCombat() : VantorModule(VNCOMBAT_STATECOUNT, 1), mAnimTree(0, kNoGameObjHandle)
{
    for (ResourceHandle& anim : mahSectionAnims)
        anim = kNoResourceHandle;
    RegisterStates();
    InitVars();
}

// Tells the combat table that listener 0 (this module) goes: posted while
// the frame may not send, sent otherwise.
VantorCombat::~VantorCombat()
{
    // With no combat table or no logic interface left, as can happen while the level is torn down,
    // there is nobody to tell and the destructor ends quietly.
    const GameObjHandle table = CombatTableManager::smhCombatTableManager;
    if (table == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    CombatTableManager::Listener_MsgData listener{GLAPIGameObj::GetGameObj(kSelf, nullptr), 0};
    // Three cases force a post: an object being constructed, one being initialised, or an engine
    // outside its single-threaded state. A null engine interface does not count as a reason to
    // post. For a post the payload size goes along; the direct send needs just the pointer.
    const bool post = gpAPILogic->IsInConstructor() || gpAPILogic->IsInitializing() ||
                      (gpAPIEngine != nullptr && !gpAPIEngine->IsInSingleThreadedState());
    if (post)
        gpAPILogic->PostMessage(table, nullptr, kMsgRemoveCombatListener, &listener, sizeof(listener),
                                ENGINE_STATE_CURRENT_PHASE);
    else
        gpAPILogic->SendMessage(table, nullptr, kMsgRemoveCombatListener, &listener);
}

// Fills in the 29 states of VNCombatState_e. SetStateFn takes the step function before the enter
// and exit functions, whereas the engagement helper below takes enter, update, exit. A null means
// the state has no handler for that moment. A new state needs an entry here and a larger
// VNCOMBAT_STATECOUNT, which sizes the table in the constructor.
void VantorCombat::RegisterStates()
{
    using Enter = TransitionFn;
    using Update = StepFn;
    const auto single = [this](uint32_t state) {
        SetStateFn(state, static_cast<Update>(&VantorCombat::UpdateSingleTargetAttack),
                   static_cast<Enter>(&VantorCombat::EnterSingleTargetAttack),
                   static_cast<Enter>(&VantorCombat::ExitSingleTargetAttack), nullptr, nullptr, nullptr, kNoState);
    };
    SetStateFn(VNCOMBAT_STANDALONEATTACK, static_cast<Update>(&VantorCombat::UpdateStandAloneAttack),
               static_cast<Enter>(&VantorCombat::EnterStandAloneAttack),
               static_cast<Enter>(&VantorCombat::ExitStandAloneAttack), nullptr, nullptr, nullptr, kNoState);
    single(VNCOMBAT_SINGLETARGETATTACK);
    single(VNCOMBAT_WRENGAGEMENTATTACK);
    SetStateFn(VNCOMBAT_SIGNATUREMOVEHIT, static_cast<Update>(&VantorCombat::UpdateSignatureMoveHit),
               static_cast<Enter>(&VantorCombat::EnterSignatureMoveHit), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(VNCOMBAT_JUMP, static_cast<Update>(&VantorCombat::UpdateJump),
               static_cast<Enter>(&VantorCombat::EnterJump), static_cast<Enter>(&VantorCombat::ExitJump), nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(VNCOMBAT_INTERACTWITHCIVILIAN, nullptr, static_cast<Enter>(&VantorCombat::EnterInteractWithCivilian),
               nullptr, nullptr, nullptr, nullptr, kNoState);
    // The moving and the standing dodge attack are stepped by the single-target update, so a
    // change to that update also affects states 2 and 3. Their enter and exit functions are their
    // own.
    SetStateFn(VNCOMBAT_DODGEATTACK, static_cast<Update>(&VantorCombat::UpdateSingleTargetAttack),
               static_cast<Enter>(&VantorCombat::EnterDodgeAttack), static_cast<Enter>(&VantorCombat::ExitDodgeAttack),
               nullptr, nullptr, nullptr, kNoState);
    SetStateFn(VNCOMBAT_DODGEATTACKSTILL, static_cast<Update>(&VantorCombat::UpdateSingleTargetAttack),
               static_cast<Enter>(&VantorCombat::EnterDodgeAttackStill),
               static_cast<Enter>(&VantorCombat::ExitDodgeAttackStill), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(VNCOMBAT_DODGEATTACKWHIFF, static_cast<Update>(&VantorCombat::UpdateDodgeAttackWhiff),
               static_cast<Enter>(&VantorCombat::EnterDodgeAttackWhiff),
               static_cast<Enter>(&VantorCombat::ExitDodgeAttackWhiff), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(VNCOMBAT_DODGEROLL, static_cast<Update>(&VantorCombat::UpdateDodgeRoll),
               static_cast<Enter>(&VantorCombat::EnterDodgeRoll), static_cast<Enter>(&VantorCombat::ExitDodgeRoll),
               nullptr, nullptr, nullptr, kNoState);
    SetStateFn(VNCOMBAT_DODGEMINIBOSS, static_cast<Update>(&VantorCombat::UpdateDodgeMiniBoss),
               static_cast<Enter>(&VantorCombat::EnterDodgeMiniBoss),
               static_cast<Enter>(&VantorCombat::ExitDodgeMiniBoss), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(VNCOMBAT_WEBGRAB, static_cast<Update>(&VantorCombat::UpdateWebGrab),
               static_cast<Enter>(&VantorCombat::EnterWebGrab), static_cast<Enter>(&VantorCombat::ExitWebGrab), nullptr,
               nullptr, nullptr, kNoState);
    const auto engagement = [this](uint32_t state, Enter in, Update update, Enter out) {
        SetStateFn(state, update, in, out, nullptr, nullptr, nullptr, kNoState);
    };
    // One update serves the signature hit, the leaps, the near cocoon, the knockdown, the area
    // attack and the move to the ceiling. The far cocoon, the thread moves and the vault are
    // registered without an update.
    const auto standard = static_cast<Update>(&VantorCombat::UpdateSignatureMoveHit);
    engagement(VNCOMBAT_WRENGAGEMENTLEAP, static_cast<Enter>(&VantorCombat::EnterWebRushEngagementLeap), standard,
               static_cast<Enter>(&VantorCombat::ExitWebRushEngagementLeap));
    engagement(VNCOMBAT_WRENGAGEMENTMULTILEAP, static_cast<Enter>(&VantorCombat::EnterWebRushEngagementMultiLeap),
               standard, static_cast<Enter>(&VantorCombat::ExitWebRushEngagementMultiLeap));
    // Differs from the plain multi leap in its entry alone; update and exit are shared, so the
    // exit has to cope with both ways in.
    engagement(VNCOMBAT_WRENGAGEMENTMULTILEAPALTERNATE,
               static_cast<Enter>(&VantorCombat::EnterWebRushEngagementMultiLeapAlternate), standard,
               static_cast<Enter>(&VantorCombat::ExitWebRushEngagementMultiLeap));
    engagement(VNCOMBAT_WRENGAGEMENTCOCOON, static_cast<Enter>(&VantorCombat::EnterWebRushEngagementCocoon), standard,
               static_cast<Enter>(&VantorCombat::ExitWebRushEngagementCocoon));
    engagement(VNCOMBAT_WRENGAGEMENTFARCOCOON, static_cast<Enter>(&VantorCombat::EnterWebRushEngagementFarCocoon),
               nullptr, static_cast<Enter>(&VantorCombat::ExitWebRushEngagementFarCocoon));
    engagement(VNCOMBAT_WRENGAGEMENTKNOCKDOWN, static_cast<Enter>(&VantorCombat::EnterWebRushEngagementKnockdown),
               standard, static_cast<Enter>(&VantorCombat::ExitWebRushEngagementKnockdown));
    engagement(VNCOMBAT_WRENGAGEMENTAOE, static_cast<Enter>(&VantorCombat::EnterWebRushEngagementAoE), standard,
               static_cast<Enter>(&VantorCombat::ExitWebRushEngagementAoE));
    engagement(VNCOMBAT_WRENGAGEMENTFOLLOWUPBOUNCE,
               static_cast<Enter>(&VantorCombat::EnterWebRushEngagementFollowUpBounce),
               static_cast<Update>(&VantorCombat::UpdateWebRushEngagementFollowUpBounce),
               static_cast<Enter>(&VantorCombat::ExitWebRushEngagementFollowUpBounce));
    engagement(VNCOMBAT_SIGNATUREMOVETOCEILING, static_cast<Enter>(&VantorCombat::EnterSignatureMoveToCeiling),
               standard, nullptr);
    // The six thread states share two exits, one for a single target and one for several. The A
    // and B wall variants use the same entry too, so that entry has to tell them apart by the
    // current state if it treats them differently.
    const auto singleExit = static_cast<Enter>(&VantorCombat::ExitWebRushEngagementThread);
    const auto multiExit = static_cast<Enter>(&VantorCombat::ExitWebRushEngagementMultiThread);
    const auto wall = static_cast<Enter>(&VantorCombat::EnterWebRushEngagementWallThread);
    const auto multiWall = static_cast<Enter>(&VantorCombat::EnterWebRushEngagementMultiWallThread);
    engagement(VNCOMBAT_WRENGAGEMENTWALLTHREAD, wall, nullptr, singleExit);
    engagement(VNCOMBAT_WRENGAGEMENTWALLTHREADB, wall, nullptr, singleExit);
    engagement(VNCOMBAT_WRENGAGEMENTCEILINGTHREAD,
               static_cast<Enter>(&VantorCombat::EnterWebRushEngagementCeilingThread), nullptr, singleExit);
    engagement(VNCOMBAT_WRENGAGEMENTMULTIWALLTHREAD, multiWall, nullptr, multiExit);
    engagement(VNCOMBAT_WRENGAGEMENTMULTIWALLTHREADB, multiWall, nullptr, multiExit);
    engagement(VNCOMBAT_WRENGAGEMENTMULTICEILINGTHREAD,
               static_cast<Enter>(&VantorCombat::EnterWebRushEngagementMultiCeilingThread), nullptr, multiExit);
    engagement(VNCOMBAT_VAULTOVER, static_cast<Enter>(&VantorCombat::EnterVaultOver), nullptr,
               static_cast<Enter>(&VantorCombat::ExitVaultOver));
    // Leaves through the single-target exit although it has its own entry and update, so that exit
    // also runs after a move to a combat location.
    SetStateFn(VNCOMBAT_MOVECOMBATLOCATION, static_cast<Update>(&VantorCombat::UpdateMoveCombatLocation),
               static_cast<Enter>(&VantorCombat::EnterMoveCombatLocation),
               static_cast<Enter>(&VantorCombat::ExitSingleTargetAttack), nullptr, nullptr, nullptr, kNoState);
}

void VantorCombat::InitVars()
{
    // Two of the three timers are made here. The streak timer waits for the first activation,
    // which is why mbStreakTimerCreated guards its use.
    mauiTimers[TIMER_TIMESCALE_COOLDOWN] = GLAPIGameObj::TimerCreate(kSelf, nullptr, TIMER_TIMESCALE_COOLDOWN);
    mauiTimers[TIMER_END_OF_COMBAT] = GLAPIGameObj::TimerCreate(kSelf, nullptr, TIMER_END_OF_COMBAT);
    GLAPIGameObj::TimerSetInterval(mauiTimers[TIMER_END_OF_COMBAT], kfEndOfCombatInterval);
    PlayerData::smPlayerInfo.mbCombatStarted = 0;
    muiAskGround = kAskGround;
    mhPreviousTarget = mhMainTarget = mhSecondaryTarget = mhCombatChild = kNoGameObjHandle;
    mCurrentMove.muiCombatNode = kNoNode;
    mbForcedRoll = 0;
    mbWebGrab = 0;
    mCombatHelper.ClearForceBlockedAttack(kNoGameObjHandle);
    PlayerData::SetHeroCombatFlagState(VNCOMBATSTATEFLAG_ACTIVE, true);
    PlayerData::SetHeroCombatFlagState(VNCOMBATSTATEFLAG_ATTACKABLE, true);
    InitWebLeech();
    // Records the hero's friction as it is before combat changes it. Without a physics interface
    // mfSavedFriction keeps its initial 0.
    if (gpAPIPhysic != nullptr) {
        PSPhysicParams params{};
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
        mfSavedFriction = params.friction;
    }
    mpCombatParams = VantorHurtHelper::FindParamBlock(kCombatParamsName);
    // Must follow the line that finds mpCombatParams: the mask is read from that block, and with a
    // null block it would come out as 0, allowing no prompt.
    muiSignaturePromptMask = ReadSignaturePromptMask();
    mpFreezeFrameParams = VantorHurtHelper::FindParamBlock(kFreezeFrameParamsName);
    for (uint32_t i = 0; i < 3; ++i)
        mapHitFXTypes[i] = VantorHurtHelper::FindParamBlock(kHitFXTypeNames[i]);
    mpDamageCurve = VantorHurtHelper::FindParamBlock(kDamageCurveName);
}

// Each listed attack type below 32 allows the prompt; a list that leaves
// the block allows none.
uint32_t VantorCombat::ReadSignaturePromptMask() const
{
    const BaseArgs* params = mpCombatParams;
    // The header pair {offset, count} takes four bytes, so four bytes are checked before either
    // half is read.
    if (params == nullptr || !params->Covers(kParamsSignaturePromptTypes, sizeof(uint32_t)))
        return 0;
    const uint16_t offset = params->ReadField<uint16_t>(kParamsSignaturePromptTypes, 0);
    const uint16_t count = params->ReadField<uint16_t>(kParamsSignaturePromptTypes + sizeof(uint16_t), 0);
    // The offset is counted from the field itself, not from the start of the block. With the field
    // at 40 and an offset of 20, the list of types begins at byte 60.
    const size_t first = size_t{kParamsSignaturePromptTypes} + offset;
    if (!params->Covers(first, count))
        return 0;
    uint32_t mask = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The fallback kAttackTypeCount fails the test below, so a byte that cannot be read sets
        // no bit. The same test keeps the shift within the 32-bit mask. A list of 1, 3 and 14
        // gives 2 + 8 + 16384 = 16394; duplicates change nothing, and an empty list gives 0.
        const uint8_t type = params->ReadField<uint8_t>(first + i, kAttackTypeCount);
        if (type < kAttackTypeCount)
            mask |= 1u << type;
    }
    return mask;
}

// The hero's bones, its combat volumes and the world objects are looked up
// once the hero's model and level are there (the hero's initialisation),
// not while the hero is being built.
void VantorCombat::InitAnimHandle()
{
    for (uint32_t i = 0; i < 3; ++i)
        mahWorldObjects[i] = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kWorldObjectNames[i]);
    // The fourth object is searched as a 3D object, not as a base game object like the first
    // three, so it stays outside the loop.
    mahWorldObjects[3] = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, kWorldObjectName258);
    // Without the 3D object interface the bones become kNoIndex, replacing the 0 they start with,
    // which could be mistaken for a real bone index.
    for (uint32_t i = 0; i < 3; ++i)
        mauiBones[i] =
            gpAPI3dObj != nullptr ? gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kBoneNames[i]) : Vantor::kNoIndex;
    InitCombatCollisions();
    mhCombatResource = gpAPIResource != nullptr
                           ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kCombatResourceName)
                           : kNoResourceHandle;
    InitAnimSectionType();
}

void VantorCombat::Activate(LogicModuleEnabled_MsgData&)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        mAnimTree.Follow(hero->GetAnimTree());
        hero->GetWebShot().ForceStopRecharge();
    }
    // The state is chosen beforehand through muiWantedState. With kNoCombatState no state is asked
    // for here, and the rest of the activation still takes place.
    if (muiWantedState != kNoCombatState)
        SetNextState(muiWantedState, 0);
    // The first activation makes the streak timer and sets its interval. Later ones stop it, so
    // that the streak does not run down during a fight; ClearData starts it again. A wanted dodge
    // whiff is exempt in both places, so a whiff leaves the countdown as it was.
    if (mbStreakTimerCreated == 0) {
        mauiTimers[TIMER_STREAK_DECREMENT] = GLAPIGameObj::TimerCreate(kSelf, nullptr, TIMER_STREAK_DECREMENT);
        GLAPIGameObj::TimerSetInterval(mauiTimers[TIMER_STREAK_DECREMENT], DetermineAppropriateTimerInterval());
        mbStreakTimerCreated = 1;
    } else if (muiWantedState != VNCOMBAT_DODGEATTACKWHIFF) {
        GLAPIGameObj::TimerStop(mauiTimers[TIMER_STREAK_DECREMENT]);
    }
    // Paired with ModifyFriction(false) in ClearData: an activation that is not followed by a
    // clear would leave the hero with the combat friction.
    ModifyFriction(true);
    RegisterCombatCamera();
}

// Vantor::RegisterCamera drops a killed replacement and uses the table's
// camera; the handle is kept for the release even when the camera refused.
void VantorCombat::RegisterCombatCamera()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // A second call overwrites the handle, and Deactivate releases just the one stored here, so
    // registration and release have to stay in step.
    mhCombatCamera = hero->RegisterCamera(kCombatCameraType);
}

void VantorCombat::Deactivate(LogicModuleDisabled_MsgData&)
{
    // The enemy is released first, while the target and move data of the fight are still in place.
    // A killed target is skipped.
    if (mhMainTarget != kNoGameObjHandle && IsAlive(mhMainTarget) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhMainTarget, nullptr, kMsgReleaseEnemy, nullptr);
    ActivateGravity(true);
    ClearData();
    if (gpAPILogic != nullptr) {
        // Priority and layer are left open, so the handle stored by RegisterCombatCamera is what
        // identifies the camera to release. The release is posted for a flush phase and not
        // carried out on the spot.
        const RegisterCamData release{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, mhCombatCamera,
                                      kCameraTransition};
        gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kUnregister, &release, sizeof(release),
                                ENGINE_STATE_FLUSH_PHASE_0);
    }
    // Comes after ClearData, so the end-of-combat check sees the module with its move choice and
    // wanted state already emptied.
    CheckEndCombat(true, false, false);
}

void VantorCombat::ResetMove()
{
    mMainTargetData.Reset();
    mCurrentMove = CombatData();
}

void VantorCombat::ClearData()
{
    ++muiClearData;
    // Asked once and used twice below. A web rush that follows directly takes over the current
    // move and the main target's data, so these survive; any other successor finds them reset.
    const bool toWebRush = IsNextModuleWebRush();
    if (!toWebRush) {
        ResetMove();
        // The switch is announced on the way to a web rush as well, except when the move was one
        // of the nodes 451 to 457. Node 453, for example, keeps its target without notice, whereas
        // 450 or 458 announces it.
        NotifyTargetSwitch(kNoCombatState);
    } else if (mCurrentMove.muiCombatNode < kWebRushFinisherFirst ||
               mCurrentMove.muiCombatNode > kWebRushFinisherLast) {
        NotifyTargetSwitch(kNoCombatState);
    }

    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->RemoveFlags(kSelf, nullptr, kPhysicFlagCombat);
    ModifyFriction(false);

    const uint32_t streak = mauiTimers[TIMER_STREAK_DECREMENT];
    // The attack type can be tested here because the move was not reset on the web-rush path. In
    // that case the streak timer is rewound and held; otherwise it is rewound and started, so the
    // streak begins to run down after the fight. This must stay above the line that empties
    // muiWantedState, or the whiff exemption would be lost.
    if (toWebRush && mCurrentMove.muiAttackType == kAttackTypeWebRushOut) {
        GLAPIGameObj::TimerReset(streak);
        GLAPIGameObj::TimerStop(streak);
    } else if (muiWantedState != VNCOMBAT_DODGEATTACKWHIFF) {
        GLAPIGameObj::TimerReset(streak);
        GLAPIGameObj::TimerStart(streak);
    }

    ResetTimeScale();
    // An attackable flag that was taken away on purpose stays away: the hero's combat flag is
    // raised again just when mbHeroAttackable allows it.
    if (mbHeroAttackable != 0)
        PlayerData::SetHeroCombatFlagState(VNCOMBATSTATEFLAG_ACTIVE, true);
    SetStandardMoveByAnimValue();
    ClearOverrideCamera();
    SetCombatDisableCollisionFlag(false);

    mCombatHelper.ClearMnemonics();
    mCombatHelper.ResetInputDurations();
    mCombatHelper.mbMoveInputAllowed = 1;
    mCombatHelper.ClearUsedMoves();
    mCombatHelper.SetRelevantInputMask(kClearedInputMask);
    // Goes before mhCombatChild is emptied further down; the other way round, the handle of the
    // child to remove would already be gone.
    RemoveCombatChild();
    muiWantedState = kNoCombatState;
    muiVaultFollowUpState = kNoCombatState;
    // mhMainTarget is not among the handles emptied on this line. Code that runs after a clear
    // should therefore not take an empty secondary target as a sign that the main one is empty
    // too.
    mhPreviousTarget = mhSecondaryTarget = mhCombatChild = kNoGameObjHandle;
    mahDodgeMiniBossAnims[0] = mahDodgeMiniBossAnims[1] = kNoResourceHandle;
    muiAskGround = kAskGround;
    mbAnimTreeStarted = 0;

    PostSimpleMessage(kSelf, kMsgCollidedWithEnemy, ENGINE_STATE_CURRENT_PHASE);
}

bool VantorCombat::HandleTimer(GOTimer::Message* data)
{
    // This timer is recognised by its user id, the others by the handle stored when they were
    // created. The result is true for a timer that belongs to the module and false for a foreign
    // one, which lets the caller go on looking.
    if (data->id == kAfterClearTimerId) {
        FireActionList(ACTIONS_AFTER_CLEAR);
        return true;
    }
    if (data->handle == mauiTimers[TIMER_TIMESCALE_COOLDOWN]) {
        mbTimeScaleCoolDown = 0;
        return true;
    }
    if (data->handle == mauiTimers[TIMER_END_OF_COMBAT]) {
        PostSimpleMessage(CurrencyManager::smhMyHandle, kMsgEndOfCombatReward, ENGINE_STATE_CURRENT_PHASE);
        return true;
    }
    // The created flag matters because the handles start at 0: before the first activation a
    // message with handle 0 would otherwise be taken for the streak timer.
    if (mbStreakTimerCreated != 0 && data->handle == mauiTimers[TIMER_STREAK_DECREMENT]) {
        AllowCombatStreakDecrementOverTime(true, true);
        return true;
    }
    return false;
}

void VantorCombat::HandleAnimationSet(bool request)
{
    if (request) {
        // A set is drawn when none is in use, so overlapping requests share the first draw. The
        // result is 2 or 3: a random 7 gives 2 + 7 % 2 = 3. Zero means no set and must stay
        // outside the range drawn.
        if (PlayerData::smuiCombatAnimSet == 0)
            PlayerData::smuiCombatAnimSet = kFirstAnimSet + MathUtil::smRandGen.Rand() % kAnimSetChoices;
        ++muiAnimSetRequests;
        return;
    }
    // A release without a matching request is ignored; the count is unsigned and would wrap round
    // below zero. The set is given up when the last request is released, so two requests need two
    // releases.
    if (muiAnimSetRequests == 0)
        return;
    --muiAnimSetRequests;
    if (muiAnimSetRequests == 0)
        PlayerData::smuiCombatAnimSet = 0;
}

uint32_t VantorCombat::GetStateFlag()
{
    // The answer is settled in order: a word set through SetAskGround wins, then the nodes that
    // count as standing, and the ground probe comes last. kAskGround is the value that means "go
    // and look", not a state flag to return.
    if (muiAskGround != kAskGround)
        return muiAskGround;
    for (uint32_t node : kGroundedNodes)
        if (mCurrentMove.muiCombatNode == node)
            return kStateFlagOnGround;
    GroundDetectionResult ground;
    UpdateGroundDetection(ground, kfGroundReach);
    // The comparison is strict: a distance of exactly 0.1 still counts as on the ground, and 0.35
    // as in the air.
    return ground.mfDistance > kfInAirAbove ? kStateFlagInAir : kStateFlagOnGround;
}

bool VantorCombat::IsPlayingSection(uint32_t first, uint32_t second)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    const ResourceHandle playing = SectionTree().GetPlaying(kCombatSectionCue);
    // Needed because an unset section also holds kNoResourceHandle; without this test, silence on
    // the cue would match it and report the section as playing.
    if (playing == kNoResourceHandle)
        return false;
    return playing == mahSectionAnims[first] || playing == mahSectionAnims[second];
}

uint32_t VantorCombat::HandleDamper(PSDamper_Update_MsgData* data)
{
    const GameObjHandle hero = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // The contact names two owners in no fixed order, so the one that is not the hero is picked as
    // the other body.
    const GameObjHandle other = data->ownerA == hero ? data->ownerB : data->ownerA;
    if (other == kNoGameObjHandle || other == mhMainTarget)
        return 0;
    // Once an enemy has been listed as touched, contacts with enemies are left undamped. Like the
    // other early returns, this one leaves the message's fields as they came.
    if (IsEnemy(other) && !mTouchedEnemies.IsEmpty())
        return 0;
    if (IsPlayingSection(kSectionStart, kSectionRecover))
        return 0;
    data->result = kDamperModeOn;
    data->factor = kfDamperFactor;
    data->side = kDamperModeOn;
    // In the stand-alone attack and the dodge whiff the damper values are filled in, yet 0 is
    // returned, so the caller has to look at the return value and not just at the fields.
    const uint32_t state = GetCurrentState(0);
    return state == VNCOMBAT_STANDALONEATTACK || state == VNCOMBAT_DODGEATTACKWHIFF ? 0 : 1;
}

uint32_t VantorCombat::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    if (Vantor* hero = GetVantor(); hero != nullptr)
        hero->GetContactVelocity().Update(data);
    return 1;
}

uint32_t VantorCombat::HandlePhysicFinalUpdate(PSRedirector_Base_MsgData* data)
{
    // The swept hit volumes are updated before the velocity is changed below, and only while a
    // window has them active.
    if (mbInterpolation != 0)
        mInterpolation.UpdateCollisionCheck();
    const uint32_t state = GetCurrentState(0);
    // Takes out vertical speed during the cocoon engagement and the jump and keeps the horizontal
    // part: (3, -2, 1) becomes (3, 0, 1). It is repeated at each final update, so speed gained in
    // between does not build up.
    if ((state == VNCOMBAT_WRENGAGEMENTCOCOON || state == VNCOMBAT_JUMP) && gpAPIPhysic != nullptr) {
        BUVector3 velocity;
        gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
        velocity.y = 0.0f;
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
    }
    return VantorModule::HandlePhysicFinalUpdate(data);
}

bool VantorCombat::IsMainModule() const
{
    const Vantor* hero = GetVantor();
    return hero != nullptr && hero->GetCurrentModule(Vantor::kMainSlot) == this;
}

bool VantorCombat::IsNextModuleWebRush() const
{
    Vantor* hero = GetVantor();
    // Rests on the next main module being set before this one is deactivated. ClearData asks here,
    // and a web rush set later would find the move already reset.
    return hero != nullptr && hero->GetNextModule(Vantor::kMainSlot) == &hero->GetWebRush();
}

void VantorCombat::AskDefaultModule()
{
    // Asks for ground movement as the next main module; the hero makes the change, so this module
    // may still be running when the call returns.
    if (Vantor* hero = GetVantor(); hero != nullptr)
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
}

bool VantorCombat::IsAlive(GameObjHandle object)
{
    // The empty handle is sorted out first and counts as not alive, so callers may pass a target
    // that was not set.
    return object != kNoGameObjHandle && !GLAPIGameObj::IsKilled(object, nullptr);
}

bool VantorCombat::IsEnemy(GameObjHandle object)
{
    return object != kNoGameObjHandle && GLAPIGameObj::GetGroupId(object, nullptr) == kEnemyGroup;
}

void VantorCombat::PostSimpleMessage(GameObjHandle target, uint32_t id, EngineStates_e phase) const
{
    // For messages without a payload. With no logic interface the message is dropped and the
    // caller is not told.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(target, nullptr, id, nullptr, 0, phase);
}
