/*
 * Flies a camera over the height map from the current view to a point beside a perch near a crime,
 * then puts the hero on that perch. A start message stores the crime and picks the perch; only if
 * one is found does the module take its slot. Activation suspends the hero, builds the spline and
 * registers the camera. The intro state moves the camera along it, and the perch state hands the
 * hero to VantorPerch and runs two countdowns, for the camera and the module. The height-map scan
 * leaves its results in two static points that the path builder reads straight afterwards.
 */
#include "Gamelogic/BaseVantor/PC/VantorPettyCrimeIntro.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Start value for the best score, so the first candidate with a finite score beats it.
constexpr float kInvalid = std::numeric_limits<float>::infinity();
constexpr uint32_t kTreeIndex = 0;
constexpr uint32_t kAllObjectTypes = 0x7F;

constexpr float kEndBehind = 0.5f;
constexpr float kEndAside = 0.5f;
constexpr float kEndAbove = 1.0f;
constexpr float kHighPointMinDistance = 10.0f;
constexpr float kHighPointAboveEnd = 5.0f;
// Compared with a squared distance: the two scan points must lie more than 5 apart to become
// separate path points.
constexpr float kFourPointSpacingSq = 25.0f;
constexpr float kHandleShort = 0.33f;
constexpr float kHandleLong = 0.66f;
constexpr float kHandleHalf = 0.5f;
constexpr uint32_t kSplineSamples = 32;
// Share of the path covered per unit of time; multiplied by the timer it runs from 0 to 1 over the
// intro.
constexpr float kIntroSpeed = 1.0f / VantorPettyCrimeIntro::kIntroDuration;
constexpr float kMaxPathShare = 0.9999f;
constexpr float kMinLookDistanceSq = 1.0e-12f;

constexpr uint32_t kRayFlags = PSRayIntersectionIn::kFlagTwoSided;
constexpr uint32_t kRayMask = 0x100001;

constexpr unsigned int kBarPriority = 0xFFFFFFFFu;
// {x, y, width, height} on the upper screen: a tenth of its height at each edge.
const BURect kBarRects[VantorPettyCrimeIntro::BAR_COUNT] = {BURect(0.0f, 0.9f, 1.0f, 0.1f),
                                                            BURect(0.0f, 0.0f, 1.0f, 0.1f)};
const BXVector4 kBarColor(0.0f, 0.0f, 0.0f, 1.0f);

const BXVector3 kUp(0.0f, 1.0f, 0.0f);

// The point of the segment from start to end closest to p.
BXVector3 OntoSegment(const BXVector3& p, const BXVector3& start, const BXVector3& end)
{
    // The helper's vector runs from the segment to p, so subtracting it lands on the segment. For
    // a segment from (0,0,0) to (10,0,0) and p (4,3,0) the vector is (0,3,0) and the result
    // (4,0,0).
    return p - MathUtil::GetDistanceVectorBetweenSegmentAndPoint(start, end, p, nullptr);
}

BXVector3 PositionOf(GameObjHandle object)
{
    // Starts at zero, so the origin is returned if the call writes no position.
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

// Nothing blocks the straight line between the two points.
bool IsLineClear(const BXVector3& from, const BXVector3& to)
{
    // Without a physics interface the line counts as clear, so the perch search then rests on
    // distance alone.
    if (gpAPIPhysic == nullptr)
        return true;
    PSRayIntersectionIn in;
    in.start = from;
    in.rayVector = to - from;
    in.flags = kRayFlags;
    in.objectMask = kRayMask;
    in.environmentMask = kRayMask;
    in.ignoredObject = PSRayIntersectionIn::kCallingObject;
    PSRayIntersectionOut out;
    return gpAPIPhysic->RayIntersect(in, out) == 0 || out.result == PSRayIntersectionOut::kResultNone;
}

} // namespace

// Scan results are kept in statics because the height-map callback has no module instance to write
// to. CreateCameraSpline resets both before each scan, otherwise cells from an earlier run would
// shape the new path.
BXVector3 VantorPettyCrimeIntro::smvFirstHighPoint(skfInvalidFloat, skfInvalidFloat, skfInvalidFloat);
BXVector3 VantorPettyCrimeIntro::smvHighestMapPoint(skfInvalidFloat, skfInvalidFloat, skfInvalidFloat);

VantorPettyCrimeIntro::VantorPettyCrimeIntro() : VantorModule(STATE_COUNT, 1), mAnimTree(kTreeIndex, kSelf)
{
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&VantorPettyCrimeIntro::UpdateIntro),
               static_cast<TransitionFn>(&VantorPettyCrimeIntro::EnterIntro),
               static_cast<TransitionFn>(&VantorPettyCrimeIntro::ExitIntro), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_PERCH, static_cast<StepFn>(&VantorPettyCrimeIntro::UpdatePerch),
               static_cast<TransitionFn>(&VantorPettyCrimeIntro::EnterPerch),
               static_cast<TransitionFn>(&VantorPettyCrimeIntro::ExitPerch), nullptr, nullptr, nullptr, kNoState);
    CreateBars();
}

VantorPettyCrimeIntro::~VantorPettyCrimeIntro()
{
    for (HUD& bar : maBars)
        bar.Destroy();
    KillSpline();
}

uint32_t VantorPettyCrimeIntro::GetModuleType() const
{
    return Vantor::VNMODULE_PETTYCRIMEINTRO;
}

void VantorPettyCrimeIntro::CreateBars()
{
    for (uint32_t bar = 0; bar < BAR_COUNT; ++bar) {
        maBars[bar].Create(kBarPriority);
        maBars[bar].SetSizeAndPos(kBarRects[bar]);
        maBars[bar].SetColor(kBarColor, false);
        maBars[bar].SetFlag(kBarFlags);
    }
}

void VantorPettyCrimeIntro::ShowBars(bool shown)
{
    for (HUD& bar : maBars)
        bar.SetVisible(shown);
}

// Both intro messages are answered with 1 even when nothing could be done, and other messages go
// to the base class. The start message expects data to point to the crime's GameObjHandle.
uint32_t VantorPettyCrimeIntro::HandleMessage(uint32_t id, void* data)
{
    Vantor* hero = GetVantor();
    if (id == kMsgStartIntro) {
        if (data == nullptr || hero == nullptr)
            return 1;
        mhCrime = *static_cast<const GameObjHandle*>(data);
        // Read once here: the search, the camera's aim and the hero's facing all use this
        // position, so a crime that moves later is not followed.
        mCrimePos = PositionOf(mhCrime);
        mhPerch = FindBestPerch();
        if (mhPerch != kNoGameObjHandle)
            hero->SetNextModule(this, kSlot);
        return 1;
    }
    if (id == kMsgStopIntro) {
        if (hero != nullptr)
            hero->SetNextModule(nullptr, kSlot);
        return 1;
    }
    return VantorModule::HandleMessage(id, data);
}

// An object counts as a perch if one of its parameter blocks holds a record with both the expected
// type and the expected kind. Blocks without data are skipped, as one object can carry several
// unrelated ones.
bool VantorPettyCrimeIntro::IsPerchPoint(GameObjHandle object)
{
    const uint32_t count = GLAPIGameObj::GetParamBlockCount(object, nullptr);
    for (uint32_t index = 0; index < count; ++index) {
        const auto* block = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(object, nullptr, index));
        const BaseArgs* record = block != nullptr ? block->GetData() : nullptr;
        if (record == nullptr || record->muiTypeId != kPerchRecordType)
            continue;
        if (record->ReadField<uint32_t>(kPerchRecordKindOffset, 0) == kPerchRecordKind)
            return true;
    }
    return false;
}

BXVector3 VantorPettyCrimeIntro::GetHeroPosition() const
{
    Vantor* hero = GetVantor();
    return hero != nullptr ? PositionOf(hero->GetHandle()) : BXVector3(0.0f, 0.0f, 0.0f);
}

// Walks the objects around the crime and keeps the perch with the lowest score that has a clear
// line to the crime. Returns kNoGameObjHandle if none qualifies, which keeps the intro from
// starting.
GameObjHandle VantorPettyCrimeIntro::FindBestPerch() const
{
    GetObjParams query;
    query.muiFlags = kAllObjectTypes | GetObjParams::kFlagCloser;
    query.mfPointX = mCrimePos.x;
    query.mfPointY = mCrimePos.y;
    query.mfPointZ = mCrimePos.z;
    query.mfRadius = kSearchRadius;
    const BXVector3 hero = GetHeroPosition();
    GameObjHandle best = kNoGameObjHandle;
    float bestScore = kInvalid;
    GameObjHandle object = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleQueryFirst, &query);
    // The same query object must go into the first and the following calls, since it describes the
    // search being continued.
    for (; object != kNoGameObjHandle; object = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleQueryNext, &query)) {
        if (!IsPerchPoint(object))
            continue;
        const BXVector3 position = PositionOf(object);
        const BXVector3 fromLine = MathUtil::GetDistanceVectorBetweenSegmentAndPoint(
            MathUtil::Flat(hero), MathUtil::Flat(mCrimePos), MathUtil::Flat(position), nullptr);
        // Squared flat distance from the hero-crime line plus squared flat distance from the
        // crime, so height plays no part. A perch 3 off the line and 4 from the crime scores 9 +
        // 16 = 25 and beats one 2 off and 5 away, at 4 + 25 = 29.
        const float score = fromLine.SquaredLength() + MathUtil::Flat(position - mCrimePos).SquaredLength();
        // The score is tested first, so rays are cast only for candidates that would win. A
        // blocked one leaves bestScore alone and cannot shut out a worse but visible perch. On a
        // tie the earlier object stays.
        if (!(score < bestScore) || !IsLineClear(position, mCrimePos))
            continue;
        best = object;
        bestScore = score;
    }
    return best;
}

// Stops kPerchReach short of the perch's centre on the hero's side. A hero already within that
// reach gets the perch position itself, which also covers the case where both points coincide.
BXVector3 VantorPettyCrimeIntro::GetPerchTarget(const BXVector3& perch, const BXVector3& hero)
{
    const BXVector3 toHero = hero - perch;
    if (!(toHero.SquaredLength() > kPerchReach * kPerchReach))
        return perch;
    return perch + MathUtil::UnitOrZero(toHero) * kPerchReach;
}

// With the main slot emptied, gravity off and the velocity zeroed, the hero stays put while the
// camera flies. EnterPerch or Deactivate has to switch gravity back on.
void VantorPettyCrimeIntro::Activate(LogicModuleEnabled_MsgData&)
{
    Vantor* hero = GetVantor();
    mbPerchEntered = 0;
    if (hero != nullptr) {
        hero->SetNextModule(nullptr, Vantor::kMainSlot);
        hero->EnableGravity(false);
    }
    VantorHurtHelper::ZeroLinearVelocity();
    // Must come before the registration below: the path starts at the camera active now, which
    // should still be the one the player was looking through.
    CreateCameraSpline();
    if (hero != nullptr) {
        const auto type = static_cast<Vantor::VNCameraType_e>(kCameraType);
        muiCamera =
            VantorHurtHelper::RegisterCamera(hero->GetCameraHandle(type), hero->GetCameraData(kCameraType).muiPriority);
    }
    mfDistance = 0.0f;
    // Puts the camera at the start of the path at once, before the first intro step runs.
    UpdateCamera();
    SetNextState(STATE_INTRO, 0);
}

// A stop before the hero reached the perch leaves it without a main module
// and without gravity: it falls from where it stands.
void VantorPettyCrimeIntro::Deactivate(LogicModuleDisabled_MsgData&)
{
    ReleaseCamera();
    Vantor* hero = GetVantor();
    // Once EnterPerch has run, gravity is back and VantorPerch has been given the main slot, so
    // switching to the fall module here would take the hero off the perch.
    if (hero != nullptr && mbPerchEntered == 0) {
        hero->EnableGravity(true);
        hero->SafeSetNextMainModule(&hero->GetFall());
    }
}

// Can be called repeatedly: the handle is cleared after the first release. UpdatePerch relies on
// this, calling it on each step after its timer has run out, and Deactivate calls it once more.
void VantorPettyCrimeIntro::ReleaseCamera()
{
    if (muiCamera == VantorHurtHelper::kNoCamera)
        return;
    VantorHurtHelper::UnregisterCamera(muiCamera);
    muiCamera = VantorHurtHelper::kNoCamera;
}

void VantorPettyCrimeIntro::EnterIntro(uint32_t)
{
    mfCameraTimer = 0.0f;
}

void VantorPettyCrimeIntro::UpdateIntro(float dt)
{
    mfCameraTimer += dt;
    // Without a spline the length is 0 and the camera stays where it is, but the timer still runs,
    // so the hero reaches the perch all the same.
    const float length = mbHasSpline != 0 ? gpAPIBSpline->GetLength(mhSpline, nullptr) : 0.0f;
    // Progress is linear in time: halfway through the intro the camera is at half the spline's
    // length. The clamp stops a long last step from overshooting.
    mfDistance = length * std::clamp(mfCameraTimer * kIntroSpeed, 0.0f, 1.0f);
    if (mfCameraTimer >= kIntroDuration)
        SetNextState(STATE_PERCH, 0);
    UpdateCamera();
}

void VantorPettyCrimeIntro::ExitIntro(uint32_t) {}

void VantorPettyCrimeIntro::UpdateCamera()
{
    if (mbHasSpline == 0 || muiCamera == VantorHurtHelper::kNoCamera)
        return;
    const float length = gpAPIBSpline->GetLength(mhSpline, nullptr);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    // Samples just short of the end: on a path 50 long the furthest position is 49.995, even when
    // mfDistance is the full 50.
    gpAPIBSpline->GetPosAtDistance(mhSpline, nullptr, std::min(mfDistance, kMaxPathShare * length), &position, nullptr,
                                   nullptr);
    BXVector3 at = mCrimePos - BXVector3(position);
    // Closer than a millionth of a unit to the crime there is no usable direction to normalize, so
    // a fixed forward is used.
    if (at.SquaredLength() < kMinLookDistanceSq)
        at = BXVector3(0.0f, 0.0f, 1.0f);
    else
        at.Normalize();
    const BUVector3 up = kUp;
    const BUVector3 look = at;
    GLAPIGameObj::SetPos(muiCamera, nullptr, &up, &look, &position);
}

// Hands the hero to VantorPerch. Point, orientation, flags and entry cue are set before the module
// is requested, because it takes them over when it becomes active.
void VantorPettyCrimeIntro::EnterPerch(uint32_t)
{
    // Tells Deactivate that the hero has been dealt with and needs no fall.
    mbPerchEntered = 1;
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const BXVector3 target = GetPerchTarget(PositionOf(mhPerch), PositionOf(hero->GetHandle()));
    hero->EnableGravity(true);
    BXMatrix3 ori;
    ori.SetRow(BXMatrix3::kUpRow, kUp);
    const BXVector3 at = VantorHurtHelper::FlatOrForward(mCrimePos - target);
    ori.SetRow(BXMatrix3::kAtRow, at);
    // Up cross facing gives the right row: for a facing of (0,0,1) it is (1,0,0).
    ori.SetRow(BXMatrix3::kRightRow, kUp.Cross(at));
    VantorPerch& perch = hero->GetPerch();
    // No anchor object is passed, so the hero is held at a fixed point rather than following
    // something that moves.
    perch.SetForcedPerch(target, ori, kNoGameObjHandle);
    perch.SetEntryFlags(true, true);
    perch.SetEntryAnim(kPerchEntryAnim, kPerchEntryBlend);
    hero->SafeSetNextMainModule(&perch);
    // The timer that counted up during the intro now counts down to the camera's release;
    // mfEndTimer separately decides when the module leaves its slot.
    mfCameraTimer = kCameraReleaseTime;
    mfEndTimer = kIntroEndTime;
    ShowBars(true);
}

void VantorPettyCrimeIntro::UpdatePerch(float dt)
{
    mfCameraTimer -= dt;
    if (mfCameraTimer <= 0.0f)
        ReleaseCamera();
    mfEndTimer -= dt;
    if (mfEndTimer <= 0.0f && GetVantor() != nullptr)
        GetVantor()->SetNextModule(nullptr, kSlot);
}

// Takes back the transition lock set in EnterPerch, without which the hero could stay bound to the
// perch. SetEntryFlags writes both flags, so the second is read and passed through unchanged.
void VantorPettyCrimeIntro::ExitPerch(uint32_t)
{
    ShowBars(false);
    if (Vantor* hero = GetVantor())
        hero->GetPerch().SetEntryFlags(false, hero->GetPerch().GetSecondEntryFlag());
}

void VantorPettyCrimeIntro::CreateCameraSpline()
{
    smvFirstHighPoint = BXVector3::sInvalid;
    smvHighestMapPoint = BXVector3::sInvalid;
    HeightMapHelper* map = PlayerData::smpHeightMapHelper;
    if (map == nullptr)
        return;
    GameObjHandle active = kNoGameObjHandle;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kGetActiveCamHandle,
                                &active);
    const BXVector3 start = active != kNoGameObjHandle ? PositionOf(active) : GetHeroPosition();
    const BXVector3 perch = PositionOf(mhPerch);
    const BXVector3 away = MathUtil::Flat(perch - mCrimePos);
    // Behind the perch as seen from the crime, a little to the side and above, so the view looks
    // past the hero. With the perch at (0,10,0) and the crime at (0,0,20) the end is
    // (0.5,11,-0.5). If the perch is straight above the crime, only the height offset remains.
    const BXVector3 end = perch + MathUtil::UnitOrZero(away) * kEndBehind +
                          MathUtil::UnitOrZero(kUp.Cross(MathUtil::Flat(mCrimePos - perch))) * kEndAside +
                          BXVector3(0.0f, kEndAbove, 0.0f);
    BXVector3 hit;
    const bool scanHit = map->RayCast(start, perch - start, hit, &VantorPettyCrimeIntro::ProcessHeightMapGridCell);

    BSplinePoint points[kMaxPathPoints];
    const uint32_t count = BuildCameraPath(start, end, scanHit, points);
    // The previous spline has to go before mhSpline is overwritten, or its handle would be lost
    // and the object would remain.
    KillSpline();
    mhSpline = GOUtil::CreateWorldSpline(points, count, kSplineSamples);
    mbHasSpline = mhSpline != kNoGameObjHandle ? 1 : 0;
}

// The first cell seen, and the highest so far (a tie moves it on).
bool VantorPettyCrimeIntro::ProcessHeightMapGridCell(const BXVector3& cell)
{
    if (!smvFirstHighPoint.IsValid())
        smvFirstHighPoint = cell;
    if (!smvHighestMapPoint.IsValid() || cell.y >= smvHighestMapPoint.y)
        smvHighestMapPoint = cell;
    return false;
}

// Fills three or four points, each as position, incoming handle and outgoing handle, and returns
// their number; the array needs room for four. Inner points come first, because the handles of
// both ends depend on their neighbours' heights.
uint32_t VantorPettyCrimeIntro::BuildCameraPath(const BXVector3& start, const BXVector3& end, bool scanHit,
                                                BSplinePoint* points)
{
    BXVector3 first = smvFirstHighPoint;
    BXVector3 highest = smvHighestMapPoint;
    if (scanHit && highest.IsValid()) {
        const BXVector3 fromEnd = MathUtil::Flat(highest - end);
        // Keeps the high point at least 10 from the end on the ground plane, leaving room for the
        // descent. An offset of (3,4) in x and z, 5 long, is stretched to (6,8); the height stays.
        if (fromEnd.SquaredLength() < kHighPointMinDistance * kHighPointMinDistance) {
            const BXVector3 moved = end + VantorHurtHelper::FlatOrForward(fromEnd) * kHighPointMinDistance;
            highest = BXVector3(moved.x, highest.y, moved.z);
        }
    } else {
        highest = (start + end) * 0.5f;
    }

    const float lowest = end.y + kHighPointAboveEnd;
    uint32_t count = 3;
    if (first.IsValid() && (first - highest).SquaredLength() > kFourPointSpacingSq) {
        // Both points share one height, at least 5 above the end, so the stretch between them is
        // level. With the end at 20, heights 12 and 31 give 31, while 12 and 22 give 25.
        const float top = std::max({first.y, highest.y, lowest});
        first.y = top;
        highest.y = top;
        if ((first - start).SquaredLength() > (highest - start).SquaredLength())
            highest = first;
        const BXVector3 onFirst = OntoSegment(first, start, end);
        const BXVector3 onHighest = OntoSegment(highest, start, end);
        // Takes x and z from the straight start-end line and the height from the scan: seen from
        // above the camera flies straight, and only its height follows the terrain.
        const BXVector3 p1(onFirst.x, first.y, onFirst.z);
        const BXVector3 p2(onHighest.x, highest.y, onHighest.z);
        // The incoming handle is moved only horizontally and p2 is equally high, so the curve
        // passes this point without climbing or sinking.
        points[1] = {p1, p1 + MathUtil::Flat(start - p1) * kHandleLong, p1 + (p2 - p1) * kHandleShort};
        points[2] = {p2, p2 + (p1 - p2) * kHandleShort, p2 + MathUtil::Flat(end - p2) * kHandleLong};
        count = 4;
    } else {
        highest.y = std::max(highest.y, lowest);
        const BXVector3 p1 = OntoSegment(highest, start, end);
        points[1] = {p1, p1 + MathUtil::Flat(start - p1) * kHandleHalf, p1 + MathUtil::Flat(end - p1) * kHandleHalf};
    }
    const BXVector3 previous = points[count - 2].position;
    // The incoming handle sits above the end, so the camera comes down onto it. The absolute value
    // keeps it above even if the end is higher than the previous point: heights 25 and then 20 put
    // it at 23.3.
    points[count - 1] = {end, MathUtil::Raised(end, kHandleLong * std::fabs(end.y - previous.y)), end};
    const BXVector3 next = points[1].position;
    // Here the sign is kept, so the path leaves towards the next point's height: from 10 to 30 the
    // handle is at 23.2, and with a lower next point it lies below the start.
    points[0] = {start, start, MathUtil::Raised(start, kHandleLong * (next.y - start.y))};
    return count;
}

// Does nothing without a spline, and clears the flag with the handle, so the destructor and a
// rebuild can both call it without killing the same object twice. UpdateIntro and UpdateCamera
// check that flag before using the handle.
void VantorPettyCrimeIntro::KillSpline()
{
    if (mbHasSpline == 0)
        return;
    GLAPIGameObj::Kill(mhSpline, nullptr);
    mhSpline = kNoGameObjHandle;
    mbHasSpline = 0;
}
