// The crawl's surface following: per physics step, the sphere moves that
// carry the crawl point over the surface, the samples around it that give
// the display frame, sliding along surfaces that may not be crawled, and
// the crawl's collision set-up.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Manager/DamageSurfaceManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"
#include "Gamelogic/Common/Util/SphereMoveOnColOutputData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Bytes of the crawl block's speeds.
constexpr uint32_t kuiBlockMaxSpeed = 12;
constexpr uint32_t kuiBlockSlowedSpeedFactor = 20;
constexpr uint32_t kuiBlockMinSpeed = 28;

// The main move and its look-ahead.
constexpr float kfMoveRadius = 0.25f;
constexpr float kfFloorCrawlRadius = 0.4f;
// Belongs with the radius above it: 0.4 less 0.15 is 0.25, the plain move radius, so the raised
// larger sphere reaches down exactly as far as the small one.
constexpr float kfFloorCrawlRaise = 0.15f;
constexpr uint32_t kuiMoveCollisionMask = 0x1C25;
constexpr uint32_t kuiMoveCollisionExclusion = 0;
constexpr uint32_t kuiMoveSupportMask = 0xC04;
constexpr uint32_t kuiMoveSupportExclusion = 0x1000;
constexpr float kfLookAheadTime = 5.0f;
constexpr float kfSlideDirMinSq = 0.01f;
constexpr float kfTinyMove = 1e-6f;
constexpr float kfFloorCrawlSpeedScale = 0.8f;
constexpr float kfIntroSplineSpeedScale = 1.5f;
// The near half of a spline in the direction of travel.
constexpr float kfSplineHalf = 0.5f;
constexpr float kfFrameTurnMin = 0.001f;
// A move that swings the normal this much tells the camera.
constexpr float kfCameraNoticeTurnCos = 0.5f;
constexpr float kfCameraNoticeEnterCos = 0.9f;

// The six samples around the hero.
constexpr float kfSampleRadius = 0.05f;
constexpr uint32_t kuiSampleCollisionMask = 0x2803C25;
constexpr uint32_t kuiSampleSupportMask = 0x2800C04;
// The sample sphere starts this far below the crawl point: touching the
// surface.
constexpr float kfSampleSink = VantorCrawl::kfSurfaceOffset - kfSampleRadius;
constexpr float kfFrontSideReach = 0.5f;
constexpr float kfBackSideReach = 0.45f;
constexpr float kfSplineSideScale = 0.5f;
constexpr float kfSampleRate = 4.0f * skfPi;
constexpr float kfSplineSampleRate = 8.0f * skfPi;
constexpr float kfDegenerateCrossSq = 1e-6f;
constexpr float kfSideReachedSq = 0.1f;
constexpr float kfTurnedFrontCos = 0.5f;

// Blocking and sliding.
constexpr float kfBlockTime = 0.2f;
constexpr float kfSlideFullFront = 0.75f;
constexpr float kfStopPush = -0.88f;
constexpr float kfFullSpeedPush = -0.4f;
constexpr float kfAgainstSlideScale = 0.25f;
constexpr float kfSlideBaseScale = 0.5f;

// Turning toward the wanted front: 10 to 460 degrees per second.
constexpr float kfLookWrapAngle = 5.969f;
constexpr float kfLookDeadAngle = 0.0872665f;
// One over 55 degrees in radians. After the dead angle of 5 degrees is taken off, the blend runs
// from 0 at 5 degrees to 1 at 60.
constexpr float kfLookBlendScale = 1.0417414f;
constexpr float kfLookMinSpeed = 0.17453292f;
constexpr float kfLookSpeedRange = 7.853982f;

// The display frame.
constexpr float kfOneDegree = 0.0174533f;
constexpr float kfOppositeAngle = 3.12414f;
constexpr float kfTinyAngle = 1e-6f;
constexpr float kfUpInnerAngle = 0.314159f;
constexpr float kfUpOuterAngle = 4.71239f;
constexpr float kfUpInnerSpeed = 0.785398f;
constexpr float kfUpOuterSpeed = 50.2655f;

// Surface queries.
constexpr float kfDetectLength = 1.0f;
constexpr uint32_t kuiDetectSurfaceFilter = 0xC04;
constexpr uint32_t kuiDetectThirdFilter = 4;
constexpr float kfDamageRayLength = 0.55f;
constexpr uint32_t kuiSurfaceFilterDamage = 0x10000;

BXVector3 Normalized(const BXVector3& v)
{
    BXVector3 out = v;
    out.Normalize();
    return out;
}

// BXVector3::Rotate carries a onto b about the axis b x a.
BXVector3 Rotated(const BXVector3& v, const BXVector3& axis, float angle)
{
    BXVector3 out = v;
    out.Rotate(axis, angle);
    return out;
}

// from turned halfway toward to; to itself when they are this close.
BXVector3 Halfway(const BXVector3& from, const BXVector3& to)
{
    // Vectors 40 degrees apart give one 20 degrees from both. Nearly equal ones have a cross
    // product too short to normalize, hence the early return. Opposite ones have no usable axis
    // either, which UpdateWallNormal sorts out before it calls this for the two sample normals.
    const float angle = MathUtil::Get3DVectorAngle(from, to);
    if (angle < kfTinyAngle)
        return to;
    return Rotated(from, Normalized(to ^ from), angle * 0.5f);
}

// A contact without a material reads as one with no flags set.
uint32_t MaterialFlags(const SphereMoveOnColOutputData& output)
{
    return output.material != nullptr ? output.material->collisionFlags : 0;
}

} // namespace

// One physics step of the crawl. The stick direction is bent along a blocking surface, the crawl
// point moves, the front turns, the samples are taken, and the display frame is built from them
// and written to the object. The steps feed one another, so their order matters.
void VantorCrawl::PrePhyWallCrawl(float dt)
{
    muiSphereMoves = 0;
    // The input reads whether the previous step was blocked.
    float magnitude = 0.0f;
    BXVector3 dir = GetWallCrawlInput(magnitude);
    // Saved and then cleared, because UpdateWallOri sets the flag afresh later in this step. A
    // hero blocked in the last step may still work out a slide and a new wanted front although he
    // is not in the move state.
    const bool wasBlocked = mbBlockedThisStep;
    mbBlockedThisStep = false;
    const bool moving = CurrentState() == STATE_WALLMOVE;
    bool slid = false;
    if (magnitude > 0.0f && (wasBlocked || moving)) {
        slid = UpdateSliding(dir, magnitude);
        mWantedFront = dir;
        // He moves just when the wanted direction lies less than 90 degrees from his front;
        // otherwise he turns on the spot first. The path follows the front, not the stick, so he
        // does not crawl sideways while turning.
        if (moving && dir * mSurfaceFront > 0.0f)
            UpdateWallPos(dt, mSurfaceFront * std::sqrt(dir.SquaredLength()), dir, magnitude);
    }
    // Comes after the move, which may change the wanted front through its look-ahead or by
    // carrying it over an edge.
    UpdateWallLook(dt);
    // The block is forgotten when the stick led away from it or when no sample has renewed it in
    // time. This has to happen before UpdateWallOri, which may record a new one in this step.
    if (magnitude > 0.0f && (!slid || mfBlockTimer <= 0.0f)) {
        mBlockNormal = BXVector3::sInvalid;
        mSlideDir = BXVector3::sInvalid;
    }
    UpdateWallOri(dt);
    // The timer runs while the stick is held and nothing blocks. A sliding contact sets it back to
    // 0.2 s.
    if (magnitude > 0.0f && !mbBlockedThisStep)
        mfBlockTimer -= dt;
    UpdateWallNormal(dt);
    if (mhIntroSpline != kNoGameObjHandle)
        UpdateIntroSplineFailCheck(dt);
    const BXVector3 up = mDisplayOri.GetUp();
    const BXVector3 front = mDisplayOri.GetAt();
    // The crawl point floats one surface offset above the surface. The object is set back by that
    // offset along the displayed up, so it tilts with the smoothed frame instead of the raw
    // contact normal.
    const BXVector3 pos = mSurfacePos - up * kfSurfaceOffset;
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &front, &pos);
}

// The sphere moves of this step's methods pass through here to be counted: two at most in
// UpdateWallPos and six in UpdateWallOri. PrePhyWallCrawl resets the count. The check comes before
// the increment, so the limit itself may be reached but not passed.
uint32_t VantorCrawl::MoveSphere(SphereMoveOnColInputData& input, SphereMoveOnColOutputData& output)
{
    BU_ASSERT(muiSphereMoves < kuiMaxSphereMovesPerStep, "the crawl moved its sphere more than a step allows");
    ++muiSphereMoves;
    return SphereMoveOnCol::MoveOnCol(input, output);
}

// Carries the crawl point along the surface for one step. move gives the direction of travel,
// inputDir the direction to look ahead in, and magnitude the speed between the block's minimum and
// maximum. A move that loses its support changes neither position nor normal.
void VantorCrawl::UpdateWallPos(float dt, const BXVector3& move, const BXVector3& inputDir, float magnitude)
{
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
    // On a spline the plain sphere is used even in floor crawl mode, and the floor crawl's slower
    // speed is left out too.
    const bool floorCrawl = mbFloorCrawlMode && !mbSplineMode;
    SphereMoveOnColInputData input;
    input.object = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    input.radius = floorCrawl ? kfFloorCrawlRadius : kfMoveRadius;
    input.collisionMask = kuiMoveCollisionMask;
    input.collisionExclusion = kuiMoveCollisionExclusion;
    input.supportMask = kuiMoveSupportMask;
    input.supportExclusion = kuiMoveSupportExclusion;
    input.options = SphereMoveOnColInputData::kOptionSlideOnEdges;
    if (!mbFirstUpdate)
        input.options |= SphereMoveOnColInputData::kOptionKeepStart;
    if (PlayerData::smPlayerInfo.muiPlayerContext == 0)
        input.options |= SphereMoveOnColInputData::kOptionConvertPrims;
    input.startPosition = floorCrawl ? mSurfacePos + mSurfaceNormal * kfFloorCrawlRaise : mSurfacePos;
    input.startNormal = mSurfaceNormal;

    // A look-ahead along the stick: when something stops it, the hero
    // turns to slide along it.
    SphereMoveOnColOutputData output;
    // Five times the step: about 0.083 at 60 steps a second with a unit direction. This move is a
    // test. Its position is not taken over, and the second move below overwrites the output.
    input.move = inputDir * (kfLookAheadTime * dt);
    if (MoveSphere(input, output) == SPHEREMOVEONCOL_SLIDING && output.direction.SquaredLength() > kfSlideDirMinSq)
        mWantedFront = output.direction;

    const float minSpeed = ReadParamFloat(mpParamBlock, kuiBlockMinSpeed, 0.0f);
    const float maxSpeed = ReadParamFloat(mpParamBlock, kuiBlockMaxSpeed, 0.0f);
    // With a minimum of 1, a maximum of 5 and a magnitude of 0.5 the speed is 3. A magnitude of 0
    // therefore still gives the minimum, not a standstill.
    float speed = minSpeed + (maxSpeed - minSpeed) * magnitude;
    if (mhIntroSpline != kNoGameObjHandle)
        speed *= kfIntroSplineSpeedScale;
    const float length = std::sqrt(move.SquaredLength());
    // Dividing by the length leaves just the direction of move, so its size does not affect the
    // speed: a speed of 3 over 0.02 s covers 0.06. A move close to zero would give a meaningless
    // direction and becomes no move at all.
    BXVector3 velocity = length < kfTinyMove ? BXVector3::sZero : move * (speed * dt / length);
    if (floorCrawl)
        velocity = velocity * kfFloorCrawlSpeedScale;
    if (mbSplineMode)
        velocity = velocity * mSplineInfo.mfSpeedFactor;
    if (mbSlowed)
        velocity = velocity * ReadParamFloat(mpParamBlock, kuiBlockSlowedSpeedFactor, 1.0f);
    input.move = velocity;
    if (MoveSphere(input, output) == SPHEREMOVEONCOL_NO_SUPPORT) {
        // A crawl started with no module before it (a respawn) keeps the
        // hero in place on its first move.
        if (muiPreviousType != kNoModuleType || !mbFirstUpdate)
            RequestFall();
        // mbFirstUpdate stays as it was, so a hero held in place after such a start is held again
        // until a move finds support.
        return;
    }

    const BXVector3 oldNormal = mSurfaceNormal;
    const BXVector3 normal = output.normal;
    const float angle = MathUtil::Get3DVectorAngle(oldNormal, normal);
    if (angle < kfFrameTurnMin) {
        // For a tiny turn the part of the front along the new normal is removed. The cross product
        // used below would be too short here to give an axis.
        mSurfaceFront = Normalized(mSurfaceFront - normal * (mSurfaceFront * normal));
    } else {
        // Turning about the line shared by both surfaces keeps his heading. From a floor with
        // normal (0, 1, 0) to a wall with normal (0, 0, -1), a front of (0, 0, 1) becomes (0, 1,
        // 0): he crawls on upward.
        const BXVector3 axis = Normalized(normal ^ oldNormal);
        mSurfaceFront = Rotated(mSurfaceFront, axis, angle);
        // The camera input frame turns with the front once it is set; so do
        // the stick's smoothed direction and the wanted front: left on the
        // old surface they would lie along the new normal, and their small
        // sideways part would turn the hero off his course over the edge.
        if (mCamInputFrame.GetUp().SquaredLength() != 0.0f) {
            for (int row = 0; row < 3; ++row)
                mCamInputFrame.SetRow(row, Rotated(mCamInputFrame.GetRow(row), axis, angle));
        }
        mLastInput = Rotated(mLastInput, axis, angle);
        mWantedFront = Rotated(mWantedFront, axis, angle);
    }
    const float turnCos = oldNormal * normal;
    const float enterCos = mEnterNormal * normal;
    mSurfaceNormal = normal;
    // Takes off the raise added at the start, now along the new normal, so mSurfacePos means the
    // same in both modes.
    mSurfacePos = floorCrawl ? BXVector3(output.position) - normal * kfFloorCrawlRaise : output.position;
    ApplySurfaceMaterial(output);
    // The cosines stand for a swing of more than 60 degrees in this one move, or of roughly 26
    // degrees or more away from mEnterNormal.
    if (turnCos < kfCameraNoticeTurnCos || enterCos < kfCameraNoticeEnterCos)
        UpdateCamera(true, true);
    mbFirstUpdate = false;
}

// Decides from the contact whether the hero may stay. A valid mSplineInputDir overrides the
// material: the surface then counts as crawlable even without the flag or without a material.
void VantorCrawl::ApplySurfaceMaterial(const SphereMoveOnColOutputData& output)
{
    if (output.material == nullptr) {
        mbNotCrawlable = !mSplineInputDir.IsValid();
        muiContactSurface = 0;
        return;
    }
    muiSurfaceFlags = output.material->collisionFlags;
    if (!mSplineInputDir.IsValid()) {
        mbNotCrawlable = (muiSurfaceFlags & kSurfaceCrawlable) == 0;
    } else {
        mbNotCrawlable = false;
        // Reaching a floor crawl surface in that mode ends the spline's override, so from the next
        // contact on the material flags decide again.
        if (mbFloorCrawlMode && (muiSurfaceFlags & kSurfaceFloorCrawl) != 0)
            mSplineInputDir = BXVector3::sInvalid;
    }
    muiContactSurface = output.material->materialNumber;
    // The flag is tested first, so the damage ray is cast just on surfaces that can hurt.
    // Elsewhere the stored environment is dropped.
    if ((muiSurfaceFlags & kSurfaceDamaging) != 0)
        CheckDamageSurface(mSurfacePos, mSurfaceNormal);
    else
        mhDamageEnvironment = kNoEnvironment;
}

void VantorCrawl::RequestFall()
{
    if (Vantor* hero = GetVantor())
        hero->SafeSetNextMainModule(&hero->GetFall());
}

// Fills what the six samples share. Start position, start normal and move are left to the caller,
// who sets them before MoveSphere.
void VantorCrawl::FillSampleInput(SphereMoveOnColInputData& input) const
{
    input.object = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    input.radius = kfSampleRadius;
    input.collisionMask = kuiSampleCollisionMask;
    input.collisionExclusion = kuiMoveCollisionExclusion;
    input.supportMask = kuiSampleSupportMask;
    input.supportExclusion = kuiMoveSupportExclusion;
    input.options = SphereMoveOnColInputData::kOptionSlideOnEdges;
    if (PlayerData::smPlayerInfo.muiPlayerContext == 0)
        input.options |= SphereMoveOnColInputData::kOptionConvertPrims;
}

// Feels the surface with small spheres: forward, backward, and to both sides of each of those end
// points. The front pair gives one plane, the back pair another, and the line between the two end
// points the average normal. Early returns keep the older values.
void VantorCrawl::UpdateWallOri(float dt)
{
    enum SampleSphere_e : uint32_t { SPHERE_LEFT = 0, SPHERE_FRONT = 1, SPHERE_RIGHT = 2 };
    const bool moving = CurrentState() == STATE_WALLMOVE;
    SphereMoveOnColInputData input;
    FillSampleInput(input);
    SphereMoveOnColOutputData output;

    input.startPosition = mSurfacePos - mSurfaceNormal * kfSampleSink;
    input.startNormal = mSurfaceNormal;
    input.move = mSurfaceFront;
    uint32_t result = MoveSphere(input, output);
    // With nothing ahead there is no plane to measure, so both targets fall back to the last
    // average and the hero levels out to it.
    if (result == SPHEREMOVEONCOL_NO_SUPPORT) {
        mFrontSampleNormal = mAverageNormal;
        mBackSampleNormal = mAverageNormal;
        return;
    }
    if (result == SPHEREMOVEONCOL_BLOCKED) {
        mbBlockedThisStep = true;
        // The forward sample is one unit long. Stopped at fraction 0.7, it sets the crawl point
        // back by 0.3, which keeps a full unit free ahead of him.
        mSurfacePos = mSurfacePos - mSurfaceFront * (1.0f - output.fraction);
        return;
    }
    const BXVector3 frontPoint = output.position;
    const BXVector3 frontNormal = output.normal;
    BXVector3 frontDir = output.direction;
    // A slide can bend the sample's path far from the front. Beyond 60 degrees the side samples
    // would no longer lie left and right of him, so the front is used for them.
    if (result != SPHEREMOVEONCOL_DONE && frontDir * mSurfaceFront < kfTurnedFrontCos)
        frontDir = mSurfaceFront;
    if (moving)
        UpdateNotCrawlableRotation(result, SPHERE_FRONT, input, output);
    mFrontProbePos = frontPoint;
    // Reads the material of the forward contact, so it must come before the next MoveSphere writes
    // into output.
    SwitchFloorCrawl(MaterialFlags(output));

    // Start position and normal are still those of the forward sample, so both begin at the hero.
    // A blocked backward sample does not stop him; just lost support ends the method.
    input.move = -mSurfaceFront;
    if (MoveSphere(input, output) == SPHEREMOVEONCOL_NO_SUPPORT) {
        mFrontSampleNormal = mAverageNormal;
        mBackSampleNormal = mAverageNormal;
        return;
    }
    const BXVector3 backPoint = output.position;
    const BXVector3 backNormal = output.normal;
    const BXVector3 backDir = output.direction;

    // Side samples: right then left of the front point, then of the back
    // point; a sample that finds no support counts as the zero point.
    const float sideScale = mbSplineMode ? kfSplineSideScale : 1.0f;
    BXVector3 samples[4];
    // Normal cross direction points right. The reach is 0.5, or 0.25 on a spline, where there is
    // less room to the sides.
    const BXVector3 frontSide = (frontNormal ^ frontDir) * (kfFrontSideReach * sideScale);
    input.startPosition = frontPoint;
    input.startNormal = frontNormal;
    for (uint32_t i = 0; i < 2; ++i) {
        input.move = i == 0 ? frontSide : -frontSide;
        result = MoveSphere(input, output);
        if (result == SPHEREMOVEONCOL_BLOCKED) {
            mbBlockedThisStep = true;
            return;
        }
        if (moving)
            UpdateNotCrawlableRotation(result, i == 0 ? SPHERE_RIGHT : SPHERE_LEFT, input, output);
        if (result != SPHEREMOVEONCOL_NO_SUPPORT)
            samples[i] = BXVector3(output.position) + BXVector3(output.normal) * kfSampleRadius;
    }
    // The backward direction turns the cross product to the left, so the reach is negated to put
    // right first again, in the same order as the front pair.
    const BXVector3 backSide = (backNormal ^ backDir) * (-kfBackSideReach * sideScale);
    input.startPosition = backPoint;
    input.startNormal = backNormal;
    for (uint32_t i = 2; i < 4; ++i) {
        input.move = i == 2 ? backSide : -backSide;
        if (MoveSphere(input, output) != SPHEREMOVEONCOL_NO_SUPPORT)
            samples[i] = BXVector3(output.position) + BXVector3(output.normal) * kfSampleRadius;
    }

    const BXVector3 surfacePoint = mSurfacePos - mSurfaceNormal * kfSurfaceOffset;
    for (BXVector3& sample : samples)
        sample = sample - surfacePoint;
    // Left cross right gives the normal ahead: with y up, (-0.5, 0, 1) and (0.5, 0, 1) give (0, 1,
    // 0). Behind him the order is swapped, as the points lie on the other side and the normal
    // would come out reversed.
    BXVector3 frontPlane = samples[1] ^ samples[0];
    BXVector3 backPlane = samples[2] ^ samples[3];
    // Points that coincide or line up with the surface point span no plane. A fixed axis then
    // replaces a vector that cannot be normalized.
    frontPlane = frontPlane.SquaredLength() < kfDegenerateCrossSq ? BXVector3::sUnitZ : Normalized(frontPlane);
    backPlane = backPlane.SquaredLength() < kfDegenerateCrossSq ? BXVector3::sUnitZ : Normalized(backPlane);
    const float rate = mbSplineMode ? kfSplineSampleRate : kfSampleRate;
    mFrontSampleNormal =
        MathUtil::DoProportionalInterpolationNormal(dt, mFrontSampleNormal, frontPlane, rate, 0.0f, FLT_MAX);
    mBackSampleNormal =
        MathUtil::DoProportionalInterpolationNormal(dt, mBackSampleNormal, backPlane, rate, 0.0f, FLT_MAX);
    const BXVector3 along = Normalized(frontPoint - backPoint);
    // The double cross product keeps the part of the surface normal that is square to the line
    // from back to front, so the result leans with the slope under his whole length.
    mAverageNormal = along ^ (mSurfaceNormal ^ along);
}

// Floor crawl starts when the forward sample touches a floor-crawl surface
// and ends when neither that contact nor the surface under the hero is one.
// On a spline it only starts on the half the hero has entered by.
void VantorCrawl::SwitchFloorCrawl(uint32_t contactFlags)
{
    if (gpAPILogic == nullptr)
        return;
    // Heading for the end, t = 0.3 is on the near half and t = 0.7 is not; heading for the start
    // it is the reverse.
    const bool nearHalf = !mbSplineMode || (mbTowardsEnd ? mfSplineT < kfSplineHalf : mfSplineT > kfSplineHalf);
    uint8_t on = 0;
    if (!mbFloorCrawlMode) {
        if (!nearHalf || (contactFlags & kSurfaceFloorCrawl) == 0)
            return;
        on = 1;
    } else if (((contactFlags | muiSurfaceFlags) & kSurfaceFloorCrawl) != 0) {
        return;
    }
    // The flag is not changed here, so the rest of this step still works in the old mode. on is 1
    // just in the branch that starts the mode; a message with 0 ends it.
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgSetFloorCrawlMode, &on, sizeof(on), ENGINE_STATE_CURRENT_PHASE);
}

// Gathers from the front and side samples what the hero slides along: mSlideDir, the way past the
// obstacle, and mBlockNormal, the way back from it. UpdateSliding uses both in the next step.
void VantorCrawl::UpdateNotCrawlableRotation(uint32_t result, uint32_t sphere, const SphereMoveOnColInputData& input,
                                             const SphereMoveOnColOutputData& output)
{
    constexpr uint32_t kLeft = 0;
    constexpr uint32_t kFront = 1;
    if (result != SPHEREMOVEONCOL_SLIDING)
        return;
    // Renewed before the side test below, so a side sample that slid but nearly arrived still
    // keeps an existing block alive.
    mfBlockTimer = kfBlockTime;
    const BXVector3 plannedEnd = input.startPosition + input.move;
    // A side sample counts once it ends more than about 0.32 from its planned end. Ending 0.3 off
    // gives 0.09 and is ignored, 0.4 off gives 0.16 and is used.
    if (sphere != kFront && (BXVector3(output.position) - plannedEnd).SquaredLength() <= kfSideReachedSq)
        return;
    BXVector3 slide = output.direction;
    if (slide * mSurfaceFront < 0.0f)
        slide.Negate();
    // Lies in the surface, square to the slide, with its sign still open. The branches below point
    // it away from what was touched: against the front for the front sample, to the right for the
    // left one and to the left for the right one.
    BXVector3 block = slide ^ mSurfaceNormal;
    const BXVector3 right = mDisplayOri.GetRight();
    if (sphere == kFront) {
        if (block * mSurfaceFront > 0.0f)
            block.Negate();
    } else if ((sphere == kLeft) == (block * right < 0.0f)) {
        block.Negate();
    }
    const BXVector3 blockSum = mBlockNormal + block;
    // Several contacts are averaged: (1, 0, 0) and (0, 0, -1) give about (0.71, 0, -0.71). If they
    // cancel out, the newest one is kept.
    mBlockNormal = mBlockNormal.IsValid() && blockSum.SquaredLength() > 0.0f ? Normalized(blockSum) : block;
    if (!mSlideDir.IsValid()) {
        mSlideDir = slide;
        return;
    }
    const BXVector3 slideSum = mSlideDir + slide;
    // Slides in opposite directions leave no way past, so both vectors are dropped and the stick
    // is not bent.
    if (slideSum.SquaredLength() == 0.0f) {
        mBlockNormal = BXVector3::sInvalid;
        mSlideDir = BXVector3::sInvalid;
        return;
    }
    mSlideDir = Normalized(slideSum);
}

// Changes the stick's direction and magnitude in place to pass along an obstacle and returns
// whether it did so. Without a block, or with the stick leading away from it, both stay as they
// were.
bool VantorCrawl::UpdateSliding(BXVector3& dir, float& magnitude)
{
    if (!mBlockNormal.IsValid() || dir * mBlockNormal > 0.0f)
        return false;
    const float f = mSlideDir * mSurfaceFront;
    // The slide takes over as the front turns into it. At f = 0.3, t is 0.4 and the direction is
    // the front bent by 0.4 of the slide, with the magnitude unchanged. From 0.75 on, about 41
    // degrees, the slide direction is used outright.
    const float t = f >= kfSlideFullFront ? 1.0f : f <= 0.0f ? 0.0f : f / kfSlideFullFront;
    if (t < 1.0f) {
        const BXVector3 bent = mSurfaceFront + mSlideDir * t;
        if (bent.SquaredLength() > skfSquaredLengthEpsilon)
            dir = Normalized(bent);
        return true;
    }
    // Kept because dir is replaced by the slide, while the speed depends on how the stick was
    // really held.
    const BXVector3 unbent = dir;
    const float push = unbent * mBlockNormal;
    dir = mSlideDir;
    if (push <= kfStopPush) {
        // Pushing within about 28 degrees of straight into the obstacle. In PrePhyWallCrawl the
        // zero also keeps the block from being cleared and its timer from running, so he stays
        // held while the push goes on.
        magnitude = 0.0f;
    } else if (unbent * mSlideDir < 0.0f) {
        magnitude *= kfAgainstSlideScale;
    } else {
        // Runs from half speed to full speed as the push gets flatter. A push of -0.64 lies midway
        // between -0.88 and -0.4, so w is 0.5 and the magnitude is scaled by 0.75.
        const float w = push >= kfFullSpeedPush ? 1.0f : (push - kfStopPush) / (kfFullSpeedPush - kfStopPush);
        magnitude *= kfSlideBaseScale + kfSlideBaseScale * w;
    }
    return true;
}

// Turns the front toward mWantedFront about the surface normal, faster the further it is off. The
// angle of the last step is kept in mfLookAngle to notice a jump across the full turn.
void VantorCrawl::UpdateWallLook(float dt)
{
    const float angle = MathUtil::Get2DVectorAngle(mWantedFront, mSurfaceFront, mSurfaceNormal);
    // If the angle changes sign while both values exceed about 342 degrees, it has wrapped round.
    // After 6.2, an angle of -6.1 becomes about -0.18, a short turn in place of nearly a whole
    // one.
    const bool wrapped =
        angle * mfLookAngle < 0.0f && std::fabs(angle) >= kfLookWrapAngle && std::fabs(mfLookAngle) >= kfLookWrapAngle;
    mfLookAngle = wrapped ? std::copysign(skfTwoPi, angle) - angle : angle;
    mfLookBlend = std::clamp((std::fabs(mfLookAngle) - kfLookDeadAngle) * kfLookBlendScale, 0.0f, 1.0f);
    // At 32.5 degrees the blend is 0.5 and the speed 235 degrees per second. The result is what is
    // left to turn, so the front is rotated by the difference: 20 degrees with 17 remaining gives
    // 3.
    const float remaining =
        MathUtil::DoLinearAngleInterpolation(dt, mfLookAngle, 0.0f, kfLookMinSpeed + kfLookSpeedRange * mfLookBlend);
    // The front lies mfLookAngle past the wanted front about the normal.
    mSurfaceFront = Rotated(mSurfaceFront, mSurfaceNormal, mfLookAngle - remaining);
}

// Builds the frame the hero is shown in. Front and back normals are smoothed, joined into one
// visual normal, drawn toward the contact and average normals, and the displayed up then follows
// at a limited speed. Needs the samples of UpdateWallOri from the same step.
void VantorCrawl::UpdateWallNormal(float dt)
{
    // A step without time cannot interpolate, so the smoothed normals take the sampled values
    // directly.
    if (dt == 0.0f) {
        mSmoothedFrontNormal = mFrontSampleNormal;
        mSmoothedBackNormal = mBackSampleNormal;
    } else {
        const float rate = mbSplineMode ? kfSplineSampleRate : kfSampleRate;
        // A surface that is flat or rises ahead has a normal that does not lean forward and is
        // taken at once. One that falls away over an edge is eased in. The back normal is handled
        // as the mirror image.
        mSmoothedFrontNormal = mFrontSampleNormal * mSurfaceFront <= 0.0f
                                   ? mFrontSampleNormal
                                   : MathUtil::DoProportionalInterpolationNormal(
                                         dt, mSmoothedFrontNormal, mFrontSampleNormal, rate, 0.0f, FLT_MAX);
        mSmoothedBackNormal = mBackSampleNormal * mSurfaceFront >= 0.0f
                                  ? mBackSampleNormal
                                  : MathUtil::DoProportionalInterpolationNormal(dt, mSmoothedBackNormal,
                                                                                mBackSampleNormal, rate, 0.0f, FLT_MAX);
    }
    const float spread = MathUtil::Get3DVectorAngle(mSmoothedFrontNormal, mSmoothedBackNormal);
    // Below one degree there is nothing to blend. From about 179 degrees, as on a thin ledge, the
    // normals are nearly opposite and give no axis of their own, so the hero's right side, made
    // square to the front normal, serves as the axis for half the turn.
    if (spread < kfOneDegree) {
        mVisualNormal = mFrontSampleNormal;
    } else if (spread < kfOppositeAngle) {
        mVisualNormal = Halfway(mSmoothedFrontNormal, mSmoothedBackNormal);
    } else {
        const BXVector3 right = mDisplayOri.GetRight();
        const BXVector3 axis = Normalized(right - mSmoothedFrontNormal * (right * mSmoothedFrontNormal));
        mVisualNormal = Rotated(mSmoothedFrontNormal, axis, spread * 0.5f);
    }
    // The two halvings weigh the result: a quarter from the samples, a quarter from the contact
    // normal, half from the average. A sample blend tilted 40 degrees, with the other two upright,
    // ends at 10.
    mVisualNormal = Halfway(Normalized(mVisualNormal), mSurfaceNormal);
    mVisualNormal = Halfway(mVisualNormal, mAverageNormal);

    const BXVector3 up = MathUtil::DoZoneAngleInterpolation(dt, mDisplayOri.GetUp(), mVisualNormal, kfUpInnerAngle,
                                                            kfUpOuterAngle, kfUpInnerSpeed, kfUpOuterSpeed);
    // Starts from the exact surface frame and tilts its three rows by the one rotation that takes
    // the surface normal to the displayed up. They stay square to each other, and the tilt does
    // not build up from step to step.
    BXVector3 rows[3] = {mSurfaceNormal ^ mSurfaceFront, mSurfaceNormal, mSurfaceFront};
    const float tilt = MathUtil::Get3DVectorAngle(up, mSurfaceNormal);
    if (tilt > kfFrameTurnMin) {
        const BXVector3 axis = Normalized(up ^ mSurfaceNormal);
        for (BXVector3& row : rows)
            row = Rotated(row, axis, tilt);
    }
    for (int row = 0; row < 3; ++row)
        mDisplayOri.SetRow(row, rows[row]);
}

// Tests the surface under the crawl point without moving it. Finding nothing counts as not
// crawlable, while a valid spline input direction skips the test, as in ApplySurfaceMaterial.
void VantorCrawl::UpdateWallDetection()
{
    if (mSplineInputDir.IsValid()) {
        mbNotCrawlable = false;
        return;
    }
    PSRayIntersectionOut out;
    const bool hit =
        PhysicUtil::Raycast(mSurfacePos, mSurfaceNormal * -kfDetectLength, kfMoveRadius, 0, kuiDetectSurfaceFilter,
                            kNoGameObjHandle, out, kuiDetectThirdFilter) != PSRayIntersectionOut::kResultNone;
    mbNotCrawlable = !hit || (out.collisionFlags & kSurfaceCrawlable) == 0;
}

// Applies damage on each call that hits a damaging surface, so the caller's rate sets how often it
// happens.
void VantorCrawl::CheckDamageSurface(const BXVector3& pos, const BXVector3& normal)
{
    PSRayIntersectionOut out;
    const bool hit = PhysicUtil::Raycast(pos + normal * kfSurfaceOffset, normal * -kfDamageRayLength, 0.0f, 0,
                                         kuiSurfaceFilterDamage, kSelf, out, 0) != PSRayIntersectionOut::kResultNone;
    if (!hit || out.environment == PSRayIntersectionOut::kNoEnvironment) {
        // Just the environment is reset. Primitive and contact point keep their old values and
        // mean something only while mhDamageEnvironment is set.
        mhDamageEnvironment = kNoEnvironment;
        return;
    }
    mhDamageEnvironment = out.environment;
    muiDamagePrimitive = out.primitive;
    mDamageContact = out.point;
    DamageSurfaceManager::ApplySurfaceDamage(GLAPIGameObj::GetGameObj(kSelf, nullptr), mhDamageEnvironment,
                                             muiDamagePrimitive, mDamageContact);
}

// Sets the hero's body up for the crawl, with no mass and no speed left, so that the crawl's own
// placement decides where he is. DeInitCrawlCollision puts back the mass, the extra radius and the
// crawl flags.
void VantorCrawl::InitCrawlCollision()
{
    Vantor* hero = GetVantor();
    gpAPIPhysic->SetMass(kSelf, nullptr, 0.0f);
    gpAPIPhysic->ColPrimAddExtraRadiusToCacheBSphere(kSelf, nullptr, kfCrawlExtraRadius);
    gpAPIPhysic->AddFlags(kSelf, nullptr, kBodyFlagCrawl);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    // Not crawlable until a contact or UpdateWallDetection has looked at the surface.
    mbNotCrawlable = true;
    if (hero == nullptr)
        return;
    gpAPIPhysic->ColPrimNoCRFlagsEnvRemove(kSelf, nullptr, hero->GetMainColPrim(), kNoCREnvFlags);
    // Applied to all of his primitives, not just the main one, so the whole body takes part while
    // he lies along the surface.
    for (uint32_t i = 0; i < Vantor::kColPrimCount; ++i)
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, hero->GetColPrim(i), kObjColFlagFullBody);
    gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, hero->GetMainColPrim(), kPrimFlagCrawl);
}

// Ends the crawl's collision set-up. EnterWallToJump calls it while the crawl is still the main
// module, so it must not rely on the module having changed. Without a hero, the settings of the
// body itself are still restored.
void VantorCrawl::DeInitCrawlCollision()
{
    Vantor* hero = GetVantor();
    gpAPIPhysic->SetMass(kSelf, nullptr, kfHeroMass);
    gpAPIPhysic->ColPrimAddExtraRadiusToCacheBSphere(kSelf, nullptr, 0.0f);
    gpAPIPhysic->RemoveFlags(kSelf, nullptr, kBodyFlagCrawl);
    if (hero == nullptr)
        return;
    gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, hero->GetMainColPrim(), kObjColFlagFullBody);
    for (uint32_t i = 0; i < Vantor::kColPrimCount; ++i)
        gpAPIPhysic->ColPrimCollisionFlagsObjRemove(kSelf, nullptr, hero->GetColPrim(i), kObjColFlagFullBody);
    gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, hero->GetMainColPrim(), kPrimFlagCrawl);
}
