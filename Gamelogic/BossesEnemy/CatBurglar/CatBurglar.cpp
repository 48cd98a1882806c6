/*
 * Runs a three-phase boss by reacting to actions, messages, animation events and hits, with
 * UpdateKnowledge as its recurring step. The phase starts at the first and is moved on by actions;
 * it decides how dodges are answered and whether a throw launches anything. A throw event sends
 * the boss a launch message, and the projectile's later messages record the outcome in
 * mCombatBank, the state shared by these handlers. What is not handled here goes on to the base
 * classes.
 */
#include "Gamelogic/BossesEnemy/CatBurglar/CatBurglar.h"

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/Teleport.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateCatBurglar(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CatBurglar>(args, first, second);
}

CatBurglar::CatBurglar(const BaseArgs* args)
    : BaseMiniBoss(args, mCatNavigation, STATE_COUNT, kSlotCount), mCatNavigation(mPathfinding, mAvoidance),
      mTree(*this)
{
    // Only the step function is set; the state's other callbacks stay null. State 3 and slot 4 are
    // the last indexes allowed by the STATE_COUNT of 4 and kSlotCount of 5 given to the base.
    SetStateFn(STATE_KNOWLEDGE, static_cast<StepFn>(&CatBurglar::UpdateKnowledge), nullptr, nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetNextState(STATE_KNOWLEDGE, kSlotKnowledge);
}

CatBurglar::~CatBurglar() = default;

// The phase is held twice, and this keeps both copies equal. The handlers here branch on mucPhase,
// so writing only the bank's copy would not change their behaviour, and UpdateKnowledge would
// overwrite it.
void CatBurglar::SetPhase(uint8_t phase)
{
    mucPhase = phase;
    mCombatBank.miCurrentPhase = phase;
}

uint32_t CatBurglar::HandleAction(const ActionContext* context)
{
    // A null context or action is turned into kActionNothing and left to the base class, so the
    // cases that read mpAction run only when there is one.
    const uint32_t action =
        context != nullptr && context->mpAction != nullptr ? context->mpAction->muiTypeId : kActionNothing;
    switch (action) {
    case kActionPhaseSecond:
        SetPhase(kPhaseSecond);
        return 1;
    case kActionPhaseLast:
        SetPhase(kPhaseLast);
        return 1;
    case kActionClearStunGrenade:
        mCombatBank.mbStunGrenadeSuccess = 0;
        mCombatBank.mbStunGrenadeLaunched = 0;
        return 1;
    case kActionDestroyWeapon:
        DestroyHeldWeapon(context->mpAction->ReadField<uint32_t>(kActionDataName, kNoName));
        return 1;
    default:
        return BaseMiniBoss::HandleAction(context);
    }
}

uint32_t CatBurglar::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgEvadeWebShot:
        // Before the last phase the call names BaseEnemy directly, which skips BaseMiniBoss's
        // handling of this message.
        if (mucPhase == kPhaseLast)
            return BaseMiniBoss::HandleMessage(id, data);
        return BaseEnemy::HandleMessage(id, data);
    case VantorCombat::kMsgCanEvadeEngagement: {
        // In the last phase this query has side effects: a refusal opens the boss to the hero and
        // fires actions, even when data is null and nobody receives the answer. Asking twice can
        // therefore refuse twice.
        const uint8_t answer = mucPhase == kPhaseLast ? CanEvadeEngagement() : (mEvade.CanEvade() ? 1 : 0);
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = answer;
        return 1;
    }
    case kMsgLaunchProjectile:
        if (data != nullptr)
            LaunchStunProjectile(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgProjectileFailed:
        OnProjectileFailed();
        return 1;
    case kMsgProjectileStunned:
        // The combat sync event is ended only if it is the current one, so a stun that arrives
        // during another event leaves that event alone.
        if (muiCurrentEvent == EVENT_COMBAT_SYNC)
            CatchEventEnd(EVENT_COMBAT_SYNC);
        mCombatBank.mbStunGrenadeSuccess = 1;
        mCombatBank.mbStunGrenadeLaunched = 0;
        return 1;
    case kMsgProjectileReset:
        mCombatBank.mbStunGrenadeSuccess = 0;
        mCombatBank.mbStunGrenadeLaunched = 0;
        return 1;
    default:
        return BaseMiniBoss::HandleMessage(id, data);
    }
}

// In the last phase a dodge is allowed only while a sight ray is pending;
// a refused dodge leaves the CatBurglar open to the hero.
uint8_t CatBurglar::CanEvadeEngagement()
{
    if (mDetection.muiSeenMask != 0)
        return 1;
    mEvade.BecomeVulnerable(false);
    ManagerMessaging::FireActionList(mParams.Get(EnemyParamsHelper::SLOT_MINIBOSS_EVADE),
                                     kBossEventRefusedDodgeActions);
    return 0;
}

void CatBurglar::LaunchStunProjectile(uint32_t name)
{
    // The timer and flag are set before the launch, so an answer handled during LaunchProjectile
    // would not be overwritten afterwards.
    mCombatBank.mfTimerSignature = 0.0f;
    mCombatBank.mbStunGrenadeLaunched = 1;
    LaunchProjectile(name);
}

void CatBurglar::OnProjectileFailed()
{
    const AttackModule* current = mCombat.GetCurrentAttack();
    // During a teleport or hide attack a failure is ignored, and both the failed and launched
    // flags keep their values. With no current attack it is recorded.
    if (current != nullptr && (current->GetKind() == Enums::ENEMYCOMBATMODULE_TELEPORT ||
                               current->GetKind() == Enums::ENEMYCOMBATMODULE_HIDE))
        return;
    mCombatBank.mbStunGrenadeFailed = 1;
    mCombatBank.mbStunGrenadeLaunched = 0;
}

void CatBurglar::DestroyHeldWeapon(uint32_t name)
{
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name);
    const uint32_t count = mCombat.GetWeaponCount();
    // The hand is the outer loop, so it outranks entry order: with a match in entry 0 in the other
    // hand and one in entry 1 in the throwing hand, entry 1 is destroyed. One call destroys at
    // most one weapon.
    for (uint32_t hand : {kBoneThrowingHand, kBoneOtherHand}) {
        for (uint32_t i = 0; i < count; ++i) {
            // The entry is the combat module's own, held by this enemy.
            auto& weapon = const_cast<EnemyCombatModule::WeaponEntry&>(mCombat.GetWeapon(i));
            // Entries hold spawned copies, so the named object is compared with each copy's source
            // and not with the copy itself.
            if (weapon.muiBone != mauiBones[hand] || GLAPIGameObj::GetSourceGameObj(weapon.mhCopy, nullptr) != source)
                continue;
            GLAPIGameObj::Kill(weapon.mhCopy, nullptr);
            // Clearing the handle keeps the entry from referring to the killed object.
            weapon.mhCopy = kNoGameObjHandle;
            return;
        }
    }
}

bool CatBurglar::HandleAnimEvent(AnimEvent_MsgData* event)
{
    switch (event->muiId) {
    case kAnimEventSignatureStart:
        mCombatBank.miHitsDodgedCount = 0;
        mCombatBank.mfTimerSignature = 0.0f;
        // The launched flag goes up at the start of the signature move, before the throw event
        // asks for a projectile.
        mCombatBank.mbStunGrenadeLaunched = 1;
        return true;
    case kAnimEventThrow: {
        // Outside the second phase the event is still reported as handled, so the base class does
        // not see it.
        if (mucPhase != kPhaseSecond || gpAPILogic == nullptr)
            return true;
        const BaseArgs* record = event->mpValue != nullptr ? event->mpValue->GetData() : nullptr;
        const uint32_t name = record != nullptr ? record->ReadField<uint32_t>(kEventParamName, kNoName) : kNoName;
        // The launch goes through HandleMessage, which reads the payload as one uint32_t; type and
        // size must agree there. A missing record still sends the message, with kNoName.
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgLaunchProjectile, &name, sizeof(name), ENGINE_STATE_CURRENT_PHASE);
        return true;
    }
    case kAnimEventTeleport:
        TeleportToHiding();
        return true;
    default:
        return BaseMiniBoss::HandleAnimEvent(event);
    }
}

void CatBurglar::TeleportToHiding()
{
    auto* teleport = static_cast<Teleport*>(GetAttackModule(Enums::ENEMYCOMBATMODULE_TELEPORT));
    AttackModule* hide = GetAttackModule(Enums::ENEMYCOMBATMODULE_HIDE);
    // Both modules are needed before anything moves; otherwise the boss would be relocated with no
    // hide attack to follow.
    if (teleport == nullptr || hide == nullptr)
        return;
    // A teleport without hiding nodes finds no place: the CatBurglar then
    // hides from where it stands, as it faces.
    BUVector3 here(0.0f, 0.0f, 0.0f);
    BUVector3 front(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, &front, &here);
    BXVector3 pos(here);
    BXVector3 facing(front);
    // pos and facing go in holding the current placement and come back as the destination, so they
    // must be filled from GetPos first.
    teleport->GetHiddenPosition(mAIBank.mvPosition, mAIBank.mvTargetPosition, pos, facing);
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 at = facing;
    const BUVector3 place = pos;
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, &place);
    // The hide attack is forced only once the boss stands at its new place. The brain is left
    // switched off on return, whereas the early return above leaves it as it was.
    mCombat.ForceAttackModule(hide);
    mCombat.GetBrain().Activate(false);
}

bool CatBurglar::HandleHit(HitData* hit)
{
    if (!BaseMiniBoss::HandleHit(hit))
        return false;
    // Only a hit the base class accepts sets the count to 999; the next signature start puts it
    // back to 0.
    mCombatBank.miHitsDodgedCount = kHitsDodgedOnHit;
    return true;
}

bool CatBurglar::HandleHitViaDamping(const BXVector3& velocity)
{
    // The evade is tried first, and if it starts, the base class never handles the hit and the
    // caller gets false.
    if (mEvade.DoEvade(EnemyEvade::EVADETYPE_AWAY))
        return false;
    return BaseMiniBoss::HandleHitViaDamping(velocity);
}

void CatBurglar::InitBehavior()
{
    mTree.Build(*this);
}

void CatBurglar::UpdateKnowledge(float)
{
    // Repeats the copy made by SetPhase, which also brings the starting phase into the bank, as
    // the constructor does not call SetPhase.
    mCombatBank.miCurrentPhase = mucPhase;
    // In the last phase vulnerability is left to CanEvadeEngagement; going on would let the
    // removal below cancel what a refused dodge has just opened.
    if (mucPhase == kPhaseLast)
        return;
    const uint32_t webStun = mWebStun.GetCurrentState(0);
    // Both 0 and 0xFFFF count as no web stun; any other value makes the boss vulnerable.
    if (webStun != 0 && webStun != kNoWebStunState) {
        mEvade.BecomeVulnerable(true);
        return;
    }
    // While the combat sync is the current behavior module, existing vulnerability is kept; under
    // any other module it is withdrawn on this step.
    if (GetCurrentModule(kLayerBehavior) != &mCombatSync)
        mEvade.RemoveVulnerable();
}
