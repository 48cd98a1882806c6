/*
 * Steers a beam from a bone and watches for the hero along it. Init reads the rotation and vision
 * blocks, and an attach message may then replace the source, axis mode and phase, so it must come
 * after Init. Each update steps the wobble, moves the sweep and lets RadiusCheck cast the ray and
 * set mbDetected. UpdateActive then consumes that flag, firing lists and notifying the source. The
 * current beam length carries over from one frame to the next, so a ray depends on what the
 * previous one met.
 */
#include "Gamelogic/BaseGameplay/Objects/DetectorBeam.h"

#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

// HasBones compares looked-up bone indices with kNoBone, so the two constants have to stay equal.
static_assert(DetectorBeam::kNoBone == GLAPI3dObj::kNoBone, "the beam's missing bone is the engine's");

BaseObject* GLInstanciateDetectorBeam(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DetectorBeam>(args, first, second);
}

DetectorBeam::DetectorBeam(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    SetStateFn(kStateActive, static_cast<StepFn>(&DetectorBeam::UpdateActive),
               static_cast<TransitionFn>(&DetectorBeam::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

DetectorBeam::~DetectorBeam() = default;

GameObjHandle DetectorBeam::Self() const
{
    return GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

float DetectorBeam::RotationFloat(size_t offset) const
{
    // A missing block reads as zero for every field, which gives no cone, no speed and no pause.
    return mpRotationParams != nullptr ? mpRotationParams->ReadField<float>(offset, 0.0f) : 0.0f;
}

// Without its rotation block the beam stands still along the bone.
bool DetectorBeam::Sweeps() const
{
    return mpRotationParams != nullptr && mpRotationParams->ReadField<uint32_t>(kRotSweeps, 0) != 0;
}

void DetectorBeam::Init()
{
    BaseLogic::Init();
    const BaseArgs* args = GetArgs();
    mpRotationParams = args != nullptr ? GameplayObjHelper::FindParamBlock(args->ReadField<uint32_t>(
                                             kArgRotationBlockName, GameplayObjHelper::kNoName))
                                       : nullptr;
    if (Sweeps()) {
        mfPauseTimer = 0.0f;
        // Travel counts degrees since the last end of the sweep. The beam starts in the centre, so
        // half is already behind it: with an amplitude of 60 it starts at 30 and turns after 30
        // more.
        mfSweepTravel = RotationFloat(kRotSweepAmplitude) * 0.5f;
        mfSweepSpeed = RotationFloat(kRotSpeed);
    }
    // The block holds the full cone in degrees, and dividing by 360 instead of 180 also halves it.
    // A cone of 20 becomes 10 degrees, about 0.175 radians.
    mfConeHalfAngle = RotationFloat(kRotConeAngle) * skfPi / 360.0f;
    InitVision();
    // Without arguments, or without the field, a detection switches the beam off.
    mbDeactivateOnDetect = args == nullptr || args->ReadField<uint32_t>(kArgDeactivateOnDetect, 1) != 0;
    SetNextState(kStateActive, kExecutingSlot);
}

// Without its vision block the beam has no bones, so it neither moves nor
// detects, and no lists.
void DetectorBeam::InitVision()
{
    const BaseArgs* args = GetArgs();
    mpVisionParams = args != nullptr ? GameplayObjHelper::FindParamBlock(args->ReadField<uint32_t>(
                                           kArgVisionBlockName, GameplayObjHelper::kNoName))
                                     : nullptr;
    // The beam is its own source until an attach message names another object.
    mhSource = Self();
    muiSourceBone = kNoBone;
    muiEndBone = kNoBone;
    float range = 0.0f;
    if (mpVisionParams != nullptr && gpAPI3dObj != nullptr) {
        const uint32_t source = mpVisionParams->ReadField<uint32_t>(kVisSourceBoneName, GameplayObjHelper::kNoName);
        const uint32_t end = mpVisionParams->ReadField<uint32_t>(kVisEndBoneName, GameplayObjHelper::kNoName);
        // Both bones are looked up on the beam itself. Either one left at kNoBone makes HasBones
        // false and stops the rotation and the ray.
        if (source != GameplayObjHelper::kNoName)
            muiSourceBone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, source);
        if (end != GameplayObjHelper::kNoName)
            muiEndBone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, end);
        range = mpVisionParams->ReadField<float>(kVisRange, 0.0f);
    }
    // A range that is zero, negative or not given falls back to kfDefaultRange.
    mfRange = range > 0.0f ? range : kfDefaultRange;
    mfBeamLength = mfRange;
}

void DetectorBeam::FireVision(size_t offset) const
{
    if (mpVisionParams != nullptr)
        TriggerHelper::Fire(mpVisionParams, offset);
}

void DetectorBeam::EnterActive(uint32_t)
{
    // Starting at the upper limit with a negative step makes the first update move inwards, to
    // 0.8.
    mfWobbleStep = -kfWobbleStep;
    mfWobble = kfWobbleLimit;
    FireVision(kVisOnActivate);
}

void DetectorBeam::UpdateActive(float dt)
{
    // The cool-down runs on every update, with or without a detection. It is set only by the
    // branch that keeps the beam active.
    mfDetectTimer -= dt;
    // One wobble step per frame, whatever the frame time.
    const float wobble = mfWobble + mfWobbleStep;
    // The wobble runs 1.0, 0.8 and so on down to -1.0. The next step would give -1.2, so the value
    // is held at -1.0 for that frame and the step turns positive. The clamp also absorbs rounding
    // from the repeated additions, which the assert below relies on.
    if (std::fabs(wobble) <= kfWobbleLimit) {
        mfWobble = wobble;
    } else {
        mfWobbleStep = -mfWobbleStep;
        mfWobble = wobble < 0.0f ? -kfWobbleLimit : kfWobbleLimit;
    }
    BU_ASSERT(std::fabs(mfWobble) <= kfWobbleLimit, "beam wobble outside its cone");
    if (HasBones())
        UpdateRotation(dt);
    // A detection during the cool-down is dropped, not kept for later.
    if (!mbDetected || mfDetectTimer > 0.0f) {
        mbDetected = false;
        return;
    }
    if (mbDeactivateOnDetect) {
        // mbDetected stays set on this path, and the next RadiusCheck clears it.
        GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
        FireVision(kVisOnDetectDeactivate);
    } else {
        mbDetected = false;
        // The beam keeps sweeping during the cool-down, but nothing fires until the timer is back
        // at zero or below.
        mfDetectTimer = kfRearmTime;
    }
    FireVision(kVisOnDetectAlert);
    TriggerHelper::Fire(GetArgs(), kArgOnDetect);
    // A beam that is its own source gets no message. Only another, existing object is told.
    if (mhSource != Self() && mhSource != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhSource, nullptr, kMsgDetected, nullptr);
}

void DetectorBeam::GetAxes(BXVector3& origin, BXVector3& forward, BXVector3& sweepAxis, BXVector3& wobbleAxis) const
{
    // The world axes stand in when there is no 3D interface to fill them from the bone.
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(mhSource, nullptr, muiSourceBone, &right, &up, &at, &position);
    origin = BXVector3(position);
    forward = BXVector3(at);
    // The two axes are always the pair of right and up, so they swap roles with the axis mode.
    sweepAxis = muiAxisMode == kAxisModeRight ? BXVector3(right) : BXVector3(up);
    wobbleAxis = muiAxisMode == kAxisModeRight ? BXVector3(up) : BXVector3(right);
}

BXVector3 DetectorBeam::RotateAbout(const BXVector3& v, const BXVector3& axis, float angle)
{
    BXVector3 turned;
    turned.Rotate(v, axis, angle);
    return turned;
}

void DetectorBeam::UpdateRotation(float dt)
{
    BXVector3 origin, forward, sweepAxis, wobbleAxis;
    GetAxes(origin, forward, sweepAxis, wobbleAxis);
    if (!Sweeps()) {
        // A beam that does not sweep casts its ray straight along the bone without wobble. The fan
        // test still applies when the block gives a cone.
        RadiusCheck(origin, forward, forward, wobbleAxis);
        return;
    }
    mfPauseTimer -= dt;
    // The sweep stands still while the pause runs, but the ray below is cast all the same.
    if (mfPauseTimer <= 0.0f) {
        const float step = mfSweepSpeed * dt;
        const float amplitude = RotationFloat(kRotSweepAmplitude);
        mfSweepTravel += std::fabs(step);
        // At an end the angle snaps to exactly half the amplitude, so overshoot from long frames
        // does not build up. With an amplitude of 60 and a speed of 30, the beam stops at +30,
        // waits, and then needs 60 degrees of travel to reach -30.
        if (mfSweepTravel >= amplitude) {
            mfSweepTravel = 0.0f;
            // The sign of the speed tells which end was reached, so it has to be read before the
            // reversal on the next line.
            mfSweepAngle = mfSweepSpeed < 0.0f ? -amplitude * 0.5f : amplitude * 0.5f;
            mfSweepSpeed = -mfSweepSpeed;
            mfPauseTimer = RotationFloat(kRotEndPause);
        } else {
            mfSweepAngle += step;
        }
    }
    // The offset is already in radians while the sweep angle is in degrees, so only the latter is
    // converted.
    const float angle = mfAngleOffset + mfSweepAngle * skfPi / 180.0f;
    const BXVector3 centre = RotateAbout(forward, sweepAxis, angle);
    // The wobble axis turns with the sweep, which keeps the cone centred on the beam.
    const BXVector3 wobble = RotateAbout(wobbleAxis, sweepAxis, angle);
    // The wobble is a fraction from -1 to 1 of the half angle. The ray uses the wobbled direction,
    // while the fan test needs the unwobbled centre.
    RadiusCheck(origin, RotateAbout(centre, wobble, mfConeHalfAngle * mfWobble), centre, wobble);
}

// The cycle from the centre: to the positive end (h), pause (g), back to
// the centre (h), on to the negative end (h), pause (g), back (h).
void DetectorBeam::ApplyOffset()
{
    if (!HasBones())
        return;
    BXVector3 origin, forward, sweepAxis, wobbleAxis;
    GetAxes(origin, forward, sweepAxis, wobbleAxis);
    const float speed = mfSweepSpeed;
    // A phase at or outside the ends of 0..1 leaves the sweep as it is. Testing for zero speed
    // here also protects the division by rate below.
    if (speed == 0.0f || mfPhase <= 0.0f || mfPhase >= 1.0f) {
        RadiusCheck(origin, forward, forward, wobbleAxis);
        return;
    }
    const float rate = std::fabs(speed);
    const float sign = speed < 0.0f ? -1.0f : 1.0f;
    const float half = RotationFloat(kRotSweepAmplitude) * 0.5f;
    // h is the time from the centre to an end and g the pause there. With an amplitude of 60, a
    // speed of 30 and a pause of 1, both are 1 and the cycle lasts 6 seconds. A phase of 0.25
    // gives t = 1.5, halfway through the first pause: angle 30, speed -30 and 0.5 seconds left to
    // wait.
    const float h = half / rate;
    const float g = RotationFloat(kRotEndPause);
    const float t = mfPhase * (4.0f * h + 2.0f * g);
    mfPauseTimer = 0.0f;
    if (t < h) {
        mfSweepAngle = sign * rate * t;
        mfSweepSpeed = speed;
        // Travel is set as if the beam had come from the opposite end, so UpdateRotation turns it
        // at the right moment.
        mfSweepTravel = half + rate * t;
    } else if (t < h + g) {
        mfSweepAngle = sign * half;
        mfSweepSpeed = -speed;
        mfPauseTimer = h + g - t;
        mfSweepTravel = 0.0f;
    } else if (t < 3.0f * h + g) {
        // In the same example a phase of 0.5 gives t = 3 and moved = 30, so the beam crosses the
        // centre on its way to the negative end.
        const float moved = rate * (t - h - g);
        mfSweepAngle = sign * (half - moved);
        mfSweepSpeed = -speed;
        mfSweepTravel = moved;
    } else if (t < 3.0f * h + 2.0f * g) {
        mfSweepAngle = -sign * half;
        mfSweepSpeed = speed;
        mfPauseTimer = 3.0f * h + 2.0f * g - t;
        mfSweepTravel = 0.0f;
    } else {
        // Moved counts from the negative end, so the angle runs from -half back to zero as the
        // phase nears 1.
        const float moved = rate * (t - 3.0f * h - 2.0f * g);
        mfSweepAngle = sign * (moved - half);
        mfSweepSpeed = speed;
        mfSweepTravel = moved;
    }
    const float angle = mfAngleOffset + mfSweepAngle * skfPi / 180.0f;
    const BXVector3 centre = RotateAbout(forward, sweepAxis, angle);
    // The centre is passed as the ray direction too, so this first placement has no wobble.
    RadiusCheck(origin, centre, centre, RotateAbout(wobbleAxis, sweepAxis, angle));
}

void DetectorBeam::RadiusCheck(const BXVector3& origin, const BXVector3& direction, const BXVector3& centre,
                               const BXVector3& wobbleAxis)
{
    // Every check starts from no detection, so a result from an earlier frame cannot survive the
    // early return.
    mbDetected = false;
    if (gpAPIPhysic == nullptr)
        return;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    PSRayIntersectionIn ray;
    ray.start = origin;
    ray.rayVector = direction * mfBeamLength;
    ray.flags = kRayFlags;
    ray.objectMask = kRayObjectMask;
    ray.environmentMask = kRayEnvironmentMask;
    ray.ignoredObject = mhSource;
    ray.requester = Self();
    PSRayIntersectionOut hit;
    gpAPIPhysic->RayIntersect(ray, hit);
    BXVector3 end;
    if (hit.result != PSRayIntersectionOut::kResultNone) {
        end = BXVector3(hit.point);
        // The ray was as long as the current beam, so the fraction scales that length: 100 with a
        // hit at 0.4 leaves 40.
        mfBeamLength *= hit.fraction;
        // The handle test keeps a hit from matching when there is no hero.
        mbDetected = hero != kNoGameObjHandle && hit.result == PSRayIntersectionOut::kResultObject &&
                     hit.object == hero;
    } else {
        // The end is placed with the length this ray was cast with. Only afterwards is the length
        // restored, so the longer beam shows from the next check on.
        end = origin + direction * mfBeamLength;
        // An obstacle gone lets the beam grow back.
        mfBeamLength = mfRange;
    }
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneSetWorldPos(kSelf, nullptr, muiEndBone, nullptr, nullptr, &end);
    if (mbDetected) {
        const PlayerDataInfo& info = PlayerData::smPlayerInfo;
        const bool ignoreHidden =
            mpVisionParams != nullptr && mpVisionParams->ReadField<uint32_t>(kVisIgnoreHiddenHero, 0) != 0;
        if (info.mabSightFlags[0] != 0 && ignoreHidden && info.mabSightFlags[1] == 0)
            mbDetected = false;
        // Once the ray has hit the hero the result is final, and the fan test is not tried.
        return;
    }
    // The sight ray is cast only for a hero already inside the fan, which saves a second ray in
    // most frames.
    if (mfConeHalfAngle != 0.0f && hero != kNoGameObjHandle && IsHeroInFan(origin, centre, wobbleAxis))
        mbDetected = IsHeroInSight(origin, hero);
}

// The hero's body against the flat fan the wobble sweeps: near its plane
// and inside its three edges.
bool DetectorBeam::IsHeroInFan(const BXVector3& origin, const BXVector3& centre, const BXVector3& wobbleAxis) const
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // Primitive 0 is used if the hero does not answer the message.
    uint32_t primitive = 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(hero, nullptr, kMsgGetMainColPrim, &primitive);
    BUVector3 body(0.0f, 0.0f, 0.0f);
    BUVector3 size(0.0f, 0.0f, 0.0f);
    // The physic interface is used without a test because RadiusCheck has already returned when it
    // is missing.
    gpAPIPhysic->ColPrimGetWorldPos(hero, nullptr, primitive, body);
    gpAPIPhysic->ColPrimGetDim(hero, nullptr, primitive, size);
    const BXVector3 c(body);
    // The first two dimensions are combined into one reach: 0.3 and 1.2 give 0.9.
    const float radius = size.x + 0.5f * size.y;

    // The fan is a triangle from the origin to the two wobble extremes. Its sides use the current
    // beam length, so an obstacle that shortened the beam shortens the fan too.
    const BXVector3 corners[3] = {
        origin,
        origin + RotateAbout(centre, wobbleAxis, -mfConeHalfAngle) * mfBeamLength,
        origin + RotateAbout(centre, wobbleAxis, mfConeHalfAngle) * mfBeamLength,
    };
    // Wound so that each edge's side vector points into the fan.
    BXVector3 normal = (corners[2] - corners[0]) ^ (corners[1] - corners[0]);
    normal.Normalize();
    // The operator * between vectors is the dot product, so this is the distance of the body from
    // the fan's plane. The reach is allowed for here only.
    if (std::fabs(normal * c - normal * corners[0]) > radius)
        return false;
    for (int i = 0; i < 3; ++i) {
        const BXVector3& start = corners[i];
        BXVector3 side = (corners[(i + 1) % 3] - start) ^ normal;
        side.Normalize();
        // A negative value puts the body's centre outside this edge. The edges have no tolerance,
        // so the centre itself must lie within all three.
        if (side * c - side * start < 0.0f)
            return false;
    }
    return true;
}

bool DetectorBeam::IsHeroInSight(const BXVector3& origin, GameObjHandle hero) const
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(hero, nullptr, nullptr, nullptr, nullptr, &position);
    const BXVector3 eye = BXVector3(position) + BXVector3(0.0f, kfHeroSightHeight, 0.0f);
    PSRayIntersectionIn ray;
    ray.start = origin;
    ray.rayVector = eye - origin;
    ray.flags = kRayFlags;
    ray.objectMask = kSightObjectMask;
    ray.environmentMask = kRayEnvironmentMask;
    ray.ignoredObject = mhSource;
    ray.requester = Self();
    PSRayIntersectionOut hit;
    gpAPIPhysic->RayIntersect(ray, hit);
    // The ray ends at the aim point, so any hit at all lies between the beam's origin and the
    // hero.
    return hit.result == PSRayIntersectionOut::kResultNone;
}

uint32_t DetectorBeam::HandleMessage(uint32_t id, void* data)
{
    // The attach message is fully handled here and does not reach the base class. An attach
    // without data returns 0 and changes nothing.
    if (id != kMsgAttach)
        return BaseLogic::HandleMessage(id, data);
    if (data == nullptr)
        return 0;
    Attach_MsgData attach;
    std::memcpy(&attach, data, sizeof(attach));
    mhSource = attach.mhSource;
    muiSourceBone = attach.muiSourceBone;
    muiAxisMode = attach.muiAxisMode;
    // This replaces the value that Init read from the arguments.
    mbDeactivateOnDetect = attach.mbDeactivateOnDetect != 0;
    mfPhase = attach.mfPhase;
    mfAngleOffset = attach.mfAngleOffset;
    // This has to come last, as it works from the source, bone, axis mode, phase and offset just
    // stored.
    ApplyOffset();
    return 1;
}

uint32_t DetectorBeam::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionSwitchOn:
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
        return 1;
    case kActionSwitchOff:
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOffUnregister);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
