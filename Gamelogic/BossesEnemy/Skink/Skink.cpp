/*
 * Runs the Skink as a mini boss whose fighting comes from the fixed creature tree, while one main
 * state does the chores around it. PostInit finds the parameter block that the enemy blast and the
 * drone fallback points depend on. UpdateMain watches how many fighters are in combat and serves
 * muiRequest once, raising a token-hold marker that an animation event later clears. Animation
 * events also trigger the blasts and token pauses. The leap grab goes from its state's enter
 * function through an enemy event to CatchEvent, which throws the module into the main tree.
 */
#include "Gamelogic/BossesEnemy/Skink/Skink.h"

#include <cmath>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BossesEnemy/Skink/CreatureBossUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateSkink(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Skink>(args, first, second);
}

namespace {
constexpr float kfMinLength = 0.000001f;

BXVector3 PosOf(GameObjHandle object)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

// The length matters only to a posted message; a sent one passes the bare pointer, which
// SendMessage takes as non-const.
void ToTokenManager(uint32_t id, const void* data, uint32_t length, bool post)
{
    if (gpAPILogic == nullptr)
        return;
    if (post) {
        gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, id, data, length, ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    gpAPILogic->SendMessage(TokenManager::smhTokenManager, nullptr, id, const_cast<void*>(data));
}

void RestartTokenPause(float pause)
{
    // The forced return is posted but the pause is sent directly, so the order of these calls need
    // not be the order of arrival.
    const uint32_t none = 0;
    ToTokenManager(TokenManager::kMsgForceMeleeTokenBack, &none, sizeof(none), true);
    ToTokenManager(TokenManager::kMsgSuspend, &pause, sizeof(pause), false);
}
} // namespace

// The base receives mSkinkNavigation before that member is constructed, so its constructor may
// keep the reference but must not use the object. The navigation module in turn needs the base's
// mPathfinding and mAvoidance, which exist by then.
Skink::Skink(const BaseArgs* args)
    : BaseMiniBoss(args, mSkinkNavigation, STATE_COUNT, kSlotCount), mTree(*this),
      mSkinkNavigation(mPathfinding, mAvoidance)
{
    SetStateFn(STATE_MAIN, static_cast<StepFn>(&Skink::UpdateMain), nullptr, nullptr, nullptr, nullptr, nullptr,
               kNoState);
    // This state has an enter function and no update: entering it throws the event, and the module
    // does the rest.
    SetStateFn(STATE_LEAPGRAB, nullptr, static_cast<TransitionFn>(&Skink::EnterLeapGrab), nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetNextState(STATE_MAIN, kSlotMain);
}

Skink::~Skink() = default;

void Skink::Init()
{
    BaseMiniBoss::Init();
    mLeapGrab.RegisterOwner(this, nullptr, kSelf);
    muiRingOneMarker = 0;
    SetForceDontSync(true);
}

void Skink::PostInit()
{
    BaseMiniBoss::PostInit();
    mpSkinkParams = FindSkinkParams();
    // Without the block both points keep kNoGameObjHandle. PlaceDroneFallbackPoints returns early
    // on that, which is why it can read mpSkinkParams without a null check.
    if (mpSkinkParams == nullptr)
        return;
    mahFallbackPoints[0] = GLAPIGameObj::FindGameObjFromCRC(
        GAMEOBJ_BASE, mpSkinkParams->ReadField<uint32_t>(kParamsFirstPoint, kNoGameObjHandle));
    mahFallbackPoints[1] = GLAPIGameObj::FindGameObjFromCRC(
        GAMEOBJ_BASE, mpSkinkParams->ReadField<uint32_t>(kParamsSecondPoint, kNoGameObjHandle));
}

// Walks the object's parameter blocks and returns the first of the Skink's type, skipping empty
// entries; null if there is none.
const BaseArgs* Skink::FindSkinkParams() const
{
    const unsigned int count = GLAPIGameObj::GetParamBlockCount(kSelf, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        const auto* held = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(kSelf, nullptr, i));
        const BaseArgs* block = held != nullptr ? held->GetData() : nullptr;
        if (block != nullptr && block->muiTypeId == kParamsType)
            return block;
    }
    return nullptr;
}

void Skink::EnterLeapGrab(uint32_t)
{
    ThrowEvent(static_cast<BaseEnemyEvent_e>(BossLeapGrab::kEventLeapGrab), false);
}

void Skink::CatchEvent(BaseEnemyEvent_e event)
{
    if (event != BossLeapGrab::kEventLeapGrab) {
        BaseMiniBoss::CatchEvent(event);
        return;
    }
    BU_ASSERT(mLeapGrab.GetOwner() == this, "the leap grab runs registered with its Skink");
    // The base's CatchEvent is bypassed for this event, so the current event and the handling flag
    // are set here before the module enters the tree.
    muiCurrentEvent = event;
    mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHandlingEvent;
    mMainTree.ThrowEvent(mLeapGrab);
}

uint32_t Skink::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgCollateralHits:
    case kMsgPromptRefused:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    case kMsgFrontOnly:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = 0;
        return 1;
    case BaseEnemyCombatSync::kMsgSyncRequest:
        // Other synchronisation types are swallowed: returning 1 without calling the base means no
        // synchronisation starts from here.
        if (CreatureBossUtil::SyncType(data) != CreatureBossUtil::kSyncTypeAccepted)
            return 1;
        return BaseMiniBoss::HandleMessage(id, data);
    default:
        return BaseMiniBoss::HandleMessage(id, data);
    }
}

bool Skink::HandleAnimEvent(AnimEvent_MsgData* event)
{
    switch (event->muiId) {
    case kAnimEventReleaseTokenHold:
        muiTokenHoldMarker = 0;
        return true;
    case kAnimEventBlast: {
        // The two blasts use different data: enemies are hit with the block embedded in the
        // Skink's parameters, the hero with the one carried by the event. An event without a
        // usable block still hits the enemies.
        DoAoeBlastOnEnemies();
        const BaseArgs* block = event->mpValue != nullptr ? event->mpValue->GetData() : nullptr;
        DoAoeBlastOnHero(block != nullptr && block->muiSize >= BaseArgs::kHeaderSize
                             ? static_cast<const ParamDescBlocks::HitDamageArgs*>(block)
                             : nullptr);
        return true;
    }
    case kAnimEventTokenPause:
        RestartTokenPause(kfTokenPauseOnEvent);
        return true;
    default:
        return BaseMiniBoss::HandleAnimEvent(event);
    }
}

void Skink::InitBehavior()
{
    mTree.Build(*this);
}

void Skink::PlayAdditiveHurt(const void*)
{
    FlagAwareOfHero();
    // A running combat synchronisation is ended before the hurt plays.
    if (GetCurrentModule(kLayerBehavior) == &mCombatSync)
        CatchEventEnd(EVENT_COMBAT_SYNC);
    mHurt.PlayAdditiveHurt();
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhSelf, nullptr, kMsgReleaseMovement, nullptr);
}

void Skink::UpdateMain(float)
{
    const bool fewInCombat = CombatTableManager::ProcessGetInCombatCount() <= kAloneCount;
    // mbAlone makes the ring change happen once per drop to kAloneCount or fewer. With counts 3,
    // 1, 1, 2, 1 the Skink registers anew at the second and the fifth; the 2 merely clears the
    // flag and does not move it back.
    if (mbAlone != 0) {
        mbAlone = fewInCombat ? 1 : 0;
    } else if (fewInCombat) {
        // The bank is unregistered before its wanted ring changes, then registered with the new
        // one.
        CombatSlotManager::UnregisterEnemy(mEnemyBank);
        mEnemyBank.muiWantedRing = kEnemyRingAlone;
        CombatSlotManager::RegisterEnemy(mEnemyBank, kEnemyRingAlone);
        muiRingOneMarker = 1;
        mbAlone = 1;
    }
    mbHeroUnreachable = mCombatBank.IsHeroInUnreachableState() ? 1 : 0;
    if (muiRequest == 0)
        return;
    PlaceDroneFallbackPoints();
    const GameObjHandle anyHolder = kNoGameObjHandle;
    ToTokenManager(TokenManager::kMsgMeleeTokenBack, &anyHolder, sizeof(anyHolder), true);
    // Clearing the request makes it a one-shot; otherwise the taunt and the token pause would
    // restart on each update.
    muiRequest = 0;
    CreatureBossUtil::PostEventToSelf(EVENT_MINIBOSS_TAUNT);
    muiTokenHoldMarker = 1;
    RestartTokenPause(kfTokenPauseOnRequest);
    CreatureBossUtil::RemoveButtonPrompt();
}

void Skink::PlaceDroneFallbackPoints()
{
    if (mahFallbackPoints[0] == kNoGameObjHandle || mahFallbackPoints[1] == kNoGameObjHandle)
        return;
    const BXVector3 own = PosOf(mhSelf);
    BXVector3 toHero = PosOf(PlayerData::smPlayerInfo.mhHero) - own;
    toHero.y = 0.0f;
    // The share applies to the full flat distance. With the Skink at the origin, the hero at z 10
    // and a half spacing of 3, the centre is at z 8 and the points lie 3 to either side of it, at
    // the Skink's height.
    const BXVector3 centre = own + toHero * kfFallbackCentreShare;
    const float length = std::sqrt(toHero.SquaredLength());
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    // With the hero straight above or below, the flat length is near zero; a fixed direction
    // avoids dividing by it.
    const BXVector3 at = length < kfMinLength ? BXVector3(0.0f, 0.0f, 1.0f) : toHero * (1.0f / length);
    BXMatrix3 frame;
    frame.FromUpAndWantedAt(up, at);
    const BXVector3 right = frame.GetRow(0);
    const float halfSpacing = mpSkinkParams->ReadField<float>(kParamsHalfSpacing, 0.0f);
    const BUVector3 placeUp(0.0f, 1.0f, 0.0f), placeAt(0.0f, 0.0f, 1.0f);
    const BUVector3 first = centre - right * halfSpacing;
    const BUVector3 second = centre + right * halfSpacing;
    GLAPIGameObj::SetPos(mahFallbackPoints[0], nullptr, &placeUp, &placeAt, &first);
    GLAPIGameObj::SetPos(mahFallbackPoints[1], nullptr, &placeUp, &placeAt, &second);
}

void Skink::DoAoeBlastOnHero(const ParamDescBlocks::HitDamageArgs* block)
{
    if (block == nullptr || gpAPIPhysic == nullptr)
        return;
    PSRayIntersectionIn ray;
    // The ray runs from 1 above the hero's position to 1 below it and ignores the hero himself. At
    // 0.5 above the ground it hits after 1.5; at 1.5 the ground is 2.5 away and he is spared.
    ray.start = PosOf(PlayerData::smPlayerInfo.mhHero) + BXVector3(0.0f, kfGroundRayStart, 0.0f);
    ray.rayVector = BXVector3(0.0f, -kfGroundRayLength, 0.0f);
    ray.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    PSRayIntersectionOut out;
    if (gpAPIPhysic->RayIntersect(ray, out) == 0)
        return;
    // The blast is centred on the Skink, so a grounded hero must still be within its radius.
    CreatureBossUtil::ExecuteBlast(mhSelf, PosOf(mhSelf), *block, kHeroBlastMask, kBlastRequestKind);
}

void Skink::DoAoeBlastOnEnemies()
{
    if (mpSkinkParams == nullptr)
        return;
    const ParamDescBlocks::HitDamageArgs* block =
        CreatureBossUtil::EmbeddedHitDamage(*mpSkinkParams, kParamsEnemyBlast);
    if (block != nullptr)
        CreatureBossUtil::ExecuteBlast(mhSelf, PosOf(mhSelf), *block, kEnemyBlastMask, kBlastRequestKind);
}
