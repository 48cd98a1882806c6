// The ranged attack's set-up, messages, animation ends and states.
#include "Gamelogic/BaseEnemies/AI/GameLogic/RangeAttack.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The combat idle the module starts with, and how it blends in.
constexpr uint32_t kRangeIdleFlags = 3;
constexpr uint8_t kRangeTransition = 2;
constexpr float kfRangeIdleBlend = 0.2f;
constexpr uint32_t kRangeLastWord = 3;
// The shoot animation and the recovery.
constexpr uint32_t kRangeShootFlags = 0x10;
constexpr float kfRangeShootBlend = 0.1f;
constexpr float kfRangeRecoverBlend = 0.2f;
// Aim poses and the stand animation.
constexpr uint32_t kRangePoseFlags = 1;
constexpr float kfRangePoseBlend = 0.2f;
// Weapon cues: the loop repeats, the end replaces it.
constexpr uint32_t kRangeLineLoopFlags = 1;
constexpr uint32_t kRangeLineEndFlags = 0x18;
// The physics context of an enemy shooting.
constexpr unsigned int kRangeShootingContext = 3;
// How the enemy turns towards a look point (radians, radians per second).
constexpr float kfRangeLookZoneLow = 2.5307274f;
constexpr float kfRangeLookZoneHigh = 6.2831855f;
constexpr float kfRangeLookSpeedLow = 3.1415927f;
constexpr float kfRangeLookSpeedHigh = 6.2831855f;
// Where the token manager's range list keeps the enemy.
constexpr uint32_t kRangeTokenList = 1;
// The taunt opportunity a finished recovery offers.
constexpr unsigned int kRangeTauntOpportunity = 3;

// Gives a typed pointer to the bytes at an offset within a record, or null if the value would
// reach past the record's end. Nothing is copied, so the pointer is good only as long as the
// record is.
template <class T>
const T* RangeAt(const BaseArgs& record, uint32_t field)
{
    if (!record.Covers(field, sizeof(T)))
        return nullptr;
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&record) + field);
}

} // namespace

RangeAttack::RangeAttack(Enums::EnemyCombatModule_e kind)
    : AttackModule(kStateCount, kind, kLayerCount), mWeaponAnims(AnimTreeHelper::kNoId, kNoGameObjHandle)
{
    for (ResourceHandle& cue : mahCues)
        cue = kNoResourceHandle;
    for (ResourceHandle& cue : mahWeaponCues)
        cue = kNoResourceHandle;
    // Each state gets its step, enter and exit function, in that order. kStateHold gets none here:
    // it just waits, and HandleAnimEnd leaves it when the end or recovery animation is over.
    SetStateFn(kStateCombat, static_cast<StepFn>(&RangeAttack::UpdateCombat),
               static_cast<TransitionFn>(&RangeAttack::EnterCombat),
               static_cast<TransitionFn>(&RangeAttack::ExitCombat), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateAttack, static_cast<StepFn>(&RangeAttack::UpdateAttack),
               static_cast<TransitionFn>(&RangeAttack::EnterAttack),
               static_cast<TransitionFn>(&RangeAttack::ExitAttack), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateAttackLine, static_cast<StepFn>(&RangeAttack::UpdateAttackLine),
               static_cast<TransitionFn>(&RangeAttack::EnterAttackLine),
               static_cast<TransitionFn>(&RangeAttack::ExitAttackLine), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateBurstCooldown, static_cast<StepFn>(&RangeAttack::UpdateBurstCooldown),
               static_cast<TransitionFn>(&RangeAttack::EnterBurstCooldown),
               static_cast<TransitionFn>(&RangeAttack::ExitBurstCooldown), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

RangeAttack::~RangeAttack()
{
    // The swipe curve belongs to the module.
    if (mhSwipeSpline != kNoGameObjHandle && gpAPIGameObj != nullptr)
        GLAPIGameObj::Kill(mhSwipeSpline, nullptr);
}

AnimTreeHelper& RangeAttack::CombatAnims() const
{
    return Enemy().mCombat.GetAnimHelper();
}

GameObjHandle RangeAttack::Target() const
{
    return Enemy().mAIBank.mhTarget;
}

bool RangeAttack::IsTargetHero() const
{
    return Target() == PlayerData::smPlayerInfo.mhHero;
}

// A missing name or resource interface gives kNoResourceHandle, so callers can pass on whatever
// they read from a record without testing it.
ResourceHandle RangeAttack::FindCue(uint32_t crc) const
{
    if (crc == kNoName || gpAPIResource == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, crc);
}

namespace {

// Goes from name to resource to block to data and gives null as soon as one step fails. Callers
// therefore need a single null test.
const BaseArgs* RangeBlockNamed(uint32_t name)
{
    if (name == RangeAttack::kNoName || gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    if (resource == kNoResourceHandle)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    return block != nullptr ? block->GetData() : nullptr;
}

} // namespace

// Reads the enemy's ranged set-up in steps that depend on each other. Without an attack list or
// animation block it stops early, and no weapon is set up. The weapon may have to wait for a
// posted message, which is why its name is kept in muiWeaponName.
void RangeAttack::InitData(const BaseArgs* args)
{
    if (args == nullptr)
        return;
    mpAttackList = RangeBlockNamed(args->ReadField<uint32_t>(kLeafAttackListBlock, kNoName));
    if (mpAttackList == nullptr)
        return;
    const BaseArgs* anims = RangeBlockNamed(args->ReadField<uint32_t>(kLeafAnimBlock, kNoName));
    if (anims == nullptr)
        return;
    // Entry i names the field that fills mahCues[i], so this order must match the cue enumeration.
    // Swapping two entries would play the wrong pose.
    static constexpr uint32_t kFields[CUE_COUNT] = {kAnimStand,    kAnimRecover,  kAnimAimNeg90, kAnimAimPos90,
                                                    kAnimAimFront, kAnimAimNeg45, kAnimAimPos45};
    for (uint32_t i = 0; i < CUE_COUNT; ++i)
        mahCues[i] = FindCue(anims->ReadField<uint32_t>(kFields[i], kNoName));
    mhBurstSound = kNoName;
    muiWeaponName = args->ReadField<uint32_t>(kLeafWeaponBlock, kNoName);
    // While messages must be posted, InitWeapon would return at once. The message comes back
    // through HandleMessage, which then calls it with the stored name.
    if (ManagerMessaging::ShouldPost(false))
        gpAPILogic->PostMessage(Enemy().mhSelf, nullptr, kMsgWeaponLater, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    else
        InitWeapon(muiWeaponName);
    const BaseArgs* start = RangeBlockNamed(args->ReadField<uint32_t>(kLeafStartActionsBlock, kNoName));
    const auto* list = start != nullptr ? RangeAt<GLArgBlockArray<GLActionArgs>>(*start, kActionsList) : nullptr;
    // A block whose action list is empty is treated like no block; FireList does nothing with
    // null.
    mpStartActions = list != nullptr && list->GetCount(*start) != 0 ? start : nullptr;
    mfBeamFraction = 0.0f;
    mvBeamAimPoint = BXVector3(kfUnset, kfUnset, kfUnset);
}

// Builds the weapon from its parameter block: object, bones, burst rules, projectile, sounds,
// attached sight and beam, and attack mode. A block without a projectile ends the set-up halfway,
// before sounds, mode and aim. HandleMessage takes a set projectile template as the sign that this
// has already run.
void RangeAttack::InitWeapon(uint32_t name)
{
    if (name == kNoName || ManagerMessaging::ShouldPost(false))
        return;
    const BaseArgs* weapon = RangeBlockNamed(name);
    if (weapon == nullptr)
        return;
    BaseEnemy& enemy = Enemy();
    muiMuzzleBone = GLAPI3dObj::FindBoneIndexFromCRC(enemy.mhSelf, nullptr,
                                                     weapon->ReadField<uint32_t>(kWeaponMuzzleBone, kNoName));
    const uint32_t object = weapon->ReadField<uint32_t>(kWeaponObject, kNoName);
    // Without a weapon object of its own the enemy counts as the weapon, and the muzzle bone is
    // one of its own bones. The comparison with mhSelf further down tells the two cases apart.
    mhWeapon = enemy.mhSelf;
    if (object != kNoName)
        enemy.mCombat.ValidateAndCopyWeapon(object, muiMuzzleBone, mhWeapon);
    mbHoldAfterAttack = weapon->ReadField<uint32_t>(kWeaponHoldAfterAttack, 0) != 0;
    mfRecoverSpeed = weapon->ReadField<float>(kWeaponRecoverSpeed, 1.0f);
    mpAccuracy = RangeBlockNamed(weapon->ReadField<uint32_t>(kWeaponAccuracy, kNoName));
    if (const BaseArgs* burst = RangeBlockNamed(weapon->ReadField<uint32_t>(kWeaponBurst, kNoName))) {
        // A count of 0 shots per burst means no limit, as HandleShotEvent and HandleRangeMidAnim
        // test it.
        muiBurstsPerAttack = burst->ReadField<uint32_t>(kBurstsPerAttack, 0);
        muiShotsPerBurst = burst->ReadField<uint32_t>(kShotsPerBurst, 0);
        mfBurstCooldown = burst->ReadField<float>(kBurstCooldown, 0.0f);
        muiBurstSound = burst->ReadField<uint32_t>(kBurstSound, kNoName);
    }
    const uint32_t projectile = weapon->ReadField<uint32_t>(kWeaponProjectile, kNoName);
    if (projectile == kNoName)
        return;
    mhProjectileTemplate = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, projectile);
    // An empty sound list gives no shot sound.
    const auto* sounds = RangeAt<GLArgBlockArray<BaseArgs>>(*weapon, kWeaponShotSounds);
    // The size handed over ends just behind the sound event, the one field read from an entry
    // here.
    const unsigned soundCount = sounds != nullptr ? sounds->GetCount(*weapon, kShotSoundEvent + sizeof(uint32_t)) : 0;
    // One sound is drawn at set-up and kept, so the weapon doesn't change its sound from shot to
    // shot. The count test also prevents a remainder by zero.
    muiShotSound =
        soundCount != 0
            ? sounds->Get(MathUtil::smRandGen.Rand() % soundCount)->ReadField<uint32_t>(kShotSoundEvent, kNoName)
            : kNoName;
    mbLoopShotSound = weapon->ReadField<uint32_t>(kWeaponLoopShotSound, 0) != 0;
    // A separate weapon object brings its own geometry block, and the muzzle bone found on the
    // enemy is replaced by one on the weapon. When the enemy is the weapon, there is no attached
    // sight, beam or weapon animation.
    if (mhWeapon != enemy.mhSelf && mhWeapon != kNoGameObjHandle && gpAPI3dObj != nullptr && gpAPIResource != nullptr) {
        const GLParamBlock* block = gpAPIResource->GetParamBlock(gpAPI3dObj->GeometryGet(mhWeapon, nullptr), 0);
        if (const BaseArgs* geometry = block != nullptr ? block->GetData() : nullptr) {
            muiMuzzleBone = GLAPI3dObj::FindBoneIndexFromCRC(mhWeapon, nullptr,
                                                             geometry->ReadField<uint32_t>(kGeoMuzzleBone, kNoName));
            // Copies a template object and hangs it on the muzzle bone, so this weapon has its own
            // sight or beam. It starts switched off, and the states turn it on and off through
            // ActivateObject. A missing name or failed copy leaves nothing attached.
            const auto attach = [&](uint32_t field, GameObjHandle& out, uint32_t& bone) {
                const uint32_t crc = geometry->ReadField<uint32_t>(field, kNoName);
                if (crc == kNoName)
                    return;
                out = GLAPIGameObj::Copy(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, crc), nullptr, nullptr, 0);
                if (out == kNoGameObjHandle)
                    return;
                GLAPI3dObj::AddChild(mhWeapon, nullptr, out, nullptr, muiMuzzleBone);
                GLAPIGameObj::Activate(out, nullptr, GLAPIGameObj::kActivateOffUnregister);
                // The last bone is the end the ray places.
                const uint32_t bones = gpAPI3dObj->BoneGetNb(out, nullptr);
                // An object with 5 bones gives index 4. The zero test keeps an object without
                // bones from wrapping round to a huge index.
                bone = bones != 0 ? bones - 1 : 0;
            };
            attach(kGeoSightObject, mhSight, muiSightBone);
            attach(kGeoBeamObject, mhBeam, muiBeamBone);
            mahWeaponCues[WEAPONCUE_LINE_START] = FindCue(geometry->ReadField<uint32_t>(kGeoLineStart, kNoName));
            mahWeaponCues[WEAPONCUE_LINE_LOOP] = FindCue(geometry->ReadField<uint32_t>(kGeoLineLoop, kNoName));
            mahWeaponCues[WEAPONCUE_LINE_END] = FindCue(geometry->ReadField<uint32_t>(kGeoLineEnd, kNoName));
            // The start cue alone decides whether the line attack uses weapon animations. Without
            // it EnterAttackLine begins shooting at once.
            mbWeaponCues = mahWeaponCues[WEAPONCUE_LINE_START] != kNoResourceHandle;
            mWeaponAnims = AnimTreeHelper(kWeaponTree, mhWeapon);
        }
    }
    muiAimBone =
        GLAPI3dObj::FindBoneIndexFromCRC(enemy.mhSelf, nullptr, weapon->ReadField<uint32_t>(kWeaponAimBone, kNoName));
    muiAttackMode = weapon->ReadField<uint32_t>(kWeaponAttackMode, 0);
    if (muiAttackMode == kModeLine || muiAttackMode == kModeSwipe) {
        // The field holds a 16-bit distance counted from the field itself: if it lies at byte 64
        // and holds 100, the mode's record begins at byte 164. A distance of 0 means no record.
        const auto* offset = RangeAt<uint16_t>(*weapon, kWeaponModeArgs);
        const auto* mode = offset != nullptr && *offset != 0
                               ? reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(offset) + *offset)
                               : nullptr;
        // The distance comes from data, so the target must lie inside the weapon block before it
        // is read.
        if (mode != nullptr && weapon->Contains(mode, sizeof(BaseArgs))) {
            mpModeArgs = mode;
            const float converge = mode->ReadField<float>(kModeConvergeTime, 0.0f);
            mfModeWidth = mode->ReadField<float>(kModeWidth, 0.0f);
            mfModeDuration = mode->ReadField<float>(kModeDuration, 0.0f);
            // Width over time: a width of 2 closing in 0.5 seconds gives a speed of 4 per second.
            // Without a time the speed is FLT_MAX, so the offset falls to 0 at the first update in
            // which time passes.
            mfConvergeSpeed = converge > 0.0f ? mfModeWidth / converge : FLT_MAX;
        }
    }
    // The aim origin: the aim bone in the first frame of the front pose.
    BXVector3 origin;
    // If a cue, animation or bone is missing, the origin keeps its default value and the aim is
    // still initialised.
    if (gpAPIAnimation != nullptr && mahCues[CUE_AIM_FRONT] != kNoResourceHandle) {
        ResourceHandle anim = kNoResourceHandle;
        BUVector3 position;
        if (gpAPIAnimation->AnimCueResourceGetAnims(mahCues[CUE_AIM_FRONT], 1, &anim) != 0 &&
            gpAPIAnimation->AnimGetBoneFirstFramePosition(enemy.mhSelf, nullptr, muiAimBone, anim, nullptr, nullptr,
                                                          nullptr, &position))
            origin = BXVector3(position);
    }
    mAim.Init(origin, enemy.mhSelf);
}

// In the hold state navigation is allowed only if the weapon block sets hold-after-attack. While
// the enemy has to look at its cover navigation stays off, because LookAtCover turns it then.
bool RangeAttack::CanNavigate()
{
    if (GetCurrentState(0) == kStateHold && !mbHoldAfterAttack)
        return false;
    return (Enemy().mEnemyBank.muiStateFlags & kBankLookAtCover) == 0;
}

void RangeAttack::Activate(LogicModuleEnabled_MsgData&)
{
    BaseEnemy& enemy = Enemy();
    AnimTreeHelper& anims = CombatAnims();
    // The combat idle is started before navigation is pointed at this animation helper and the
    // stand slot. Deactivate points it back to the combat cue.
    anims.Play(EnemyCombatModule::kCombatCue, FindCue(kCombatIdleCue), 0, kRangeTransition, kfRangeIdleBlend, 0.0f,
               1.0f, 1.0f, kRangeIdleFlags);
    enemy.mCombat.GetNavigation().SwitchAnimHelper(anims);
    enemy.mCombat.GetNavigation().SetAnimCue(kStandSlot);
    if (gpAPIPhysic != nullptr) {
        // The physics context found here is kept so that Deactivate can restore it and not just
        // assume a default.
        muiSavedContext = gpAPIPhysic->GetContext(enemy.mhSelf, nullptr);
        gpAPIPhysic->SetContext(enemy.mhSelf, nullptr, kRangeShootingContext);
    }
    muiShotCount = 0;
    // Counters, angles and aim points start afresh, so a burst cut off in the last activation
    // can't shorten this one.
    muiBurstCount = 0;
    mfAimAngle = 0.0f;
    mfTargetAimAngle = 0.0f;
    mfAimPitch = 0.0f;
    mvBeamAimPoint = BXVector3(kfUnset, kfUnset, kfUnset);
    mvAimPoint = BXVector3(kfUnset, kfUnset, kfUnset);
    mbFirstShot = true;
    mbBurstSoundArmed = true;
    mfSwipeTimer = 0.0f;
    mLook.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mLook.SetLookAxis(BXVector3(0.0f, 1.0f, 0.0f));
    mLook.SetLookZone(kfRangeLookZoneLow, kfRangeLookZoneHigh);
    mLook.SetLookMaxSpeed(kfRangeLookSpeedLow, kfRangeLookSpeedHigh);
    // Tokens are handed out for attacks on the hero, so the enemy joins the range list only when
    // the hero is its target.
    if (IsTargetHero()) {
        TokenManager::RegisterInfo info{&enemy.mEnemyBank, kRangeTokenList};
        gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, TokenManager::kMsgRegister, &info, sizeof(info),
                                ENGINE_STATE_CURRENT_PHASE);
    }
    if ((enemy.mEnemyBank.muiStateFlags & kBankInCover) != 0) {
        SetCoverAnims(true);
        // Old hits are removed before detection starts, so cover found at an earlier position
        // isn't mixed with the new results.
        maCoverHits.Clear();
        CoverDetection();
    }
    // Entering the combat state also picks the first attack, by way of EnterCombat.
    SetNextState(kStateCombat, 0);
}

void RangeAttack::Deactivate(LogicModuleDisabled_MsgData&)
{
    BaseEnemy& enemy = Enemy();
    StopSound(mhShotSound);
    StopSound(mhBurstSound);
    // The token goes back before the enemy leaves the token manager's list below.
    GiveBackToken();
    CompleteBehavior();
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetContext(enemy.mhSelf, nullptr, muiSavedContext);
    enemy.ApplyAnimScaling(1.0f);
    StopShootSlot();
    enemy.mCombat.GetNavigation().SwitchAnimHelper(CombatAnims());
    enemy.mCombat.GetNavigation().SetAnimCue(EnemyCombatModule::kCombatCue);
    // Leaving the list isn't tied to the hero test that guards joining it, so a target that
    // changed meanwhile can't keep this message from going out.
    TokenManager::RegisterInfo info{&enemy.mEnemyBank, kRangeTokenList};
    ManagerMessaging::SendOrPost(TokenManager::smhTokenManager, TokenManager::kMsgUnregister, &info, sizeof(info));
}

// Clears the flag before posting the message, so a token is reported back once however many
// callers run. The end animation, SetAttackComplete and Deactivate may all call this for the same
// attack.
void RangeAttack::GiveBackToken()
{
    BaseEnemy& enemy = Enemy();
    if ((enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken) == 0)
        return;
    enemy.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagHasToken;
    gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, TokenManager::kMsgRangeTokenBack, &enemy.mhSelf,
                            sizeof(enemy.mhSelf), ENGINE_STATE_CURRENT_PHASE);
}

// Takes the handle by reference and resets it, so a second call does nothing, and PlayAttackAnim
// can tell that the loop has to be started again.
void RangeAttack::StopSound(uint32_t& handle)
{
    if (handle != kNoName && gpAPIAudio2 != nullptr)
        gpAPIAudio2->StopHandle(AD_STOP_HANDLE_BREAK, handle, 0.0f, AD_CURVE_CONSTANT);
    handle = kNoName;
}

uint32_t RangeAttack::PlaySound(uint32_t sound, GameObjHandle object) const
{
    if (sound == kNoName)
        return kNoName;
    return AudioUtil::TriggerAudioEventByName(sound, object, AudioUtil::kWholeObjectKey);
}

// A weapon that already has its projectile isn't set up twice. The message then goes on to
// AttackModule as well.
uint32_t RangeAttack::HandleMessage(uint32_t id, void* data)
{
    // The weapon set-up put off while the enemy was being built.
    if (id == kMsgWeaponLater && mhProjectileTemplate == kNoGameObjHandle)
        InitWeapon(muiWeaponName);
    return AttackModule::HandleMessage(id, data);
}

uint8_t RangeAttack::AnswerTokenOffer() const
{
    return RunsUnderCombat() ? 1 : 0;
}

// Shots arrive here as messages that HandleAnimEvent posted. A shot without data still fires, just
// without a muzzle flash. The attacking question is answered with 1 in any state, as the module
// being active is enough.
uint32_t RangeAttack::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgShotEvent:
        HandleShotEvent(data != nullptr ? *static_cast<const GameObjHandle*>(data) : kNoGameObjHandle);
        return 1;
    case kMsgOffsetShotEvent:
        ShootOffsetBullet(data != nullptr ? *static_cast<const uint32_t*>(data) : 0);
        return 1;
    case kMsgRayResult:
        if (data != nullptr)
            HandleRayResult(*static_cast<PSRayIntersectionOut*>(data));
        return 1;
    case kMsgArmBurstSound:
        mbBurstSoundArmed = true;
        return 1;
    case kMsgEndRangedAttack:
        SetAttackComplete();
        return 1;
    case TokenManager::kMsgOfferRangeToken:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = AnswerTokenOffer();
        return 1;
    case kMsgIsAttacking:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    case kMsgConsumed:
        return 1;
    default:
        return AttackModule::HandleMessageWhenActive(id, data);
    }
}

// Turns animation events into messages to the enemy itself, so the shot isn't fired inside the
// animation callback. HandleMessageWhenActive picks them up. Both events read their value at the
// same offset, one as the flash emitter and the other as a number.
bool RangeAttack::HandleAnimEvent(AnimEvent_MsgData* data)
{
    if (data == nullptr || data->mpValue == nullptr || data->mpValue->GetData() == nullptr)
        return false;
    const BaseArgs& record = *data->mpValue->GetData();
    if (data->muiId == kEventShot) {
        const GameObjHandle emitter = record.ReadField<uint32_t>(kActionsList, kNoGameObjHandle);
        gpAPILogic->PostMessage(Enemy().mhSelf, nullptr, kMsgShotEvent, &emitter, sizeof(emitter),
                                ENGINE_STATE_FLUSH_PHASE_2);
        return true;
    }
    if (data->muiId == kEventOffsetShot) {
        const uint32_t count = record.ReadField<uint32_t>(kActionsList, 0);
        gpAPILogic->PostMessage(Enemy().mhSelf, nullptr, kMsgOffsetShotEvent, &count, sizeof(count),
                                ENGINE_STATE_CURRENT_PHASE);
        return true;
    }
    return false;
}

void RangeAttack::HandleShotEvent(GameObjHandle emitter)
{
    // A pending state counts before the current one, so a shot that arrives just as the attack is
    // being left is dropped.
    const uint32_t next = GetNextState(0) != kNoState ? GetNextState(0) : GetCurrentState(0);
    // With 3 shots per burst a shot goes out at counts 0, 1 and 2 but not at 3. With 0 there is no
    // limit.
    const bool shotsLeft = muiShotsPerBurst == 0 || muiShotCount < muiShotsPerBurst;
    if (!shotsLeft || (next != kStateAttack && next != kStateAttackLine))
        return;
    ShootBullet();
    // The handle is read raw from the event's record, so both ways of saying none have to be
    // tested.
    if (emitter == kNoGameObjHandle || emitter == kNoName)
        return;
    // The emitter serves as a template; each shot gets its own copy, so flashes of quick shots can
    // overlap.
    const GameObjHandle flash = GLAPIGameObj::Copy(emitter, nullptr, nullptr, 0);
    if (flash == kNoGameObjHandle)
        return;
    const BUVector3 up(0.0f, 0.0f, 1.0f);
    const BUVector3 at(0.0f, 1.0f, 0.0f);
    const BUVector3 origin(0.0f, 0.0f, 0.0f);
    GLAPI3dObj::AddChild(mhWeapon, nullptr, flash, nullptr, muiMuzzleBone);
    GLAPIGameObj::SetPosAt(flash, nullptr, &up, &at, &origin);
    // Switched on last, after the flash has been attached to the muzzle and placed.
    GLAPIGameObj::Activate(flash, nullptr, GLAPIGameObj::kActivateOn);
}

bool RangeAttack::IsPlayingOnShootSlot(ResourceHandle cue) const
{
    // Without the first test a missing cue could match an empty slot and look as if it were
    // playing.
    return cue != kNoResourceHandle && CombatAnims().GetPlaying(kShootSlot) == cue;
}

void RangeAttack::StopShootSlot()
{
    if (gpAPIAnimation == nullptr)
        return;
    // The query is the helper's own with the name changed to the shoot slot, so the stop leaves
    // the combat idle and the stand pose alone.
    AnimCueGetParams query = CombatAnims().GetCueQuery();
    query.muiNameCRC = kShootSlot;
    gpAPIAnimation->AnimCueStop(CombatAnims().GetObject(), nullptr, query);
}

void RangeAttack::PlayOnShootSlot(ResourceHandle cue, float blend, float speed)
{
    CombatAnims().Play(kShootSlot, cue, kRangeShootFlags, kRangeTransition, blend, 0.0f, speed, 1.0f, kRangeLastWord);
}

// Starts the shoot animation and, for a looping weapon, its sound. The handle test keeps a second
// loop from starting over the first when another burst begins.
void RangeAttack::PlayAttackAnim()
{
    PlayOnShootSlot(mhShootCue, kfRangeShootBlend, 1.0f);
    if (mbLoopShotSound && mhShotSound == kNoName)
        mhShotSound = PlaySound(muiShotSound, mhWeapon);
}

void RangeAttack::FireList(const BaseArgs* record, uint32_t field) const
{
    if (record == nullptr)
        return;
    if (const auto* list = RangeAt<GLArgBlockArray<GLActionArgs>>(*record, field))
        TriggerUtil::SendActions(*record, *list, nullptr, TriggerDebugInfo{});
}

// Picks one usable attack of the given style at random, each with the same weight, and looks up
// its three cues. The first pass counts the fitting entries and the second walks to the drawn one.
// If none fits it returns false and leaves the earlier choice and cues as they were.
bool RangeAttack::ChooseAttack(uint32_t style)
{
    const auto* entries =
        mpAttackList != nullptr ? RangeAt<GLArgBlockArray<BaseArgs>>(*mpAttackList, kListEntries) : nullptr;
    const unsigned count = entries != nullptr ? entries->GetCount(*mpAttackList) : 0;
    const auto candidate = [&](unsigned i) {
        const BaseArgs* entry = entries->Get(i);
        return entry->ReadField<uint32_t>(kEntryFightingStyle, 0) == style &&
               entry->ReadField<uint32_t>(kEntryUsable, 0) == 1;
    };
    uint32_t found = 0;
    for (unsigned i = 0; i < count; ++i)
        found += candidate(i) ? 1 : 0;
    if (found == 0)
        return false;
    // The count is above 0 here, so the remainder is defined.
    uint32_t pick = MathUtil::smRandGen.Rand() % found;
    for (unsigned i = 0; i < count; ++i) {
        // The draw is counted down on fitting entries only, because the second test isn't reached
        // for others. If entries 0, 2 and 3 fit and the draw is 1, entry 0 lowers it to 0 and
        // entry 2 is taken.
        if (!candidate(i) || pick-- != 0)
            continue;
        mpChosenAttack = entries->Get(i);
        break;
    }
    // Again a distance counted from the field itself. It must land inside the attack list, or the
    // attack goes on without an animation set and its cues become kNoResourceHandle.
    const auto* offset = RangeAt<uint16_t>(*mpChosenAttack, kEntryAnimSet);
    const auto* set = offset != nullptr && *offset != 0
                          ? reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(offset) + *offset)
                          : nullptr;
    if (set == nullptr || !mpAttackList->Contains(set, sizeof(BaseArgs)))
        set = nullptr;
    mhStartCue = set != nullptr ? FindCue(set->ReadField<uint32_t>(kAnimSetStart, kNoName)) : kNoResourceHandle;
    mhShootCue = set != nullptr ? FindCue(set->ReadField<uint32_t>(kAnimSetShoot, kNoName)) : kNoResourceHandle;
    mhEndCue = set != nullptr ? FindCue(set->ReadField<uint32_t>(kAnimSetEnd, kNoName)) : kNoResourceHandle;
    return true;
}

// The animations drive the attack onwards: the start cue leads to DoAttack, the shoot cue to the
// next shot or the end of the burst, the end cue to recovery, and recovery back to combat. Returns
// false for a cue that isn't one of these.
bool RangeAttack::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr)
        return false;
    const ResourceHandle cue = data->muiCue;
    // Unset cues hold this same value, so an ending without a cue would otherwise match the first
    // unset one below.
    if (cue == kNoResourceHandle)
        return false;
    if (cue == mhStartCue) {
        DoAttack();
        return true;
    }
    if (cue == mhShootCue) {
        HandleRangeMidAnim();
        // HandleRangeMidAnim chooses the hold state when the attack is over. The end cue is then
        // handed back as the follow-up, and in the other cases the animation has already been
        // dealt with.
        if (GetNextState(0) == kStateHold)
            data->muiNextCue = mhEndCue;
        return true;
    }
    if (cue == mhEndCue) {
        // The token goes back at the end of shooting, before the recovery plays, so others need
        // not wait for it.
        GiveBackToken();
        CompleteBehavior();
        // Without a recovery animation no further ending would arrive to leave the hold state, so
        // combat is resumed right here.
        if (mahCues[CUE_RECOVER] == kNoResourceHandle) {
            BackToCombat();
            return true;
        }
        PlayOnShootSlot(mahCues[CUE_RECOVER], kfRangeRecoverBlend, mfRecoverSpeed);
        if (!mbHoldAfterAttack)
            CombatAnims().Play(kStandSlot, mahCues[CUE_STAND], kRangePoseFlags, kRangeTransition, kfRangePoseBlend,
                               0.0f, 1.0f, 1.0f, kRangeLastWord);
        return true;
    }
    if (cue == mahCues[CUE_AIM_FRONT]) {
        PlayAttackAnim();
        return true;
    }
    if (cue == mahCues[CUE_RECOVER]) {
        BackToCombat();
        Enemy().NotifyTauntOpportunity(kRangeTauntOpportunity);
        return true;
    }
    return false;
}

void RangeAttack::BackToCombat()
{
    mbFirstShot = true;
    mfAimAngle = 0.0f;
    mfTargetAimAngle = 0.0f;
    mfAimPitch = 0.0f;
    SetNextState(kStateCombat, 0);
}

// Runs each time the shoot animation ends. It either repeats the animation within the burst, goes
// to the cooldown before the next burst, or holds when the attack's last burst is done.
void RangeAttack::HandleRangeMidAnim()
{
    const bool swipeDone = IsSwipe() && mfSwipeTimer >= SwipeDuration();
    const bool burstOver = swipeDone || (muiShotsPerBurst != 0 && muiShotCount >= muiShotsPerBurst);
    if (!burstOver) {
        ComputeAimAngles();
        // No blend, so repeated shots follow each other without a gap.
        PlayOnShootSlot(mhShootCue, 0.0f, 1.0f);
        return;
    }
    muiShotCount = 0;
    mfCooldownTimer = 0.0f;
    ++muiBurstCount;
    // Comes back through HandleMessageWhenActive, which allows the burst sound again for the next
    // burst.
    gpAPILogic->PostMessage(Enemy().mhSelf, nullptr, kMsgArmBurstSound, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    mbFirstShot = false;
    // With 2 bursts per attack the first end counts 1 and goes to the cooldown, and the second
    // counts 2 and holds. With 0 there is no burst limit, so just a finished swipe ends the
    // attack: its count of 1 is at least 0.
    if ((muiBurstsPerAttack != 0 || swipeDone) && muiBurstCount >= muiBurstsPerAttack) {
        muiBurstCount = 0;
        SetNextState(kStateHold, 0);
        return;
    }
    SetNextState(kStateBurstCooldown, 0);
}

// Ends the attack but not the fight: the enemy returns to the combat state and can attack again
// with a new token. SetCombatComplete goes further and ends the behaviour.
void RangeAttack::SetAttackComplete()
{
    GiveBackToken();
    StopSound(mhBurstSound);
    SetNextState(kStateCombat, 0);
}

void RangeAttack::SetCombatComplete()
{
    SetAttackComplete();
    BaseEnemy& enemy = Enemy();
    const BaseArgs* args = enemy.GetArgs();
    if (args != nullptr) {
        if (const auto* squads = RangeAt<GLArgArray<uint32_t>>(*args, BaseEnemy::kArgSquads)) {
            // The flag is dropped together with the broadcast, so while it stays clear another
            // enemy of these squads ending its combat doesn't send the message again.
            if (SquadManager::TestFlagOr(*squads, *args, SquadManager::SQUADFLAG_AWARE)) {
                SquadManager::SetFlagMultipleSquad(*squads, *args, SquadManager::SQUADFLAG_AWARE, false);
                SquadManager::BroadcastMessageMultipleSquad(kMsgSquadDisengage, *squads, *args, kNoGameObjHandle,
                                                            nullptr);
            }
        }
    }
    enemy.mEnemyBank.muiStateFlags &= ~kBankEngaged;
    enemy.mMainTree.SetBehaviorCompleted(true);
}

bool RangeAttack::HeroIsOutOfRange() const
{
    if (!IsTargetHero())
        return false;
    BaseEnemy& enemy = Enemy();
    const BaseArgs* params = enemy.mCombat.GetParams();
    // Without a limit the range is FLT_MAX. Its square overflows to infinity, any finite distance
    // is below that, and the hero is never out of range.
    const float range = params != nullptr ? params->ReadField<float>(kCombatRangeLimit, FLT_MAX) : FLT_MAX;
    const float rangeSq = range * range;
    const BXVector3 offset = enemy.mAIBank.mvTargetPosition - enemy.mAIBank.mvPosition;
    // Squares are compared, so no root is needed. With a range of 10 and a distance of 12, 144
    // isn't below 100 and the squads are asked next.
    if (offset * offset < rangeSq)
        return false;
    const BaseArgs* args = enemy.GetArgs();
    const auto* squads = args != nullptr ? RangeAt<GLArgArray<uint32_t>>(*args, BaseEnemy::kArgSquads) : nullptr;
    // An enemy in squads leaves the fight only if the squads are out of range too; one without
    // squads decides by its own distance.
    return squads == nullptr || SquadManager::IsSquadsOutOfRange(*squads, *args, rangeSq);
}

void RangeAttack::LookAtCover(float dt)
{
    BaseEnemy& enemy = Enemy();
    // CanNavigate refuses movement under this same flag, so navigation and this look don't both
    // turn the enemy.
    if ((enemy.mEnemyBank.muiStateFlags & kBankLookAtCover) == 0)
        return;
    mLook.SetLookPos(enemy.mEnemyBank.mvPosition, BXVector3(0.0f, 1.0f, 0.0f));
    mLook.UpdateLook(dt, enemy.mhSelf, false, false);
}

// --- Combat ------------------------------------------------------------------

void RangeAttack::EnterCombat(uint32_t)
{
    ActivateObject(mhSight, true);
    // A new attack is drawn at each return to combat, by whether the enemy is in cover. The result
    // isn't tested, so if none fits the previous attack and its cues stay in use.
    ChooseAttack((Enemy().mEnemyBank.muiStateFlags & kBankInCover) != 0 ? kStyleCover : kStyleOpen);
    mfSwipeTimer = 0.0f;
    StopShootSlot();
}

void RangeAttack::UpdateCombat(float dt)
{
    // Once the attack is pending the aim point is left as it was set for the shot.
    if (GetNextState(0) != kStateAttack) {
        mvAimPoint = TargetPoint();
        ComputeAimAngles();
    }
    UpdateLaserPos(mhSight, muiSightBone);
    LookAtCover(dt);
    UpdateAimAnim(dt);
    // Tested before the token, so an enemy whose hero has gone doesn't start an attack it would
    // have to break off.
    if (HeroIsOutOfRange()) {
        SetCombatComplete();
        return;
    }
    const uint32_t flags = Enemy().mEnemyBank.muiStateFlags;
    // Either a token or the bank's own permission is enough to attack.
    if ((flags & (EnemyKnowledgeBank::kFlagHasToken | kBankMayAttack)) == 0)
        return;
    // A line attack starts directly. The other modes go through the cooldown state first, which
    // also serves as the aiming time before the first burst.
    SetNextState(muiAttackMode == kModeLine ? kStateAttackLine : kStateBurstCooldown, 0);
    // Fired on leaving combat, so the start actions run once per attack and not once per burst.
    FireList(mpStartActions, kActionsList);
}

void RangeAttack::ExitCombat(uint32_t)
{
    ActivateObject(mhSight, false);
}

// --- BurstCooldown -----------------------------------------------------------

void RangeAttack::EnterBurstCooldown(uint32_t previous)
{
    BaseEnemy& enemy = Enemy();
    if (CheckClearanceToTarget())
        StartTingle();
    // A hero this near ends the cover: both flags fall together, because a leftover look-at-cover
    // flag would keep CanNavigate refusing.
    if ((enemy.mEnemyBank.muiStateFlags & kBankInCover) != 0 && IsHeroInCoverRange()) {
        enemy.mEnemyBank.muiStateFlags &= ~(kBankInCover | kBankLookAtCover);
        SetCoverAnims(false);
    }
    mfCooldownTimer = 0.0f;
    mfBeamFraction = 0.0f;
    // Coming from the attack state the beam is still on, as ExitAttack leaves it on for a
    // cooldown. Coming from combat it has to be switched on.
    if (previous != kStateAttack)
        ActivateObject(mhBeam, true);
}

void RangeAttack::UpdateBurstCooldown(float dt)
{
    UpdateLaserPos(mhBeam, muiBeamBone);
    mfCooldownTimer += dt;
    if (HeroIsOutOfRange())
        SetCombatComplete();
    // The wait is over once the timer is past the cooldown. DoAttack then fires, gives up, or does
    // nothing while the shoot or end animation is still playing.
    if (mfCooldownTimer > mfBurstCooldown) {
        DoAttack();
        const uint32_t next = GetNextState(0) != kNoState ? GetNextState(0) : GetCurrentState(0);
        // If DoAttack did nothing, the state is unchanged and the wait starts over from 0.
        // Otherwise the state is being left, and ExitBurstCooldown clears the timer.
        mfCooldownTimer = next == kStateBurstCooldown ? 0.0f : FLT_MAX;
    } else {
        // The aim keeps following the target during the wait; DoAttack computes it one last time
        // before the shot.
        CalculateAimPoint();
    }
    LookAtCover(dt);
}

void RangeAttack::ExitBurstCooldown(uint32_t next)
{
    StopTingle();
    // The beam stays on into the attack, which is why EnterAttack doesn't switch it on when it
    // comes from this state.
    if (next != kStateAttack)
        ClearBeam();
    mfCooldownTimer = 0.0f;
    BaseEnemy& enemy = Enemy();
    gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, TokenManager::kMsgRevalidateRange, &enemy.mhSelf,
                            sizeof(enemy.mhSelf), ENGINE_STATE_CURRENT_PHASE);
    // With neither token nor permission left, the attack is called off here and the enemy is sent
    // back to combat.
    if ((enemy.mEnemyBank.muiStateFlags & (EnemyKnowledgeBank::kFlagHasToken | kBankMayAttack)) == 0)
        SetAttackComplete();
}

void RangeAttack::ClearBeam()
{
    mvBeamAimPoint = BXVector3(kfUnset, kfUnset, kfUnset);
    ActivateObject(mhBeam, false);
}

// The last check before shooting. The target may refuse and the line to it must be clear, or the
// attack ends and the token goes back. Otherwise it sets the aim, prepares a swipe, starts the
// animation and asks for the attack state.
void RangeAttack::DoAttack()
{
    // While the shoot or end animation runs, nothing is changed; a second start would cut it off.
    if (IsPlayingOnShootSlot(mhShootCue) || IsPlayingOnShootSlot(mhEndCue))
        return;
    // Starts as a yes, so a target that doesn't answer the question can be attacked.
    uint8_t answer = 1;
    gpAPILogic->SendMessage(Target(), nullptr, kMsgMayAttack, &answer);
    if (answer == 0 || !CheckClearanceToTarget()) {
        SetAttackComplete();
        return;
    }
    CalculateAimPoint();
    if (IsSwipe()) {
        // Set to 0 together with the new curve. EnterAttack builds a curve only for a timer other
        // than 0, so this one isn't built twice.
        mfSwipeTimer = 0.0f;
        CreateSwipeSpline();
    }
    PlayAttackAnim();
    SetNextState(kStateAttack, 0);
}

// --- Attack ------------------------------------------------------------------

void RangeAttack::EnterAttack(uint32_t previous)
{
    mfBeamFraction = 0.0f;
    if (previous != kStateBurstCooldown)
        ActivateObject(mhBeam, true);
    // A swipe already under way, resumed after a cooldown, needs a fresh curve; for a new one
    // DoAttack has just made it.
    if (IsSwipe() && mfSwipeTimer != 0.0f)
        CreateSwipeSpline();
}

bool RangeAttack::MustStopAttack() const
{
    BaseEnemy& enemy = Enemy();
    if (IsTargetHero()) {
        constexpr uint32_t kHeroAttackable = 0x1 | 0x8;
        // Both bits must be set: flags of 0x9 let the attack go on, while 0x1 or 0x8 alone stops
        // it. Other targets skip this test.
        if ((PlayerData::smHeroCombatStateFlags & kHeroAttackable) != kHeroAttackable)
            return true;
    }
    if ((enemy.mEnemyBank.muiStateFlags & kBankAttackForbidden) != 0 || !CheckClearanceToTarget())
        return true;
    const BXVector3 toTarget = enemy.mAIBank.mvTargetPosition - enemy.mAIBank.mvPosition;
    // The dot product with the facing axis is negative when the target is behind the enemy.
    // Exactly sideways gives 0 and the attack goes on.
    return enemy.mAIBank.mvAxisZ * toTarget < 0.0f;
}

void RangeAttack::UpdateAttack(float dt)
{
    CalculateAimPoint();
    UpdateLaserPos(mhBeam, muiBeamBone);
    UpdateAimAnim(dt);
    // An attack that must stop returns at once, so SetCombatComplete and the swipe step don't run
    // after it in the same update.
    if (MustStopAttack()) {
        SetAttackComplete();
        return;
    }
    if (HeroIsOutOfRange()) {
        SetCombatComplete();
        return;
    }
    if (IsSwipe())
        UpdateSwipe(dt);
}

void RangeAttack::ExitAttack(uint32_t next)
{
    // Between bursts the beam stays on; on the way to any other state it is cleared.
    if (next != kStateBurstCooldown)
        ClearBeam();
}

// --- AttackLine --------------------------------------------------------------

void RangeAttack::EnterAttackLine(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    const BaseArgs* params = enemy.mCombat.GetParams();
    if (params != nullptr && params->ReadField<uint32_t>(EnemyCombatModule::kParamsEnemyType, 0) == kLinePromptKind) {
        HUDButtonPrompts::AddAction({.priority = kLinePromptPriority,
                                     .text = HUDButtonPrompts::FindStringFromCRC(kLinePromptText),
                                     .secondText = HUDButtonPrompts::FindStringFromCRC(kLinePromptSecondText)});
        // Remembers that the prompt was added, so ExitAttackLine removes it just in that case.
        mbLinePrompt = true;
    }
    ActivateObject(mhBeam, true);
    mfLineRemaining = mfModeDuration;
    // The aim starts beside the target by the full mode width, and UpdateAttackLine draws it in.
    mfLineOffsetLength = mfModeWidth;
    mvAimPoint = TargetCentralBone();
    mvLineOffset = ComputeOffsetVector();
    // An unusable direction becomes the zero vector, which makes the line aim straight at the
    // target from the start.
    if (!mvLineOffset.IsValid())
        mvLineOffset = BXVector3();
    if (mbWeaponCues) {
        muiLineState = kLineStarting;
        mWeaponAnims.Play(kWeaponSlot, mahWeaponCues[WEAPONCUE_LINE_START], kRangeShootFlags, kRangeTransition, 0.0f,
                          0.0f, 1.0f, 1.0f, kRangeLastWord);
        // The length of the weapon's start animation is the delay before shooting begins;
        // UpdateAttackLine counts up to it.
        mfLineStartDuration = mWeaponAnims.GetDuration(kWeaponSlot);
        mfLineTimer = 0.0f;
    } else {
        // Without weapon animations there is nothing to wait for, so shooting starts at once. This
        // value also tells ExitAttackLine not to play an end cue.
        muiLineState = kLineNoWeaponCues;
        PlayAttackAnim();
    }
    FireList(mpModeArgs, kModeStartActions);
}

void RangeAttack::UpdateAttackLine(float dt)
{
    if (muiLineState == kLineStarting) {
        mfLineTimer += dt;
        if (mfLineTimer >= mfLineStartDuration) {
            PlayAttackAnim();
            // Moving to the looping state keeps this block from running again, so the shoot
            // animation and the message are started once per line.
            muiLineState = kLineLooping;
            mWeaponAnims.Play(kWeaponSlot, mahWeaponCues[WEAPONCUE_LINE_LOOP], kRangeLineLoopFlags, kRangeTransition,
                              0.0f, 0.0f, 1.0f, 1.0f, kRangeLastWord);
            gpAPILogic->PostMessage(Enemy().mhSelf, nullptr, kMsgLineLoopStarts, nullptr, 0,
                                    ENGINE_STATE_FLUSH_PHASE_2);
        }
    }
    UpdateLaserPos(mhBeam, muiBeamBone);
    mfLineRemaining -= dt;
    // When the time is up the end animation plays and the state holds. HandleAnimEnd then gives
    // the token back and starts the recovery, so no SetAttackComplete is needed here.
    if (mfLineRemaining < 0.0f) {
        PlayOnShootSlot(mhEndCue, kfRangeShootBlend, 1.0f);
        SetNextState(kStateHold, 0);
        return;
    }
    // With a length of 2, a speed of 4 and a step of 0.1 seconds, the offset shrinks to 1.6. It
    // stops at 0, so the aim doesn't cross to the other side of the target.
    mfLineOffsetLength = std::max(0.0f, mfLineOffsetLength - mfConvergeSpeed * dt);
    BXVector3 offset = mvLineOffset;
    // A zero vector has no direction that could be given a length, so it is left alone.
    if (offset.SquaredLength() > 0.0f)
        offset.SetLength(mfLineOffsetLength);
    // Built on the target's present position, so the line follows a moving target while it closes
    // in.
    mvAimPoint = TargetCentralBone() + offset;
    ComputeAimAngles();
    UpdateAimAnim(dt);
    if (MustStopAttack()) {
        SetAttackComplete();
        return;
    }
    if (HeroIsOutOfRange())
        SetCombatComplete();
    LookAtCover(dt);
}

void RangeAttack::ExitAttackLine(uint32_t next)
{
    if (mbLinePrompt) {
        HUDButtonPrompts::RemoveAction(kLinePromptPriority);
        mbLinePrompt = false;
    }
    // The weapon's end cue replaces the start or loop animation, also when the line was broken off
    // early.
    if (muiLineState != kLineNoWeaponCues) {
        muiLineState = kLineEnding;
        mWeaponAnims.Play(kWeaponSlot, mahWeaponCues[WEAPONCUE_LINE_END], kRangeLineEndFlags, kRangeTransition, 0.0f,
                          0.0f, 1.0f, 1.0f, kRangeLastWord);
    }
    if (next != kStateBurstCooldown)
        ClearBeam();
    // Pairs with the start actions fired in EnterAttackLine and runs however the state is left.
    // FireList ignores a weapon without mode arguments.
    FireList(mpModeArgs, kModeEndActions);
}
