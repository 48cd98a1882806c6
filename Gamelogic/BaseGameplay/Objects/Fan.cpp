/*
 * Turns web hits into a rotor that slows, settles near an axis, stands still and spins up again.
 * HandleHit counts hits and sets timers; the step of the current state reads them later.
 * UpdateEnabled derives the speed from the hit count and then steers the stop, UpdateStuck waits,
 * and UpdateSpinToFullSpeed ramps back up to the enabled state. RotateFan moves the bone with the
 * speed left by the previous step. The enter methods reset the shared counters and swap the
 * collision sets, so the steps can rely on both.
 */
#include "Gamelogic/BaseGameplay/Objects/Fan.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr float kfPi = 3.14159265358979f;
// Turns per minute to radians per second.
constexpr float kfRpmToRadians = kfPi / 30.0f;

float FanDot(const BUVector3& a, const BUVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The speed fractions whose crossing fires a list, with the lists of the
// record (falling) and of the model (falling, rising).
struct FanThreshold {
    // Share of kfFullSpeed, so 0.75 stands for 75 turns per minute.
    float fraction;
    size_t below;
    size_t modelBelow;
    size_t modelAbove;
};
// Sorted from high to low, so a drop that crosses several fractions in one step fires their lists
// in the order the speed passes them.
constexpr FanThreshold kFanThresholds[] = {
    {0.75f, Fan::kOnBelow75Offset, Fan::kModelBelow75Offset, Fan::kModelAbove75Offset},
    {0.5f, Fan::kOnBelow50Offset, Fan::kModelBelow50Offset, Fan::kModelAbove50Offset},
    {0.25f, Fan::kOnBelow25Offset, Fan::kModelBelow25Offset, Fan::kModelAbove25Offset},
};

} // namespace

// The order has to match the turn made by RotateFan and the quadrant numbers in UpdateStopping:
// index + 1, modulo 4, is the axis the rotor reaches next.
const BUVector3 Fan::svOrder[Fan::kAxisCount] = {BUVector3(1.0f, 0.0f, 0.0f), BUVector3(0.0f, -1.0f, 0.0f),
                                                 BUVector3(-1.0f, 0.0f, 0.0f), BUVector3(0.0f, 1.0f, 0.0f)};

BaseObject* GLInstanciateFan(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Fan>(args, first, second);
}

// The four states are flat, without parents. STATE_DISABLED has no step, so the rotor does not
// turn in it.
Fan::Fan(const BaseArgs* args) : BaseLogic(STATE_COUNT, args, SLOT_COUNT), mTree(0, kSelf)
{
    using Self = Fan;
    const uint32_t none = BaseObjectStateEntry::kNoParent;
    SetStateFn(STATE_DISABLED, nullptr, static_cast<TransitionFn>(&Self::EnterDisabled), nullptr, nullptr, nullptr,
               nullptr, none);
    SetStateFn(STATE_ENABLED, static_cast<StepFn>(&Self::UpdateEnabled), static_cast<TransitionFn>(&Self::EnterEnabled),
               nullptr, nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_STUCK, static_cast<StepFn>(&Self::UpdateStuck), static_cast<TransitionFn>(&Self::EnterStuck),
               nullptr, nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_SPIN_TO_FULL_SPEED, static_cast<StepFn>(&Self::UpdateSpinToFullSpeed),
               static_cast<TransitionFn>(&Self::EnterSpinToFullSpeed), nullptr, nullptr, nullptr, nullptr, none);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
}

Fan::~Fan() = default;

void Fan::Init()
{
    if (GLAPIGameObj::HasPhysic(kSelf, nullptr) && gpAPIPhysic != nullptr) {
        const unsigned int count = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
        for (unsigned int prim = 0; prim < count; ++prim)
            gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, prim, kObjColFlags);
        gpAPIPhysic->SetMass(kSelf, nullptr, 0.0f);
    }
    mpModelParams = GameplayObjHelper::FindModelBlock(kModelBlockType);
    // A fan without its model block is killed here, before the modules get their owner and before
    // it joins kGroupCanBeHit.
    if (mpModelParams == nullptr) {
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    if (gpAPI3dObj != nullptr)
        muiRotorBone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kRotorBoneName);
    const BaseArgs* args = GetArgs();
    const uint32_t zone = args != nullptr ? args->ReadField<uint32_t>(kHoldZoneNameOffset, GameplayObjHelper::kNoName)
                                          : GameplayObjHelper::kNoName;
    if (zone != GameplayObjHelper::kNoName)
        mhHoldZone = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zone);
    // No hit count (or a negative one) means the first hit stops the fan.
    const int32_t hitsToStop = args != nullptr ? args->ReadField<int32_t>(kHitsToStopOffset, 0) : 0;
    // With 5 hits each one costs 85 / 5 = 17, and the fifth brings the target to 100 - 85 = 15,
    // the stopping speed. Without a count one hit costs the full 100.
    mfSpeedLossPerHit = hitsToStop > 0 ? kfSpeedLossRange / static_cast<float>(hitsToStop) : kfFullSpeed;
    mWebshotTarget.RegisterOwner(this, nullptr, kSelf);
    mReminder.RegisterOwner(this, nullptr, kSelf);
    mReminder.Init({kReminderText, kReminderSecondText, kfReminderDistanceSq});
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupCanBeHit);
}

void Fan::PostInit()
{
    GameplayObjHelper::ApplyAutoDeactivationFix();
    // The first start goes straight to full speed; the spin-up state is entered only from
    // STATE_STUCK.
    SetNextState(STATE_ENABLED, SLOT_STATES);
}

uint32_t Fan::HandleAction(const ActionContext* context)
{
    return BaseLogic::HandleAction(context);
}

uint32_t Fan::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case HitData::kMsgHit:
        if (data != nullptr)
            HandleHit(*static_cast<const HitData*>(data));
        return 1;
    case WebshotTargetModule::kMsgGetAimPoint:
        if (data == nullptr)
            return 0;
        // The message data is a PositionHelper to be filled in place, so without one the answer is
        // 0.
        static_cast<PositionHelper*>(data)->Init(GLAPIGameObj::GetGameObj(kSelf, nullptr), 0, nullptr,
                                                 Enums::POSITIONOFFSET_BONE, nullptr);
        return 1;
    case WebshotTargetModule::kMsgGetPriority:
        if (data != nullptr)
            *static_cast<int32_t*>(data) = kTargetPriority;
        return 1;
    case GameplayObjHelper::kMsgPostRespawn:
        GameplayObjHelper::ApplyAutoDeactivationFix();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Changes no speed itself: ApproachSpeed applies the count on the next enabled step. In
// STATE_STUCK the count is wiped by each step, and what remains of a hit is the restarted stuck
// timer, which prolongs the stop.
void Fan::HandleHit(const HitData& hit)
{
    if (hit.type != kWebHitType)
        return;
    ++muiHitCount;
    mfStuckTimer = 0.0f;
    // Zero means that no window is open. The first hit opens it and later hits do not extend it,
    // so the needed hits must all land within one window.
    if (mfHitWindowTimer == 0.0f)
        mfHitWindowTimer = kfHitWindowStart;
    Fire(kOnHitOffset);
    FireModel(kModelOnHitOffset);
}

void Fan::Fire(size_t offset) const
{
    TriggerHelper::Fire(GetArgs(), offset);
}

void Fan::FireModel(size_t offset) const
{
    if (mpModelParams != nullptr)
        TriggerHelper::Fire(mpModelParams, offset);
}

// Called on entering both spinning states; the flag keeps the second call from activating the
// module again.
void Fan::StartTargeting()
{
    if (mbTargetingActive)
        return;
    mWebshotTarget.ActivateTargetting();
    SetNextModule(&mWebshotTarget, SLOT_TARGET);
    mbTargetingActive = true;
}

void Fan::ShowReminder()
{
    const BaseArgs* args = GetArgs();
    if (args != nullptr && args->ReadField<uint32_t>(kShowReminderOffset, 0) != 0)
        SetNextModule(&mReminder, SLOT_REMINDER);
}

void Fan::SetCollisions(bool stuckSet, bool on)
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || gpAPIPhysic == nullptr)
        return;
    const auto& names = GameplayObjHelper::ValuesAt(*args, stuckSet ? kStuckPrimsOffset : kSpinningPrimsOffset);
    const unsigned count = names.GetCount(*args);
    const unsigned int prims = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned int prim = gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, names.Get(i));
        // An index outside the primitive range is skipped, so a name that yields one leaves the
        // other primitives of the list unaffected.
        if (prim >= prims)
            continue;
        if (on)
            gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, prim, kPrimFlagCollide);
        else
            gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, prim, kPrimFlagCollide);
    }
}

// Direction of the rotor in its parent's space, compared with svOrder. Straight up is the answer
// when the 3D interface is absent.
BUVector3 Fan::RotorUp() const
{
    BUVector3 right, up(0.0f, 1.0f, 0.0f), at, position;
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetLocalPos(kSelf, nullptr, muiRotorBone, &right, &up, &at, &position);
    return up;
}

// The rotor turns clockwise seen along its forward axis: from up towards
// +X, then -Y, -X and +Y, the order of the stop directions.
void Fan::RotateFan(float dt)
{
    if (gpAPI3dObj == nullptr)
        return;
    BUVector3 right, up, at, position;
    gpAPI3dObj->BoneGetLocalPos(kSelf, nullptr, muiRotorBone, &right, &up, &at, &position);
    // At 100 turns per minute and a step of 1/60 s this is about 0.175 radians, or 10 degrees.
    const float angle = mfSpeed * dt * kfRpmToRadians;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const BUVector3 cross(at.y * up.z - at.z * up.y, at.z * up.x - at.x * up.z, at.x * up.y - at.y * up.x);
    const float along = FanDot(at, up) * (1.0f - c);
    // Rotation of up about the forward axis by the negative angle, which is why the cross term is
    // subtracted. With at = (0, 0, 1) and up = (0, 1, 0) the cross product is (-1, 0, 0), so up
    // moves towards +X. The length of up is kept only if at has unit length.
    const BUVector3 turned(up.x * c - cross.x * s + at.x * along, up.y * c - cross.y * s + at.y * along,
                           up.z * c - cross.z * s + at.z * along);
    gpAPI3dObj->BoneSetLocalPos(kSelf, nullptr, muiRotorBone, &turned, &at, &position);
}

void Fan::EnterDisabled(uint32_t)
{
    if (mbTargetingActive) {
        mWebshotTarget.DeactivateTargetting();
        // Empties the slot as well, so that StartTargeting can install the module afresh once the
        // flag is cleared.
        SetNextState(kNoState, SLOT_TARGET);
        mbTargetingActive = false;
    }
    SetCollisions(true, false);
    SetCollisions(false, false);
    ShowReminder();
}

void Fan::EnterEnabled(uint32_t previous)
{
    StartTargeting();
    SetCollisions(false, true);
    // The set switched off comes last, so a primitive named in both lists does not collide while
    // the fan spins. EnterStuck uses the reverse order and leaves such a primitive colliding.
    SetCollisions(true, false);
    mfPhaseTime = 0.0f;
    muiHitCount = 0;
    mfHitWindowTimer = 0.0f;
    // Forgets the axis of the last stop; UpdateStopping chooses a new one only while this holds
    // kNoStopDirection.
    mucStopDirection = kNoStopDirection;
    mbStopAdvanced = false;
    mfSpeed = kfFullSpeed;
    ShowReminder();
    // After a spin-up the start lists have already fired in EnterSpinToFullSpeed.
    if (previous != STATE_SPIN_TO_FULL_SPEED) {
        Fire(kOnStartOffset);
        FireModel(kModelOnStartOffset);
    }
}

void Fan::UpdateEnabled(float dt)
{
    RotateFan(dt);
    mfPhaseTime += dt;
    // The clock starts at 0.1 rather than 0, so a window of 2 s closes about 1.9 s after the first
    // hit. Closing it drops the count, and the speed climbs back towards full.
    if (mfHitWindowTimer >= kfHitWindowStart) {
        mfHitWindowTimer += dt;
        const BaseArgs* args = GetArgs();
        const float window = args != nullptr ? args->ReadField<float>(kHitWindowOffset, 0.0f) : 0.0f;
        if (mfHitWindowTimer > window) {
            mfHitWindowTimer = 0.0f;
            muiHitCount = 0;
            Fire(kOnHitWindowExpiredOffset);
            FireModel(kModelOnHitWindowExpiredOffset);
        }
    }
    // Both tests can pass in one step: ApproachSpeed may reach the stopping speed and the stop
    // then begins at once. From there on ApproachSpeed no longer runs, so the stop cannot be
    // undone by a lost hit count.
    if (mfSpeed > kfStoppingSpeed)
        ApproachSpeed(dt);
    if (mfSpeed <= kfStoppingSpeed)
        UpdateStopping();
}

// The loss is counted only for hits that landed, and the target stays within
// the speed range whatever the record's hit count.
void Fan::ApproachSpeed(float dt)
{
    const float loss = muiHitCount > 0 ? mfSpeedLossPerHit * static_cast<float>(muiHitCount) : 0.0f;
    const float target = std::clamp(kfFullSpeed - loss, 0.0f, kfFullSpeed);
    const float before = mfSpeed;
    if (target < mfSpeed) {
        // A drop is immediate. At 17 per hit the speeds are 83, 66, 49, 32 and 15, so the second
        // hit fires the 75 lists, the third the 50 lists and the fifth the 25 lists.
        mfSpeed = target;
        for (const FanThreshold& threshold : kFanThresholds) {
            // Strict on the old speed and inclusive on the new one, so a speed resting exactly on
            // a fraction does not fire again in the next step.
            if (before / kfFullSpeed > threshold.fraction && mfSpeed / kfFullSpeed <= threshold.fraction) {
                Fire(threshold.below);
                FireModel(threshold.modelBelow);
            }
        }
    } else if (target > mfSpeed) {
        // The climb slows as the gap closes: from 50 to a target of 100 the rate is 50 per second,
        // and at 90 it is 10. Only model lists exist for this direction.
        const float rate = std::min(target - mfSpeed, kfFullSpeed);
        mfSpeed = std::min(mfSpeed + rate * dt, target);
        for (const FanThreshold& threshold : kFanThresholds) {
            if (before / kfFullSpeed < threshold.fraction && mfSpeed / kfFullSpeed >= threshold.fraction)
                FireModel(threshold.modelAbove);
        }
    }
    BU_ASSERT(std::isfinite(mfSpeed), "fan speed stays finite");
    // A target below 15, such as the 0 left by a one-hit stop, would halt the rotor between axes;
    // the floor keeps it turning until UpdateStopping has placed it.
    if (mfSpeed <= kfStoppingSpeed)
        mfSpeed = kfStoppingSpeed;
}

// Runs on each step once the speed is down. It picks a stop axis the first time, then slows the
// rotor as it nears that axis and ends when the axis is reached or passed.
void Fan::UpdateStopping()
{
    const BUVector3 v = RotorUp();
    uint32_t q = 0;
    // Finds the next axis in turning order from the quadrant of up: (0.6, 0.8) lies between +Y and
    // +X, giving 0 for +X.
    if (v.y > 0.0f)
        q = v.x > 0.0f ? 0 : 3;
    else
        q = v.x > 0.0f ? 1 : 2;
    // When the stop was moved one axis further, q still names the nearer axis until the rotor
    // passes it. The shift makes q equal the stop direction meanwhile, so the test for passing it
    // below does not fire early.
    if (mbStopAdvanced && mucStopDirection != q)
        q = (q + 1) % kAxisCount;
    if (mucStopDirection == kNoStopDirection) {
        // Leaves enough arc to slow down in. For (0.6, 0.8) the product with +X is 0.6, above 0.3,
        // so the stop moves on to -Y.
        if (std::fabs(FanDot(v, svOrder[q])) > kfNearAxis) {
            q = (q + 1) % kAxisCount;
            mbStopAdvanced = true;
        }
        mucStopDirection = static_cast<uint8_t>(q);
    }
    // Closes the hit window; left running, it could expire and fire its lists while the rotor
    // settles.
    mfHitWindowTimer = 0.0f;
    BU_ASSERT(mucStopDirection < kAxisCount, "the stop direction indexes the four axes");
    const float d = FanDot(v, svOrder[mucStopDirection]);
    // Runs from 15 at a right angle to the axis down to 4 on it, with 9.5 at d = 0.5. While the
    // axis is more than a right angle away, the speed stays as it is.
    if (d >= 0.0f)
        mfSpeed = fminspeed + (kfStoppingSpeed - fminspeed) * (1.0f - std::clamp(d, 0.0f, 1.0f));
    // The second test catches a long step that jumps over the narrow range around the axis: q has
    // then moved on and no longer matches.
    if (d > kfAtAxis || mucStopDirection != q) {
        Fire(kOnStoppedOffset);
        FireModel(kModelOnStoppedOffset);
        SetNextState(STATE_STUCK, SLOT_STATES);
    }
}

// Leaves mfSpeed at its last crawling value; the rotor rests because UpdateStuck never calls
// RotateFan.
void Fan::EnterStuck(uint32_t)
{
    muiHitCount = 0;
    mfPhaseTime = 0.0f;
    mfStuckTimer = 0.0f;
    SetCollisions(false, false);
    SetCollisions(true, true);
    Fire(kOnStuckOffset);
}

void Fan::UpdateStuck(float dt)
{
    mfStuckTimer += dt;
    muiHitCount = 0;
    // The timer keeps running while the hero holds the fan. With a stuck time of 5 s and a hero
    // who leaves after 8 s, the spin-up follows on the next step.
    if (mhHoldZone != kNoGameObjHandle && gpAPIZone != nullptr &&
        gpAPIZone->IsObjInZone(mhHoldZone, nullptr, PlayerData::smPlayerInfo.mhHero, nullptr))
        return;
    const BaseArgs* args = GetArgs();
    const float stuckTime = args != nullptr ? args->ReadField<float>(kStuckTimeOffset, 0.0f) : 0.0f;
    if (mfStuckTimer >= stuckTime)
        SetNextState(STATE_SPIN_TO_FULL_SPEED, SLOT_STATES);
}

void Fan::EnterSpinToFullSpeed(uint32_t)
{
    StartTargeting();
    SetCollisions(false, true);
    SetCollisions(true, false);
    mfPhaseTime = 0.0f;
    // The ramp starts from rest, whatever speed the stop left behind.
    mfSpeed = 0.0f;
    Fire(kOnStartOffset);
    FireModel(kModelOnStartOffset);
}

// Linear in time, with 50 turns per minute after 1.5 of the 3 s. Hits do not slow it, and
// EnterEnabled clears those counted meanwhile.
void Fan::UpdateSpinToFullSpeed(float dt)
{
    RotateFan(dt);
    mfPhaseTime += dt;
    const float ratio = std::clamp(mfPhaseTime / kfSpinUpTime, 0.0f, 1.0f);
    mfSpeed = kfFullSpeed * ratio;
    if (ratio >= 1.0f) {
        mfSpeed = kfFullSpeed;
        SetNextState(STATE_ENABLED, SLOT_STATES);
    }
}
