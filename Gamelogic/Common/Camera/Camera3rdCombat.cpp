/*
 * Runs the camera while the hero fights: each active frame turns the enemies of the combat table
 * into a wanted distance, height and pitch and a point to pan toward, which Camera3rd then works
 * with. Line of sight is not traced per frame; a one-second timer, started and stopped by the
 * combat messages, refills a map that the framing code only reads, so its answers can be about a
 * second old. UpdateActive fixes the order of a frame: stick input and anchor blend, base update,
 * anchor filter, zoom, focus point, and last the vertical auto-rotation. EnterActive has to reset
 * the timers, the focus point and the filter first, or the framing would start from the state of
 * the previous fight. Messages set overrides and flags at any time, and the next active frame
 * reads them.
 */
#include "Gamelogic/Common/Camera/Camera3rdCombat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
// An enemy counts for the framing and the focus only this close in height.
constexpr float kMaxHeightDifference = 1.0f;
// The framing: spread and crowd factors grow over this many units past the
// first; the distance and height follow them at this rate.
constexpr float kFactorStart = 1.0f;
// Together with kFactorStart this maps 1 unit to factor 0 and 8 units to factor 1; 4.5 units give
// 0.5.
constexpr float kFactorScale = 0.14285715f; // 1/7
constexpr float kCrowdDistance = 1.5f;
constexpr float kCrowdHeight = 0.35f;
constexpr float kFramingRate = 2.5f;
constexpr float kSpreadPitch = 0.2617994f; // 15 degrees
// The height approaches its target at this rate unless an override says.
constexpr float kHeightRate = 1.0f;
// The camera leaves after this long without an enemy to frame.
constexpr float kNoEnemyTime = 1.0f;
// The hero counts as standing below this squared speed.
constexpr float kStandingSquaredSpeed = 0.0001f;
// The anchor blend moves this much per second.
constexpr float kAnchorBlendRate = 2.0f;
// Line of sight: between points this high above the feet, through the
// environment of this mask; closer points always see each other.
constexpr float kSightHeight = 1.5f;
constexpr uint32_t kSightEnvironmentMask = 1;
constexpr float kSightMinSquaredDistance = 0.0001f;
// The focus point moves this fraction per second and pans at this speed.
constexpr float kFocusFollowRate = 1.6f;
constexpr float kFocusPanSpeed = 0.34906584f; // 20 degrees per second
constexpr float kFocusPanSpeedOnRequest = skfPi / 4.0f;
constexpr uint32_t kFocusPanFlags = Camera3rd::kLookKeepPitch;
// Around the attacked enemy.
constexpr float kAttackedMinSquaredDistance = 0.0625f;
// Share of the turn from the attacked enemy toward the average of the others: 0 would look
// straight at the enemy, 1 straight at the average.
constexpr float kAttackedSlerp = 0.65f;
constexpr float kAttackedSideAngle = 0.5235988f; // 30 degrees
constexpr float kAttackedReach = 2.5f;
// With a single enemy counted, the average may be the attacked enemy himself and give no second
// direction to turn toward.
constexpr uint32_t kAttackedMinCount = 2;
// Walls: the camera tilts once closer than this (squared) to its ray
// origin, from this distance on, at this rate.
constexpr float kWallSquaredDistance = 2.0f;
constexpr float kWallStartDistance = 1.0f;
constexpr float kWallPitchRate = 1.5f;
constexpr float kRaycastHeight = 1.4f;
constexpr float kHeightModeFactor = 0.2f;

using Entry = CombatTableManager::CombatTableInfo;

bool InCombat(const Entry& entry)
{
    // Both tests are needed: the callers go on to ask for the position of the handle without
    // checking it again.
    return (entry.muiState & CombatTableManager::kStateInCombat) != 0 && entry.mhEnemy != kNoGameObjHandle;
}

BXVector3 PositionOf(GameObjHandle object)
{
    BXVector3 pos;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return pos;
}

BXVector3 HeroPos()
{
    return PlayerData::GetHeroPos().GetTranslation();
}

uint32_t SendTo(GameObjHandle to, uint32_t id, void* data)
{
    // Without a receiver nothing is written to data, so callers preset their variable to the
    // answer they want in that case.
    if (gpAPILogic == nullptr || to == kNoGameObjHandle)
        return 0;
    return gpAPILogic->SendMessage(to, nullptr, id, data);
}

float Lin(float dt, float current, float target, float speed)
{
    return MathUtil::DoLinearInterpolation(dt, current, target, speed);
}

// A value at hand (not FLT_MAX).
bool Given(float value)
{
    // An exact comparison works because kNone is only assigned and copied, never computed with; a
    // sender must put exactly FLT_MAX in a field it leaves open.
    return value != CombatFramingOverride::kNone;
}

void WriteByte(void* data, bool value)
{
    if (data != nullptr)
        *static_cast<uint8_t*>(data) = value ? 1 : 0;
}
} // namespace

BaseObject* GLInstanciateCamera3rdCombat(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Camera3rdCombat>(args, first, second);
}

// The anchor filter: a smoothstep bell over the last 16 frames, normalised.
Camera3rdCombat::Camera3rdCombat(const BaseArgs* args) : Camera3rd(args, false)
{
    // Fills the bell from both ends toward the middle: tap 0 weighs 0, tap 4 (t = 0.5) weighs 0.5,
    // tap 7 (t = 0.875) about 0.957, and taps 8 to 15 mirror them. The newest sample thus enters
    // with no weight and gains it gradually, which takes the jerks out at the price of some lag.
    constexpr uint32_t half = kAnchorTaps / 2;
    float weights[kAnchorTaps];
    float sum = 0.0f;
    for (uint32_t j = 0; j < half; ++j) {
        const float t = static_cast<float>(j) / static_cast<float>(half);
        weights[j] = 3.0f * t * t - 2.0f * t * t * t;
        weights[kAnchorTaps - 1 - j] = weights[j];
    }
    for (float w : weights)
        sum += w;
    // The raw weights add up to 7. Divided by that they sum to 1, so an anchor at rest passes
    // through unchanged; any other sum would scale the world position and push the camera away
    // from the hero.
    for (uint32_t j = 0; j < kAnchorTaps; ++j)
        mAnchorFilter.SetWeight(j, weights[j] / sum);
    mAnchorFilter.SetPeriod(0.0f);
}

Camera3rdCombat::~Camera3rdCombat()
{
    if (muiLoSTimer != 0)
        GLAPIGameObj::TimerKill(muiLoSTimer);
}

void Camera3rdCombat::Init()
{
    Camera3rd::Init();
    // The id comes back in the timer message and tells this timer from those of the base class.
    // The refreshes are started by kMsgCombatBegins and stopped by kMsgCombatEnds.
    muiLoSTimer = GLAPIGameObj::TimerCreate(mhSelf, nullptr, kLoSTimerId);
    if (muiLoSTimer != 0)
        GLAPIGameObj::TimerSetInterval(muiLoSTimer, kLoSInterval);
}

float Camera3rdCombat::Arg(size_t offset) const
{
    const BaseArgs* args = GetArgs();
    // Without Args every setting reads as 0, which the callers have to cope with, as UpdateOffset
    // does for its blend time.
    return args != nullptr ? args->ReadField<float>(offset, 0.0f) : 0.0f;
}

void Camera3rdCombat::UpdateInfo()
{
    // The base goes first so that the combat camera's own distance settings are the ones that
    // remain.
    Camera3rd::UpdateInfo();
    mDistance.mfSpeed = Arg(kArgMovingDistanceSpeed);
    mDistance.mfMinimalChange = Arg(kArgMovingMinimalChange);
    const BaseArgs* args = GetArgs();
    for (size_t i = 0; i < kCurveCount; ++i) {
        // The names are four bytes apart, at offsets 420, 424, 428 and 432, and end right before
        // the field at 436.
        const uint32_t name = args != nullptr ? args->ReadField<uint32_t>(kArgCurves + 4 * i, kNoName) : kNoName;
        mahCurves[i] = name != kNoName && gpAPIResource != nullptr
                           ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, name)
                           : kNoResourceHandle;
    }
}

// --- Messages -----------------------------------------------------------------------------

uint32_t Camera3rdCombat::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgCombatBegins:
        // Refreshed at once rather than at the first tick: an enemy without an entry counts as not
        // in sight, so the camera would have nobody to frame until then.
        RefreshLoS();
        GLAPIGameObj::TimerReset(muiLoSTimer);
        GLAPIGameObj::TimerStart(muiLoSTimer);
        return 1;
    case kMsgCombatEnds:
        GLAPIGameObj::TimerStop(muiLoSTimer);
        return 1;
    case GOTimer::kMsgTimerFired:
        // Timer messages with another id, or without data, belong to the base class and must be
        // passed on.
        if (data == nullptr || static_cast<const GOTimer::Message*>(data)->id != kLoSTimerId)
            return Camera3rd::HandleMessage(id, data);
        RefreshLoS();
        return 1;
    case kMsgHasEnemyToFrame:
        // The count is kept up by the zoom update, which runs only while the camera is active. For
        // an inactive camera it is taken anew here; the null outputs mean that nothing but the
        // count is computed.
        if (CameraManager::GetActiveCamHandle() != mhSelf)
            GetWantedCameraDistanceAndPitch(nullptr, nullptr, nullptr);
        WriteByte(data, muiEnemyCount != 0);
        return 1;
    case kMsgGetFocusPan:
        WriteByte(data, mbFocusPan != 0);
        return 1;
    case kMsgEnableFocusRotation:
        if (data != nullptr)
            EnableFocusPtRotation(*static_cast<const uint8_t*>(data) != 0, kFocusPanSpeedOnRequest);
        return 1;
    case kMsgSetHeightMode:
        // A null payload changes nothing, yet the message still counts as handled; the other
        // setters here do the same.
        if (data != nullptr)
            mbHeightMode = *static_cast<const uint8_t*>(data);
        return 1;
    case kMsgSetForce:
        if (data != nullptr)
            mbForce = *static_cast<const uint8_t*>(data);
        return 1;
    case kMsgFramingOverride:
        if (data != nullptr)
            TakeOverride(data);
        return 1;
    case kMsgWithdrawFramingOverride:
        if (data != nullptr)
            WithdrawOverride(data);
        return 1;
    case kMsgSetDistance:
        // The combat camera keeps its own distance.
        return 1;
    default:
        return Camera3rd::HandleMessage(id, data);
    }
}

void Camera3rdCombat::TakeOverride(const void* data)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const uint8_t priority = bytes[CombatFramingOverride::kPayloadSize - 1];
    // An equal priority replaces the held override, a lower one is refused: with 1 held, 0 is
    // dropped and 1 or 2 gets in. Priority 2 reads as "none held", so whatever comes after it is
    // accepted.
    if (mOverride.muiPriority != CombatFramingOverride::kNoPriority && priority < mOverride.muiPriority)
        return;
    // The floats are copied out bytewise because the payload has no guaranteed alignment, and
    // separately because the struct is padded beyond the 21 bytes the sender provides.
    float values[5];
    std::memcpy(values, bytes, sizeof(values));
    mOverride.mfHeight = values[0];
    mOverride.mfDistance = values[1];
    mOverride.mfPitch = values[2];
    mOverride.mfDistanceSpeed = values[3];
    mOverride.mfHeightSpeed = values[4];
    mOverride.muiPriority = priority;
}

void Camera3rdCombat::WithdrawOverride(const void* data)
{
    // Only a sender of at least the held priority can withdraw, so a weaker attack that ends
    // cannot cancel the framing of a stronger one.
    if (*static_cast<const uint8_t*>(data) < mOverride.muiPriority)
        return;
    mOverride = CombatFramingOverride{};
}

// --- Life while active ----------------------------------------------------------------------

void Camera3rdCombat::EnterActive()
{
    Camera3rd::EnterActive();
    mfSideOffsetElapsed = 0.0f;
    // Marks the start of the side-offset blend as not taken; the UpdateDynamicZoom call below
    // reaches UpdateOffset, which then captures the present offset.
    mfStartSideOffset = -FLT_MAX;
    // Must be zero before UpdateDynamicZoom: with time left over from the last fight the new
    // distance would not be taken, and an old wanted distance would be copied into the current one
    // below.
    mfReassessTimer = 0.0f;
    mfNoEnemyTimer = 0.0f;
    mFocusPoint = BXVector3::sInvalid;
    mbFocusPan = 0;
    mfRecentreHoldTimer = Arg(kArgRecentreHoldTime);
    UpdateDynamicZoom(0.0f);
    // No zoom in from the previous camera.
    mDistance.mfCurrent = mDistance.mfWanted;
    EnableFocusPtRotation(true, 0.0f);
    // Every tap starts at the present anchor, so the filtered anchor is
    // that point until the history fills.
    mAnchorFilter.Reset();
    for (uint32_t i = 0; i < kAnchorTaps; ++i)
        mFilteredAnchor = mAnchorFilter.Filter(0.0f, mPointOfInterestBase);
    // Starts on the raw anchor; the filtered one is faded in only when the hero's module calls for
    // it.
    mfAnchorBlend = 0.0f;
}

void Camera3rdCombat::ExitActive()
{
    muiEnemyCount = 0;
    Camera3rd::ExitActive();
}

uint32_t Camera3rdCombat::HeroModuleType()
{
    // The preset 49 stays when the hero does not answer. It is neither the combat nor the hurt
    // module and lies above kModuleTypeMaxAutoYaw, so the camera then neither smooths the anchor
    // nor turns behind the hero.
    uint32_t type = kModuleTypePreset;
    SendTo(PlayerData::smPlayerInfo.mhHero, kMsgHeroModuleType, &type);
    return type;
}

void Camera3rdCombat::SetFocusPan(bool on)
{
    // Only a change from on to off clears the data; repeating the present state has no further
    // effect.
    if (mbFocusPan && !on)
        ClearJITData();
    mbFocusPan = on ? 1 : 0;
}

void Camera3rdCombat::UpdateActive(float dt)
{
    // Stick input holds the re-centring and drops a focus pan.
    float x = 0.0f;
    float y = 0.0f;
    // Only whether there is input matters here; the two axis values are not used.
    if (GetCameraInput(x, y, true)) {
        mfRecentreHoldTimer = Arg(kArgRecentreHoldTime);
        SetFocusPan(false);
    } else if (mfRecentreHoldTimer >= 0.0f) {
        // Counting stops once the timer is below zero, and the test further down accepts zero or
        // less as run out.
        mfRecentreHoldTimer -= dt;
    }

    // Smooth the anchor while the hero's combat moves him about (and while
    // he is hurt); follow him as he is otherwise.
    bool smooth = false;
    const uint32_t module = HeroModuleType();
    if (module == kModuleTypeCombat) {
        // The preset 0 means that a hero who does not answer is smoothed.
        uint8_t inState5 = 0;
        SendTo(PlayerData::smPlayerInfo.mhHero, kMsgHeroCombatState5, &inState5);
        smooth = inState5 == 0;
    } else if (module == kModuleTypeHurt) {
        smooth = true;
    }
    // At 60 frames per second this is about 0.033 per frame, so a full fade between raw and
    // filtered anchor takes half a second.
    float f = kAnchorBlendRate * dt;
    const BaseArgs* args = GetArgs();
    const bool followsCombat = args != nullptr && args->ReadField<uint32_t>(kArgAnchorFollowsCombat, 0) != 0;
    // The focus pan follows the smoothing only after the stick has been left alone for the hold
    // time. During the hold the other branch still moves the anchor blend the same way but leaves
    // the pan dropped.
    if (followsCombat && mfRecentreHoldTimer <= 0.0f) {
        if (smooth != (mbFocusPan != 0))
            SetFocusPan(smooth);
        if (smooth)
            mfRecentreHoldTimer = 0.0f;
        else
            f = -f;
    } else if (!smooth) {
        f = -f;
    }
    mfAnchorBlend = std::clamp(mfAnchorBlend + f, 0.0f, 1.0f);

    Camera3rd::UpdateActive(dt);

    // The filter gets the engine's own frame step, not the dt passed in. It is fed after the base
    // update, so an anchor asked for during that update mixes this frame's blend with the previous
    // frame's filtered point.
    const float frameTime = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
    mFilteredAnchor = mAnchorFilter.Filter(frameTime, mPointOfInterestBase);
    UpdateDynamicZoom(dt);
    if (mbFocusRotation)
        UpdateFocusPt(dt);
    // The vertical auto-rotation runs here, once, after the focus update.
    Camera3rd::UpdateAutomaticRotationY(dt);
}

// Only the horizontal motion is smoothed.
void Camera3rdCombat::GetAnchorPosOri(BXVector3& pos, BXMatrix3& ori)
{
    ori = mAnchorAxes;
    // A blend of 0.25 takes a quarter of the filtered point and three quarters of the raw one; 0
    // and 1 give one of them alone.
    pos = mFilteredAnchor * mfAnchorBlend + mAnchorPos * (1.0f - mfAnchorBlend);
    pos.y = mAnchorPos.y;
    // Added after the blend, so a change of the offset takes effect at once instead of trailing
    // through the filter.
    pos = pos + mPointOfInterestOffset;
}

// Runs from UpdateActive instead, after the focus update.
void Camera3rdCombat::UpdateAutomaticRotationY(float) {}

bool Camera3rdCombat::ComputeRefVectorForAutoRotationX(BXVector3& out)
{
    // Types 0 and 1 pass; combat (11), hurt (12) and the unanswered preset (49) do not.
    if (HeroModuleType() > kModuleTypeMaxAutoYaw)
        return false;
    return Camera3rd::ComputeRefVectorForAutoRotationX(out);
}

// --- Zoom -------------------------------------------------------------------------------------

void Camera3rdCombat::UpdateZoomSpeed()
{
    // Stays zero without physics or without a hero, which then counts as standing.
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if (gpAPIPhysic != nullptr && hero != kNoGameObjHandle)
        gpAPIPhysic->GetLinearVelocity(hero, nullptr, velocity);
    // The limit is squared: 0.0001 stands for a speed of 0.01 units per second.
    const bool standing = BXVector3(velocity).SquaredLength() < kStandingSquaredSpeed;
    mDistance.mfSpeed = Arg(standing ? kArgStandingDistanceSpeed : kArgMovingDistanceSpeed);
    mDistance.mfMinimalChange = Arg(standing ? kArgStandingMinimalChange : kArgMovingMinimalChange);
}

void Camera3rdCombat::UpdateDynamicZoom(float dt)
{
    // Counts up every frame and goes back to zero only when a distance is taken below.
    mfNoEnemyTimer += dt;
    const bool distanceOverridden = Given(mOverride.mfDistance);
    const bool pitchOverridden = Given(mOverride.mfPitch);
    if (!distanceOverridden) {
        UpdateZoomSpeed();
    } else {
        // No speed: an instant jump.
        mDistance.mfSpeed = Given(mOverride.mfDistanceSpeed) ? mOverride.mfDistanceSpeed : 0.0f;
        mDistance.mfMinimalChange = 0.0f;
    }

    float distance = CombatFramingOverride::kNone;
    float pitch = CombatFramingOverride::kNone;
    float height = CombatFramingOverride::kNone;
    // An overridden value is passed as null and left out of the computation, but the call is made
    // regardless because it also refreshes the enemy count. Without an enemy, distance and pitch
    // stay at kNone, which the rest of the method reads as "nothing to frame"; the height is
    // always written.
    GetWantedCameraDistanceAndPitch(distanceOverridden ? nullptr : &distance, pitchOverridden ? nullptr : &pitch,
                                    &height);
    // From here an override counts as a given distance, so the camera does not leave for lack of
    // enemies while one is held.
    if (distanceOverridden)
        distance = mOverride.mfDistance;
    if (pitchOverridden)
        pitch = mOverride.mfPitch;

    if (Given(mOverride.mfHeight)) {
        const float speed = Given(mOverride.mfHeightSpeed) ? mOverride.mfHeightSpeed : kHeightRate;
        height = Lin(dt, mfHeight, mOverride.mfHeight, speed);
    } else if (Given(height)) {
        height = Lin(dt, mfHeight, height, kHeightRate);
    }

    // A new distance is taken only when the reassess period has run out; in between the last
    // wanted one stands. The no-enemy time therefore runs from the last distance taken, not from
    // the last enemy seen: with a period of 0.5 s, one taken at 0 s and the enemy gone at 0.4 s,
    // the camera leaves at about 1 s.
    if (mfReassessTimer <= 0.0f && Given(distance)) {
        mDistance = distance;
        mfNoEnemyTimer = 0.0f;
    }
    // With nothing to frame the last rest pitch stays.
    if (Given(pitch))
        mfRestPitch = pitch;
    mfHeight = Given(height) ? height : Arg(kArgHeight);

    // mbForce keeps the camera registered without enemies. Zeroing the timer spaces any repeated
    // request by another second instead of sending one every frame.
    if (!Given(distance) && mfNoEnemyTimer >= kNoEnemyTime && !mbForce) {
        CameraManager::UnregisterCamera(mhSelf);
        mfNoEnemyTimer = 0.0f;
    }

    UpdateOffset(dt);
    // Stepped after its use above, so a period of 0 reassesses every frame.
    if (mfReassessTimer > 0.0f)
        mfReassessTimer -= dt;
    else
        mfReassessTimer = Arg(kArgReassessPeriod);
}

void Camera3rdCombat::UpdateOffset(float dt)
{
    // The first call after entry takes the offset the camera came in with as the start of the
    // blend; later calls must not, or the blend would chase its own result.
    if (mfStartSideOffset == -FLT_MAX)
        mfStartSideOffset = mfSideOffset;
    mfSideOffsetElapsed += dt;
    const float time = Arg(kArgSideOffsetBlendTime);
    // No blend time: the combat side offset at once.
    const float s = time > 0.0f ? std::clamp(mfSideOffsetElapsed / time, 0.0f, 1.0f) : 1.0f;
    // From a start of 0.2 to a combat offset of 0.6, half the blend time gives 0.4. Once the time
    // is over the result stays at the combat offset.
    mfSideOffset = Arg(kArgCombatSideOffset) * s + (1.0f - s) * mfStartSideOffset;
    mfSideOffsetParam = mfSideOffset;
}

// The visible in-combat enemies near the hero, in a box: its spread
// flattens the pitch, the hero standing inside it pulls the camera back
// and down.
void Camera3rdCombat::GetWantedCameraDistanceAndPitch(float* distance, float* pitch, float* height)
{
    const BXVector3 hero = HeroPos();
    muiEnemyCount = 0;
    // An inverted box: the first enemy that passes sets all four sides, and nothing else may read
    // them while the count is 0.
    float minX = FLT_MAX;
    float maxX = -FLT_MAX;
    float minZ = FLT_MAX;
    float maxZ = -FLT_MAX;
    constexpr float maxSquared = skfPitchAdjustDist * skfPitchAdjustDist;
    for (const Entry& entry : CombatTableManager::smEnemiesArray) {
        if (!InCombat(entry))
            continue;
        const BXVector3 pos = PositionOf(entry.mhEnemy);
        // Drops enemies more than 1 unit above or below the hero or more than 15 units away.
        if (std::fabs(pos.y - hero.y) > kMaxHeightDifference || (hero - pos).SquaredLength() > maxSquared)
            continue;
        if (!IsInSight(entry.mhEnemy))
            continue;
        ++muiEnemyCount;
        minX = std::min(minX, pos.x);
        maxX = std::max(maxX, pos.x);
        minZ = std::min(minZ, pos.z);
        maxZ = std::max(maxZ, pos.z);
    }

    if (muiEnemyCount == 0) {
        if (height != nullptr)
            *height = Arg(kArgHeight);
        return;
    }
    // Placed at the hero's height so that the distance g to it is purely horizontal.
    const BXVector3 centre((minX + maxX) * 0.5f, hero.y, (minZ + maxZ) * 0.5f);
    const BXVector3 half((maxX - minX) * 0.5f, 0.0f, (maxZ - minZ) * 0.5f);
    // One enemy alone makes a box of size zero; the minimum keeps a radius of 1 for the crowd
    // factor.
    const float radius = std::max(half.Length(), skfBBoxMinRadius);
    const float g = (hero - centre).Length();
    // Measures how far the hero stands from the middle of the group, not the size of the box. With
    // two or more enemies, g = 4.5 gives 0.5 and takes 7.5 degrees off the pitch; a single enemy
    // never changes it.
    const float spread = muiEnemyCount > 1 ? std::clamp((g - kFactorStart) * kFactorScale, 0.0f, 1.0f) : 0.0f;
    // Small boxes count as 5 units in radius here, so a hero within 5 units of the centre is
    // always "inside".
    const bool inside = std::max(radius, skfDistFromBBoxMin) >= g;
    // With radius 3 and g = 1.5 this is 3.5 / 7 = 0.5: the camera aims 0.75 units further back and
    // 0.175 lower.
    const float crowd = inside ? std::clamp((radius + g - kFactorStart) * kFactorScale, 0.0f, 1.0f) : 0.0f;

    const float t = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
    // The result is the next step from the current distance, not the final target, so repeated
    // calls converge on it.
    if (distance != nullptr)
        *distance = Lin(t, mDistance.mfCurrent, Arg(kArgRestDistance) + kCrowdDistance * crowd, kFramingRate);
    if (height != nullptr)
        *height = Lin(t, mfHeight, Arg(kArgHeight) - kCrowdHeight * crowd, kFramingRate);
    // The setting is in degrees, the result in radians. Unlike distance and height it is returned
    // without smoothing.
    if (pitch != nullptr)
        *pitch = Arg(kArgRestPitch) * skfDegToRad - kSpreadPitch * spread;
}

// --- Line of sight ----------------------------------------------------------------------------

// A full map leaves the rest out: they count as not in sight.
void Camera3rdCombat::RefreshLoS()
{
    // Rebuilt from nothing, so enemies who left the table or the combat do not keep an old answer.
    mLoS.Clear();
    const BXVector3 hero = HeroPos();
    for (const Entry& entry : CombatTableManager::smEnemiesArray) {
        if (!InCombat(entry))
            continue;
        const LoSMap::Iterator node = mLoS.Insert(entry.mhEnemy);
        if (node != mLoS.end())
            node->mValue = CheckForLoS(hero, entry.mhEnemy);
    }
}

bool Camera3rdCombat::IsInSight(GameObjHandle enemy)
{
    const LoSMap::Iterator seen = mLoS.Find(enemy);
    return seen != mLoS.end() && seen->mValue;
}

bool Camera3rdCombat::CheckForLoS(const BXVector3& hero, GameObjHandle enemy) const
{
    const BXVector3 raise(0.0f, kSightHeight, 0.0f);
    const BXVector3 a = PositionOf(enemy) + raise;
    const BXVector3 b = hero + raise;
    // Closer than 0.01 units the ray would have practically no length and no direction.
    if ((a - b).SquaredLength() <= kSightMinSquaredDistance)
        return true;
    PSRayIntersectionIn query;
    query.start = b;
    // The full vector, not a unit one, so the ray ends at the enemy and walls behind him do not
    // count.
    query.rayVector = a - b;
    query.objectMask = 0;
    query.environmentMask = kSightEnvironmentMask;
    query.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    PSRayIntersectionOut result;
    // Zero hits mean a clear view. Without physics the enemy counts as visible, so the framing
    // still works.
    return gpAPIPhysic == nullptr || gpAPIPhysic->RayIntersect(query, result) == 0;
}

// --- Focus point ------------------------------------------------------------------------------

void Camera3rdCombat::UpdateFocusPt(float dt)
{
    // An empty table leaves the focus point and any pan as they are.
    if (CombatTableManager::smEnemiesArray.IsEmpty())
        return;
    const BXVector3 hero = HeroPos();
    // A wider circle than for the framing (20 against 15 units), and line of sight is not asked
    // for.
    constexpr float maxSquared = skfEnemyRadius * skfEnemyRadius;
    BXVector3 sum;
    uint32_t count = 0;
    GameObjHandle attacking = kNoGameObjHandle;
    for (const Entry& entry : CombatTableManager::smEnemiesArray) {
        if (!InCombat(entry))
            continue;
        const BXVector3 pos = PositionOf(entry.mhEnemy);
        if (std::fabs(pos.y - hero.y) > kMaxHeightDifference || (pos - hero).SquaredLength() > maxSquared)
            continue;
        // An enemy who does not answer keeps this preset and goes into the average.
        uint32_t kind = kEnemyOther;
        SendTo(entry.mhEnemy, kMsgEnemyAttackKind, &kind);
        // Enemies in a melee attack are kept out of the average; with several of them the last in
        // the table is remembered.
        if (kind == kEnemyMeleeAttack) {
            attacking = entry.mhEnemy;
        } else {
            sum = sum + pos;
            ++count;
        }
    }
    GameObjHandle target = kNoGameObjHandle;
    SendTo(PlayerData::smPlayerInfo.mhHero, kMsgHeroAttackTarget, &target);

    // The weighted terms that apply.
    BXVector3 combined;
    // With the present weights of 1, 0 and 0 the result is the plain average. If the only enemies
    // near are in a melee attack, no term applies and the weight stays 0.
    uint32_t weights = 0;
    const BXVector3 average = count > 0 ? sum / static_cast<float>(count) : BXVector3::sInvalid;
    if (count > 0) {
        combined = combined + average * static_cast<float>(suiAveragePosWeight);
        weights += suiAveragePosWeight;
    }
    if (target != kNoGameObjHandle && suiAttackedEnemyWeight != 0) {
        const BXMatrix4 frame = PlayerData::GetHeroPos();
        const BXVector3 point =
            GetFocusPtOnAttackedEnemy(target, hero, frame.GetRow(0), frame.GetRow(2), average, count);
        combined = combined + point * static_cast<float>(suiAttackedEnemyWeight);
        weights += suiAttackedEnemyWeight;
    }
    if (attacking != kNoGameObjHandle && suiAttackingEnemyWeight != 0) {
        combined = combined + PositionOf(attacking) * static_cast<float>(suiAttackingEnemyWeight);
        weights += suiAttackingEnemyWeight;
    }

    // Forgetting the point makes the next one start where it is found instead of sliding over from
    // the old place.
    if (weights == 0) {
        mFocusPoint = BXVector3::sInvalid;
    } else {
        combined = combined / static_cast<float>(weights);
        // At dt = 0.1 the point covers 16 percent of the gap. The clamp keeps a frame longer than
        // 0.625 s from overshooting.
        if (!HasFocusPoint(mFocusPoint))
            mFocusPoint = combined;
        else
            mFocusPoint = mFocusPoint + (combined - mFocusPoint) * std::clamp(kFocusFollowRate * dt, 0.0f, 1.0f);
        mFocusPoint.y = hero.y;
    }

    // Rotation is already on when UpdateActive calls this, so the call only sets the speed.
    EnableFocusPtRotation(true, kFocusPanSpeed);
    // Nearer than 1 unit, small moves of the point would swing the view widely, so no pan is sent.
    if (!mbFocusPan || !HasFocusPoint(mFocusPoint) ||
        (mFocusPoint - hero).SquaredLength() < skfFocusPtMinDist * skfFocusPtMinDist)
        return;
    CameraPanToPointData pan{};
    pan.mPoint = mFocusPoint;
    pan.mfPanSpeed = mfFocusPanSpeed;
    pan.mfVerticalFraming = 0.0f;
    pan.muiFlags = kFocusPanFlags;
    pan.mhRequester = kNoGameObjHandle;
    pan.mbHold = 0;
    SetPanPoint(pan, false);
}

// A point beyond the attacked enemy: toward the other enemies when there
// are some, else to the side away from the camera.
BXVector3 Camera3rdCombat::GetFocusPtOnAttackedEnemy(GameObjHandle target, const BXVector3& hero,
                                                     const BXVector3& heroRight, const BXVector3& heroForward,
                                                     const BXVector3& average, uint32_t count) const
{
    const BXVector3 enemy = PositionOf(target);
    BXVector3 dir(heroForward.x, 0.0f, heroForward.z);
    constexpr float minSquared = skfFocusPtMinDist * skfFocusPtMinDist;
    // Both directions need some length to build an orientation from: the average over 1 unit and
    // the enemy over 0.25 units from the hero.
    if (count >= kAttackedMinCount && (average - hero).SquaredLength() > minSquared &&
        (enemy - hero).SquaredLength() > kAttackedMinSquaredDistance) {
        BXMatrix3 toEnemy;
        toEnemy.FromAtAndWantedUp(enemy - hero, BXVector3::sUnitY);
        BXMatrix3 toAverage;
        toAverage.FromAtAndWantedUp(average - hero, BXVector3::sUnitY);
        BXMatrix3 between;
        between.Slerp(toEnemy, toAverage, kAttackedSlerp);
        dir = between.GetAt();
    } else {
        const float side = (PositionOf(mhSelf) - hero) * heroRight;
        dir.RotateY(side >= 0.0f ? -kAttackedSideAngle : kAttackedSideAngle);
    }
    return enemy + dir * kAttackedReach;
}

void Camera3rdCombat::EnableFocusPtRotation(bool on, float speed)
{
    // Taken before the early return, so a call that repeats the present state can still change the
    // speed.
    if (on)
        mfFocusPanSpeed = speed;
    // The pan changes only together with the rotation. Without this return the call made each
    // frame by UpdateFocusPt would bring back a pan that stick input has just dropped.
    if (on == (mbFocusRotation != 0))
        return;
    if (on != (mbFocusPan != 0))
        SetFocusPan(on);
    mbFocusRotation = on ? 1 : 0;
}

// --- Collision --------------------------------------------------------------------------------

// Pushed close to the hero by a wall, the camera tilts.
bool Camera3rdCombat::HandlePhysicCollision(float dt, PSRayIntersectionOut* out)
{
    // The base resolves the collision first; the tilt below only adjusts the pitch and never
    // changes the result.
    const bool hit = Camera3rd::HandlePhysicCollision(dt, out);
    // No tilt while the manual input timer runs, so the player's own pitch is not fought.
    if (!hit || mfManualInputTimer > 0.0f)
        return hit;
    BXVector3 origin;
    GetRaycastPos(origin);
    const BXVector3 v = mCameraPos - origin;
    // The limit is squared, about 1.41 units.
    if (v.SquaredLength() >= kWallSquaredDistance)
        return hit;
    const float u = std::max(v.Length() - kWallStartDistance, 0.0f);
    // At 1 unit or less the target is level (0); at 1.4 units it is 0.4 of -35 degrees, about -14.
    const float target = skfZoomPitchMax + (skfZoomPitchMin - skfZoomPitchMax) * u;
    const float step = dt * kWallPitchRate * std::fabs(target - mfPitch);
    // The step shrinks as the gap closes, and min and max stop it at the target when a long frame
    // would carry it past.
    mfPitch = mfPitch < target ? std::min(mfPitch + step, target) : std::max(mfPitch - step, target);
    return hit;
}

void Camera3rdCombat::GetRaycastPos(BXVector3& out)
{
    // Measured from the anchor object itself, not from the smoothed anchor, so collision follows
    // where the hero really is.
    out = PositionOf(mhAnchor) + BXVector3(0.0f, kRaycastHeight, 0.0f);
}

float Camera3rdCombat::GetVariableHeight(float p)
{
    // In height mode the height follows the zoom, 1 unit at a distance of 5, and the argument is
    // ignored.
    return mbHeightMode ? kHeightModeFactor * mDistance.mfCurrent : Camera3rd::GetVariableHeight(p);
}
