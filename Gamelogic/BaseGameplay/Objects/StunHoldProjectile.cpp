/*
 * Sticks at the first environment contact of a launch and then runs three phases on one engine
 * timer. ManageEnvCollision creates the timer, and each message carrying its handle goes to
 * StepPhase, which moves mucPhase on and sets the next interval. The stun test ends the second
 * phase; the strike ends the third, and the projectile is then killed. A live muiTimer also marks
 * a projectile that has stuck, which decides how DisableProjectile ends the flight.
 */
#include "Gamelogic/BaseGameplay/Objects/StunHoldProjectile.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateStunHoldProjectile(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<StunHoldProjectile>(args, first, second);
}

StunHoldProjectile::StunHoldProjectile(const BaseArgs* args) : SimpleProjectile(args) {}

StunHoldProjectile::~StunHoldProjectile()
{
    // The engine knows the timer only by its handle, so an object destroyed in mid-phase has to
    // give it up here.
    KillTimer();
}

void StunHoldProjectile::Fire(size_t offset) const
{
    TriggerHelper::Fire(GetArgs(), offset);
}

void StunHoldProjectile::TellOwner(uint32_t id) const
{
    if (mhOwner != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhOwner, nullptr, id, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

// May be called repeatedly, since the cleared handle leaves the next call nothing to kill.
// Clearing it also makes a late message of the old timer fail the handle test in HandleMessage.
void StunHoldProjectile::KillTimer()
{
    if (muiTimer != kNoTimer && gpAPIGameObj != nullptr)
        gpAPIGameObj->TimerKill(muiTimer);
    muiTimer = kNoTimer;
}

uint32_t StunHoldProjectile::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetOwner:
        if (data != nullptr)
            mhOwner = *static_cast<const GameObjHandle*>(data);
        return 1;
    case kMsgHide:
        if (gpAPI3dObj != nullptr)
            gpAPI3dObj->SetRenderCamMask(kSelf, nullptr, 0);
        return 1;
    case kMsgLaunchProjectile:
        // A new launch starts its own phases: a timer of an earlier one goes.
        KillTimer();
        // Set before the base class handles the launch, because ManageEnvCollision sticks the
        // projectile in this phase only.
        mucPhase = PHASE_LAUNCHED;
        Fire(kArgLaunchActions);
        return SimpleProjectile::HandleMessage(id, data);
    case kMsgTimer:
        // Timer messages with another handle belong to the base class. The kNoTimer test keeps a
        // message holding that value from matching while no timer runs.
        if (data != nullptr && muiTimer != kNoTimer && static_cast<const GOTimer::Message*>(data)->handle == muiTimer) {
            StepPhase(data);
            return 1;
        }
        return SimpleProjectile::HandleMessage(id, data);
    default:
        return SimpleProjectile::HandleMessage(id, data);
    }
}

void StunHoldProjectile::InitPhysic()
{
    SimpleProjectile::InitPhysic();
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetKeyColPrimID(kSelf, nullptr, kKeyPrim);
}

// Only the first environment contact of a launch sticks it and starts the
// phase timer; later ones go to the flight's own contact handling alone, so
// that one timer runs the phases once.
void StunHoldProjectile::ManageEnvCollision(const PhysicPrimCollisionWithEnv_MsgData& contact)
{
    if (mucPhase == PHASE_LAUNCHED && muiTimer == kNoTimer && gpAPIGameObj != nullptr) {
        muiTimer = gpAPIGameObj->TimerCreate(kSelf, nullptr, kTimerUserId);
        gpAPIGameObj->TimerSetInterval(muiTimer, Arg<float>(kArgPhase1Time, 0.0f));
        gpAPIGameObj->TimerStart(muiTimer);
        Fire(kArgStickActions);
        mucPhase = PHASE_STUCK;
    }
    // Comes after the timer is created: if this handling leads to DisableProjectile, a missing
    // timer there would kill the projectile instead of leaving it stuck.
    SimpleProjectile::ManageEnvCollision(contact);
}

// The empty body keeps the base class's object contact handling from running.
void StunHoldProjectile::ManageObjCollision(const PhysicPrimCollision_MsgData&) {}

void StunHoldProjectile::HandleFxPostEnvCollision()
{
    DisableProjectile();
}

void StunHoldProjectile::HandleFXPostCollision()
{
    DisableProjectile();
}

// A stuck projectile stays where it is; one that never stuck ends as a
// plain projectile.
void StunHoldProjectile::DisableProjectile()
{
    // Sticking sets the timer and KillTimer clears it, so no timer here means that this launch has
    // not stuck.
    if (muiTimer == kNoTimer) {
        KillProjectile();
        return;
    }
    StopFlightEffects();
    if (gpAPIPhysic == nullptr)
        return;
    const uint32_t prims = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
    for (uint32_t prim = 0; prim < prims; ++prim)
        gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, prim, kStuckPrimFlags);
}

void StunHoldProjectile::KillProjectile()
{
    // The timer goes first, so no phase step can reach a projectile that has been killed.
    KillTimer();
    SimpleProjectile::KillProjectile();
}

// Runs once per timer message and leaves each phase by setting the next one. With phase times of
// 1, 2 and 3, the stun test falls about 3 after sticking and the strike about 6 after it.
void StunHoldProjectile::StepPhase(void* data)
{
    auto* timer = static_cast<GOTimer::Message*>(data);
    switch (mucPhase) {
    case PHASE_STUCK:
        Fire(kArgPhase1EndActions);
        mucPhase = PHASE_ARMED;
        if (gpAPIGameObj != nullptr)
            gpAPIGameObj->TimerSetInterval(muiTimer, Arg<float>(kArgPhase2Time, 0.0f));
        return;
    case PHASE_ARMED:
        mucPhase = PHASE_HOLD;
        if (gpAPIGameObj != nullptr)
            gpAPIGameObj->TimerSetInterval(muiTimer, Arg<float>(kArgPhase3Time, 0.0f));
        Fire(kArgPhase2EndActions);
        if (AoeStun()) {
            Fire(kArgStunHitActions);
            TellOwner(kMsgStunReachedHero);
        } else {
            TellOwner(kMsgStunMissed);
        }
        return;
    case PHASE_HOLD:
        // The reply is written into the message itself, which is why the payload arrives here as
        // non-const.
        timer->reply = GOTimer::kReplyStop;
        KillTimer();
        // Strikes before the kill, since the hit record is built from this projectile.
        Strike();
        KillProjectile();
        return;
    default:
        return;
    }
}

// Both points are raised a metre; the radius itself still reaches.
bool StunHoldProjectile::AoeStun()
{
    // A hero with this state bit set counts as missed, and the owner is told so.
    if ((PlayerData::smuiHeroStateFlags & kHeroUnstunnable) != 0)
        return false;
    const BXVector3 raise(0.0f, kfStunHeight, 0.0f);
    const BXVector3 projectile = Position() + raise;
    const BXVector3 hero = BXVector3(PlayerData::smHeroPos.GetRow(3)) + raise;
    const BXVector3 d = projectile - hero;
    const float radius = Arg<float>(kArgStunRadius, 0.0f);
    // Compares squares, which saves the root. With a radius of 5 and an offset of (3, 0, 4), 25 is
    // not above 25, so the edge still counts as a hit.
    if (d * d > radius * radius)
        return false;
    if (gpAPILogic != nullptr) {
        // Both messages go out on a hit only. Hiding does not stop the timer, so the hold runs on
        // and the strike still comes from the hidden projectile.
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgStunHero, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgHide, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    }
    return true;
}

// The hero still caught at the end of the hold takes the strike.
void StunHoldProjectile::Strike()
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    bool caught = false;
    // Sent and not posted, because the answer is read on the next line. Without an answer caught
    // stays false and no strike follows.
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(hero, nullptr, kMsgIsHeroCaught, &caught);
    if (!caught)
        return;
    TellOwner(kMsgHoldEndedCaught);
    HitData record = BuildHitRecord(nullptr);
    // Overrides whatever flags the common hit record was built with.
    record.flags = 0;
    HitData::PostHit(hero, record);
}
