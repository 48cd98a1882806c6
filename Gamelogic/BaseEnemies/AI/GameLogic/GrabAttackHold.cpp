// The grab's hold: the contact that asks the hero to accept the grab, the
// jump onto him, clinging to him while his struggle drives the grab
// animation and the damage over time runs, and the release.
#include "Gamelogic/BaseEnemies/AI/GameLogic/GrabAttack.h"

#include <algorithm>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/DoTManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseVantor/PC/GrabAttackData.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// How the release animation takes over the enemy's cue.
constexpr uint32_t kHoldReleaseFlags = AnimCueParams::kNotifyEnd;
constexpr uint8_t kHoldReleaseTransition = 2;
constexpr float kfHoldReleaseBlend = 0.1f;
constexpr uint32_t kHoldReleaseTransitionFlags = 3;
// How fast the clinging enemy settles onto its place on the hero.
constexpr float kfHoldPullRate = 12.0f;
// Passed to DoLinearInterpolationOri together with dt, so the turn towards the hold orientation
// depends on elapsed time and not on the number of steps.
constexpr float kfHoldTurnRate = 10.0f;
constexpr float kfHoldSnapSq = 1e-6f;
// The hero's root bone the enemy hangs on.
constexpr unsigned int kHoldParentBone = 0;

} // namespace

// Drives the hold from the hero's replies. A contact during the leap asks him, kMsgGrabStarted
// moves on to the jump, kMsgGrabProgress poses the struggle, and kMsgGrabEscaped or kMsgGrabEnded
// finishes it. Contacts the grab does not take, and unknown messages, go on to AttackModule.
uint32_t GrabAttack::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case PhysicPrimCollision_MsgData::kMsgId:
        if (GetCurrentState(0) == kStateAttackLaunch && data != nullptr &&
            HandleCollision(*static_cast<const PhysicPrimCollision_MsgData*>(data)))
            return 1;
        return AttackModule::HandleMessageWhenActive(id, data);
    case TokenManager::kMsgOfferMeleeToken:
        return data != nullptr ? AnswerTokenOffer(static_cast<uint8_t*>(data)) : 0;
    case kMsgGrabAccepted:
        mbGrabAccepted = true;
        return 1;
    // Starting clears the accepted flag, so an acceptance that came earlier is forgotten.
    // EnterGrabbing reads the flag, which means kMsgGrabAccepted has to arrive between this
    // message and that state.
    case kMsgGrabStarted:
        FireGrabActions(kParamsCatchActions);
        mbGrabAccepted = false;
        SetNextState(kStateGrabTransition, 0);
        return 1;
    case kMsgGrabProgress:
        // Progress that arrives in another state is still answered with 1 but leaves the animation
        // alone, because the combat cue may be playing something other than the struggle.
        if (GetCurrentState(0) == kStateGrabbing && data != nullptr)
            HoldGrabProgress(*static_cast<const float*>(data));
        return 1;
    case kMsgGrabEscaped:
        Release();
        return 1;
    case kMsgGrabEnded: {
        // The event is cleared only while it is still the grab's own, so an event set by something
        // else in the meantime survives.
        BaseEnemy& enemy = Enemy();
        if (enemy.muiCurrentEvent == kGrabEvent)
            enemy.muiCurrentEvent = BaseEnemy::EVENT_NONE;
        gpAPILogic->SendMessage(enemy.mhSelf, nullptr, kMsgGrabOver, nullptr);
        return 1;
    }
    default:
        return AttackModule::HandleMessageWhenActive(id, data);
    }
}

// When the module is not free, the answer byte stays unwritten and 0 goes back, so the offer
// counts as unhandled.
uint32_t GrabAttack::AnswerTokenOffer(uint8_t* answer)
{
    if (!IsFreeForToken())
        return 0;
    *answer = 1;
    return 1;
}

// The hero's struggle, not the clock, moves this animation. Each message sets the time ratio, so
// 0.5 asks for the middle, and pausing afterwards keeps the pose from running on until the next
// message.
void GrabAttack::HoldGrabProgress(float fraction)
{
    AnimTreeHelper& anims = Enemy().mAnimHelper;
    anims.SetTimeRatio(EnemyCombatModule::kCombatCue, fraction);
    // SetTimeRatio left the cue selected.
    gpAPIAnimation->AnimCuePause(anims.GetObject(), nullptr, anims.GetCueQuery(), true);
}

// The release animation is started before the state is left. When the enemy was clinging, leaving
// kStateGrabbing is what runs ExitGrabbing, which detaches it and stops the damage, so neither is
// done here.
void GrabAttack::Release()
{
    Enemy().mAnimHelper.Play(EnemyCombatModule::kCombatCue, mahGrabAnims[GRABANIM_RELEASE], kHoldReleaseFlags,
                             kHoldReleaseTransition, kfHoldReleaseBlend, 0.0f, 1.0f, 1.0f, kHoldReleaseTransitionFlags);
    TryGiveBackToken();
    SetNextState(kNoState, 0);
}

// Returning false hands the contact back to AttackModule. Returning true means it was used up,
// which includes a hero who refuses and a module that is about to be switched off, so true does
// not mean that a grab began.
bool GrabAttack::HandleCollision(const PhysicPrimCollision_MsgData& collision)
{
    BaseEnemy& enemy = Enemy();
    // The next state is tested because the current one can still be the launch after
    // kMsgGrabStarted has requested the transition. Without the test, another contact at that
    // moment would ask the hero a second time.
    if (collision.otherObject != Target() || GetNextState(0) == kStateGrabTransition ||
        enemy.mCombatBank.IsHeroInUnreachableState())
        return false;
    // The hero writes a non-zero answer when he can be grabbed.
    uint32_t grabbable = 0;
    // The answer starts at 0, so a hero who writes nothing counts as refusing.
    gpAPILogic->SendMessage(Target(), nullptr, kMsgCanBeGrabbed, &grabbable);
    if (grabbable == 0)
        return true;
    // Looks at the modules chosen to run next: if combat or this attack is already being replaced,
    // the hero must not be drawn into a grab that nobody would carry on.
    if (enemy.GetNextModule(BaseEnemy::kLayerBehavior) != &enemy.mCombat ||
        enemy.mCombat.GetNextModule(EnemyCombatModule::kLayerAttack) != this)
        return true;
    // Set before the request goes out, so a reply handled during the send already finds the event
    // in place. EnterGrabbing or kMsgGrabEnded gives it up again.
    enemy.muiCurrentEvent = kGrabEvent;
    GrabAttackData grab;
    grab.mhIntroAnim = mahGrabAnims[GRABANIM_HERO_A];
    grab.mhHoldAnim = mahGrabAnims[GRABANIM_HERO_B];
    grab.mhStruggleAnim = mahGrabAnims[GRABANIM_HERO_C];
    grab.mhEscapeAnim = mahGrabAnims[GRABANIM_HERO_D];
    grab.muiButtonKind = 0;
    grab.mhEnemy = enemy.mhSelf;
    // Both values are plain floats, so exchanging them would compile unnoticed: A is the decay
    // rate and B the impulse.
    grab.mfDecayRate = mfHeroValueA;
    grab.mfImpulse = mfHeroValueB;
    gpAPILogic->SendMessage(Target(), nullptr, kMsgGrabAttack, &grab);
    return true;
}

void GrabAttack::GetHeroOppositeOri(BXVector3& position, BXMatrix3& orientation) const
{
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    GLAPIGameObj::GetPos(Target(), nullptr, &right, &up, &at, &position);
    orientation.SetRow(BXMatrix3::kRightRow, at * -1.0f);
    orientation.SetRow(BXMatrix3::kUpRow, up);
    orientation.SetRow(BXMatrix3::kAtRow, right * -1.0f);
}

// --- Jumping on ------------------------------------------------------------------------------

void GrabAttack::EnterGrabTransition(uint32_t)
{
    // Builds an upright orientation looking at the hero by dropping the height from the offset.
    // With the hero one unit away along x, the offset (1, 0, 0) gives an at row of (1, 0, 0) and a
    // right row of (0, 0, -1).
    BaseEnemy& enemy = Enemy();
    BXVector3 hero;
    GLAPIGameObj::GetPos(Target(), nullptr, nullptr, nullptr, nullptr, &hero);
    const BXVector3 offset = hero - enemy.mAIBank.mvPosition;
    BXMatrix3 orientation;
    orientation.SetRow(BXMatrix3::kRightRow, BXVector3(offset.z, 0.0f, -offset.x));
    orientation.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 1.0f, 0.0f));
    orientation.SetRow(BXMatrix3::kAtRow, BXVector3(offset.x, 0.0f, offset.z));
    // The move below aims at the hero's own position, so the key primitive's collision is cut back
    // before it starts.
    gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(enemy.mhSelf, nullptr, enemy.muiKeyPrimitive, kKeyPrimDisableFlags);
    PlayAndMoveTo(mahGrabAnims[GRABANIM_GRAB_ON], hero, orientation);
    FireGrabActions(kParamsTransitionActions);
}

void GrabAttack::ExitGrabTransition(uint32_t)
{
    FireGrabActions(kParamsTransitionEndActions);
}

// --- Holding on ------------------------------------------------------------------------------

void GrabAttack::EnterGrabbing(uint32_t)
{
    // Fired before the acceptance test, so a refused grab runs these actions too. ExitGrabbing
    // fires the end actions without a test either, which keeps the two lists paired.
    FireGrabActions(kParamsStartActions);
    BaseEnemy& enemy = Enemy();
    if (enemy.muiCurrentEvent == kGrabEvent)
        enemy.muiCurrentEvent = BaseEnemy::EVENT_NONE;
    // Without acceptance the enemy tells itself that the grab is over, and neither the damage nor
    // the attachment below is set up.
    if (!mbGrabAccepted) {
        gpAPILogic->SendMessage(enemy.mhSelf, nullptr, kMsgGrabOver, nullptr);
        return;
    }
    // Must come before the copy into the damage request, which would otherwise carry an old
    // origin.
    mGrabHit.origin = enemy.mAIBank.mvPosition;
    // The comparison is strict: an interval of 0.5 registers damage, while 0 or exactly 0.05
    // registers none.
    if (mfTickInterval > kfMinTickInterval) {
        DoTDataIn damage;
        damage.mHit = mGrabHit;
        damage.mfInterval = mfTickInterval;
        // No time limit is set here; the damage runs until ExitGrabbing removes it by its source.
        damage.mfRemaining = FLT_MAX;
        damage.mhTarget = Target();
        damage.mhSource = enemy.mhSelf;
        damage.mOffset = BXVector3(0.0f, 0.0f, 0.0f);
        damage.muiEffectFlags = 0;
        ManagerMessaging::SendOrPost(DoTManager::smhMyHandle, DoTManager::kMsgAdd, &damage, sizeof(damage));
    }
    // Attaching keeps the enemy where it stands in the world, so nothing jumps in this step.
    // UpdateGrabbing then draws the remaining local offset in.
    GOUtil::AddChildKeepPosOri(Target(), nullptr, enemy.mhSelf, nullptr, kHoldParentBone, nullptr, nullptr);
}

// Eases the enemy onto its place in the space of the hero's bone. At 60 steps per second 12 * dt
// is 0.2, so an offset of 0.5 shrinks to 0.4 and then to 0.32. The clamp matters for steps longer
// than 1/12 second, where the factor would turn negative and throw the enemy past its place.
void GrabAttack::UpdateGrabbing(float dt)
{
    const GameObjHandle self = Enemy().mhSelf;
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    BXVector3 position;
    GLAPIGameObj::GetLocalPos(self, nullptr, &right, &up, &at, &position);
    position = position * (1.0f - std::clamp(kfHoldPullRate * dt, 0.0f, 1.0f));
    // Scaling alone only approaches zero, so the tiny remainder is cut off here.
    if (position * position < kfHoldSnapSq)
        position = BXVector3(0.0f, 0.0f, 0.0f);
    BXMatrix3 local;
    local.SetRow(BXMatrix3::kRightRow, right);
    local.SetRow(BXMatrix3::kUpRow, up);
    local.SetRow(BXMatrix3::kAtRow, at);
    // The goal is a half turn about the up axis relative to the bone: right and at are both
    // reversed while up stays.
    BXMatrix3 facing;
    facing.SetRow(BXMatrix3::kRightRow, BXVector3(-1.0f, 0.0f, 0.0f));
    facing.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 1.0f, 0.0f));
    facing.SetRow(BXMatrix3::kAtRow, BXVector3(0.0f, 0.0f, -1.0f));
    local = MathUtil::DoLinearInterpolationOri(dt, local, facing, kfHoldTurnRate);
    const BXVector3 newUp = local.GetUp();
    const BXVector3 newAt = local.GetAt();
    GLAPIGameObj::SetPos(self, nullptr, &newUp, &newAt, &position);
}

// Undoes EnterGrabbing. The enemy's own handle is the key, as it was registered there as the
// damage source.
void GrabAttack::ExitGrabbing(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    GLAPIGameObj::LeaveParent(enemy.mhSelf, nullptr);
    ManagerMessaging::SendOrPost(DoTManager::smhMyHandle, DoTManager::kMsgRemoveSource, &enemy.mhSelf,
                                 sizeof(enemy.mhSelf));
    FireGrabActions(kParamsEndActions);
}
