// The melee attack's wind-up: checks that the strike can start, plays the
// build-up animation and warns the hero (prompt, halo, danger sense and
// camera framing) until the animation ends and the strike launches.
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/Helper/EnemyDodgeAttackMoveArgs.h"
#include "Gamelogic/BaseEnemies/Helper/MeleeCombatHelper.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Camera/Camera3rdCombat.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

// How the build-up animation takes over the combat cue.
constexpr uint32_t kAttackPlayFlags = AnimCueParams::kNotifyEnd;
constexpr uint8_t kAttackTransition = 2;
constexpr float kfBuildUpBlend = 0.3f;
constexpr uint32_t kAttackLastWord = 3;
// Degrees to radians for the camera pitch.
constexpr float kfDegToRad = 0.017453292f;
// Priority of the framing an attack asks of the combat camera.
constexpr uint8_t kCameraPriority = 0;

// The object is looked up by name on each call, so nothing is cached across level changes; if it
// is not found, no message goes out and the caller is not told.
void SendToLevelObject(uint32_t name, uint32_t id)
{
    const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
    if (object != kNoGameObjHandle)
        gpAPILogic->SendMessage(object, nullptr, id, nullptr);
}

// Asks the camera manager by message and returns what the receiver wrote into the local handle.
// The handle stays kNoGameObjHandle if nobody fills it in. Callers resolve the camera anew for
// each message instead of keeping the handle.
GameObjHandle ActiveCamera()
{
    GameObjHandle active = kNoGameObjHandle;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kGetActiveCamHandle,
                            &active);
    return active;
}

} // namespace

// Runs the gates in order: target in front, clearance, a chosen move, and the helper's consent.
// StartBuildUp is reached only when all of them pass, so the animation, prompt, halo and camera
// never start for a refused attack.
void MeleeAttack::EnterAttackBuildUp(uint32_t)
{
    StopThinking();
    BaseEnemy& enemy = Enemy();
    enemy.mCombatBank.mbDoingMeleeAttack = 1;
    // A completed attack stops here: nothing of the build-up may start.
    const AIBaseKnowledgeBank& bank = enemy.mAIBank;
    // A negative dot product means the target is behind the enemy. With the axis at (0, 0, 1), an
    // offset of (2, 0, -1) gives -1 and ends the attack, while a target exactly to the side gives
    // 0 and passes.
    if ((bank.mvTargetPosition - bank.mvPosition) * bank.mvAxisZ < 0.0f) {
        SetAttackComplete();
        return;
    }
    if (!HasClearance()) {
        SetAttackComplete();
        return;
    }
    // Has to come before the read of mpChosenMove below; without a choice there is no move to hand
    // to the helper.
    if (!ChooseAttack(Enums::ENEMYFIGHTINGSTYLE_DEFAULT))
        return;
    auto& move = *const_cast<ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(
        static_cast<const ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(mpChosenMove));
    if (!MeleeCombatHelper::TryEnterAttackBuildUp(enemy.mEnemyBank, move, Target())) {
        SetAttackComplete();
        return;
    }
    StartBuildUp();
}

// Plays the wind-up on the combat cue and stores how long it lasts at the chosen speed. The
// warnings follow only for the hero; other targets get the animation alone.
void MeleeAttack::StartBuildUp()
{
    // A boss fight ignores the move's own speed and plays at 1. Against anything but the hero,
    // mfAnimSpeedScale then replaces either value.
    float speed = BossFight() ? 1.0f : MoveMultiValue(kMoveBuildUpAnimSpeed, 1.0f);
    if (!IsTargetHero())
        speed = mfAnimSpeedScale;
    AnimTreeHelper& anims = CombatAnims();
    anims.Play(EnemyCombatModule::kCombatCue, mhBuildUpAnim, kAttackPlayFlags, kAttackTransition, kfBuildUpBlend, 0.0f,
               speed, 1.0f, kAttackLastWord);
    if (ForceDontSync())
        Enemy().SetForceDontSync(true);
    // Must follow Play, since it measures the animation now on the cue. A length of 1.2 at speed
    // 1.5 gives 0.8. A speed of zero or less gives 0, which ComputeAttackBuildUpCriticalRatio
    // treats as having no critical moment.
    mfBuildUpDuration = speed > 0.0f ? anims.GetDuration(EnemyCombatModule::kCombatCue) / speed : 0.0f;
    if (IsTargetHero())
        WarnHero();
}

// Chooses between the special warning and the normal one, then does the shared part: hero
// reactions, halo, actions and camera. What it switches on is remembered in members, so that
// ExitAttackBuildUp can undo exactly that.
void MeleeAttack::WarnHero()
{
    BaseEnemy& enemy = Enemy();
    // Starts at 0, so the prompt counts as allowed unless a receiver of the message writes
    // something else.
    uint8_t refused = 0;
    gpAPILogic->SendMessage(enemy.mhSelf, nullptr, kMsgPromptRefused, &refused);
    const bool special = GLAPIGameObj::GetGameObjCRC(enemy.mhSelf, nullptr) == kSpecialEnemy;
    const BaseArgs* anims = MoveRecord(kMoveAnims);
    const bool specialLaunch =
        anims != nullptr && anims->ReadField<uint32_t>(kAnimLaunch, kNoName) == kSpecialLaunchAnim;
    // Early progression or the hero's tutorial state holds back the normal prompt only; the
    // special branch does not look at this.
    const bool tutorial = PlayerData::smPlayerInfo.muiProgression < kProgressionPrompts ||
                          (PlayerData::smuiHeroStateFlags & kHeroStateTutorial) != 0;
    // Both conditions are needed. A special enemy with another launch animation takes the normal
    // branch, where it gets the level object's message but no prompt.
    if (special && specialLaunch) {
        mbPromptShown = true;
        HUDButtonPrompts::AddAction({.priority = kPromptPriority,
                                     .text = HUDButtonPrompts::FindStringFromCRC(kSpecialPromptText),
                                     .secondText = HUDButtonPrompts::FindStringFromCRC(kSpecialPromptSecondText)});
        SendToLevelObject(kSpecialLevelObject, kMsgBuildUpStarts);
        // Keeps a tingle that is already running. Overwriting its handle would leave no way to
        // deactivate the first effect.
        if (muiTingle == kNoTingle)
            muiTingle = ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, true,
                                                     Enums::ARKELSENSETINGLECOLOR_1);
        // Remembered so that the end message goes to the same level object as this start message.
        mbSpecialBuildUp = true;
    } else {
        if (!tutorial && !special && refused == 0) {
            mbPromptShown = true;
            HUDButtonPrompts::AddAction({.priority = kPromptPriority,
                                         .text = HUDButtonPrompts::FindStringFromCRC(kPromptText),
                                         .secondText = HUDButtonPrompts::FindStringFromCRC(kPromptSecondText)});
        }
        SendToLevelObject(kLevelObject, kMsgBuildUpStarts);
        mbSpecialBuildUp = false;
    }
    const GLArgBlockArray<BaseArgs>* reactions =
        static_cast<const ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(mpChosenMove)->GetAttacks();
    // A move without attacks to react to gets neither the flag nor the halo. The flag outlives the
    // build-up when the strike launches, and ExitLaunchedAttack then clears it.
    if (reactions != nullptr && reactions->GetCount(*mpChosenMove) != 0) {
        enemy.mEnemyBank.muiStateFlags |= kBankHeroReactions;
        HaloOn();
    }
    if (!special)
        ManagerMessaging::FireActionList(enemy.mCombat.GetParams(), EnemyCombatModule::kParamsAttackBuildUpActions);
    SendCamera(kMoveBuildUpCamera);
}

// The critical mark is updated first, then the attack ends if the target can no longer be attacked
// or the way is blocked. Only a continuing build-up keeps turning the enemy's look to the target's
// latest position.
void MeleeAttack::UpdateAttackBuildUp(float dt)
{
    ComputeAttackBuildUpCriticalRatio(dt);
    if (!MeleeCombatHelper::IsTargetAttackable(Target()) || !HasClearance()) {
        SetAttackComplete();
        return;
    }
    BaseEnemy& enemy = Enemy();
    mLook.SetLookPos(enemy.mAIBank.mvTargetPosition, BXVector3(0.0f, 1.0f, 0.0f));
    mLook.UpdateLook(dt, enemy.mhSelf, false, true);
}

// Undoes the build-up's warnings, whether the strike follows or the attack was broken off. The
// next state decides what has to survive into the launch.
void MeleeAttack::ExitAttackBuildUp(uint32_t next)
{
    BaseEnemy& enemy = Enemy();
    if (muiTingle != kNoTingle) {
        ArkelSenseTingle::DeactivateFX(muiTingle);
        muiTingle = kNoTingle;
    }
    SendToLevelObject(mbSpecialBuildUp ? kSpecialLevelObject : kLevelObject, kMsgBuildUpEnds);
    // When the strike follows, the hero's reactions, the warning and the critical mark stay on.
    // UpdateLaunchedAttack then ends the warning, and ExitLaunchedAttack clears the other two.
    if (next != kStateLaunchedAttack) {
        enemy.mEnemyBank.muiStateFlags &= ~kBankHeroReactions;
        SendWarningOver(kMsgWarningOver);
        mbCritical = false;
    }
    HaloOff();
    ManagerMessaging::FireActionList(enemy.mCombat.GetParams(), EnemyCombatModule::kParamsAttackBuildUpEndActions);
    // Removes the prompt only if WarnHero added one, because kPromptPriority is the key it is
    // removed by.
    if (mbPromptShown)
        HUDButtonPrompts::RemoveAction(kPromptPriority);
    mbPromptShown = false;
}

// Sets mbCritical once the played share of the build-up reaches the move's ratio. With a ratio of
// 0.6 and a duration of 0.8, a time of 0.5 gives 0.625 and sets it. The mark is never cleared
// here, and the default ratio of 1 is met only at the end.
void MeleeAttack::ComputeAttackBuildUpCriticalRatio(float)
{
    // A duration of 0 also has to leave here, before the division below.
    if (mbCritical || mfBuildUpDuration <= 0.0f)
        return;
    const float time = CombatAnims().GetTime(EnemyCombatModule::kCombatCue);
    mbCritical = MoveMultiValue(kMoveCriticalRatio, 1.0f) <= time / mfBuildUpDuration;
}

void MeleeAttack::SendCamera(uint32_t field) const
{
    SendCombatFraming(MoveRecord(field));
}

void MeleeAttack::SendCombatFraming(const BaseArgs* camera)
{
    if (camera == nullptr)
        return;
    const float a = camera->ReadField<float>(kCamA, CombatFramingOverride::kNone);
    const float c = camera->ReadField<float>(kCamC, CombatFramingOverride::kNone);
    const float e = camera->ReadField<float>(kCamE, CombatFramingOverride::kNone);
    // A record that sets none of these three sends nothing, even if it gives the speeds B or D.
    if (a == CombatFramingOverride::kNone && c == CombatFramingOverride::kNone && e == CombatFramingOverride::kNone)
        return;
    CombatFramingOverride framing;
    framing.mfHeight = c;
    framing.mfDistance = a;
    framing.mfPitch = e * kfDegToRad;
    framing.mfDistanceSpeed = camera->ReadField<float>(kCamB, CombatFramingOverride::kNone);
    framing.mfHeightSpeed = camera->ReadField<float>(kCamD, CombatFramingOverride::kNone);
    framing.muiPriority = kCameraPriority;
    gpAPILogic->SendMessage(ActiveCamera(), nullptr, Camera3rdCombat::kMsgFramingOverride, &framing);
}

void MeleeAttack::WithdrawCamera()
{
    CombatFramingOverride withdraw;
    withdraw.mfHeight = 0.0f;
    withdraw.muiPriority = CombatFramingOverride::kNoPriority;
    gpAPILogic->SendMessage(ActiveCamera(), nullptr, Camera3rdCombat::kMsgWithdrawFramingOverride, &withdraw);
}

void MeleeAttack::HaloOn()
{
    mHalo.Enable();
}

void MeleeAttack::HaloOff()
{
    mHalo.Disable();
}
