// The selector's target choice: the candidates of each targeting frame, the
// centre candidate, the circle-pad choice, the single target of a tap, the
// free centre ghost along the camera's line of sight, and the hand-over of
// the chosen ghost to the rush with the position of the threat.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Objects/AntiWebRushZone.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Misc/SwingControlZone.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRushSelector.h"
#include "Gamelogic/Common/Util/MessageUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Logic inputs of the circle pad's selection axes.
constexpr uint32_t kInputSelectX = 62;
constexpr uint32_t kInputSelectY = 63;

// A camera-turn component from this magnitude on counts as turning.
constexpr float kfCameraTurning = 0.001f;
// The pad chooses again once it has been still this long.
constexpr float kfStickIdle = 0.3f;
// Choices lie within 63 degrees of the push.
constexpr float kfSelectCone = 1.0995574f;
// The square of 0.01 in screen coordinates. A candidate nearer than that to the origin gives no
// usable direction.
constexpr float kfMinScreenStepSquared = 0.0001f;
constexpr float kfMinStickLength = 0.000001f;
constexpr float kfScreenCentre = 0.5f;
// A still hero's camera pans to the selection after this long above this
// speed.
constexpr float kfStillPanTime = 0.5f;
constexpr float kfStillPanSpeed = 2.0f;
// Ghost types whose focus point needs no pan, and the free centre ghost.
constexpr uint32_t kNoPanTypes[] = {0, 1, 2, 6};
constexpr uint32_t kFreeCentreType = 2;
constexpr uint32_t kContextualType = 3;
constexpr uint32_t kObjectHitType = 10;

// The pan record: half a turn a second, no framing, flags 16, no hold.
constexpr float kfPanSpeed = 3.14159274f;
constexpr float kfPanFraming = 0.0f;
constexpr uint32_t kPanFlags = 16;

// A new centre ghost landing this close to the last one keeps the last one.
constexpr float kfSameCentreSquared = 0.001f;

// Combat moves during which no free centre ghost is built.
constexpr uint32_t kCloseUpNodes[] = {446, 447, 485};

// The centre ray.
constexpr float kfCentreRayStart = 0.2f;
constexpr float kfCentreRayRadius = 0.2f;
constexpr uint32_t kCentreRayFlags = 0x200;
constexpr uint32_t kCentreRayObjectMask = 0x1000042;
constexpr uint32_t kCentreRaySurfaceMask = 0x1180001;
constexpr uint32_t kCentreRayExclusion = 0x200;
// Surfaces the rush never lands on, and the bit of surfaces it may land on
// when they are walls or ceilings.
constexpr uint32_t kForbiddenSurface = 0x1180000;
constexpr uint32_t kClimbableSurface = 0x4;
// A normal whose y is at or below this points within about 40 degrees of straight down. Anything
// above it that is not a floor is treated as a wall.
constexpr float kfCeilingNormalY = -0.77f;
// Object primitives whose floors the rush lands on.
constexpr uint32_t kLandablePrimitive = 0x10;
constexpr float kfObjectOutDistance = 5.0f;
constexpr float kfAirOutDistance = 15.0f;
constexpr uint32_t kFreePriority = 1;
// A ghost this far from the camera needs no test of its normal.
constexpr float kfFarSquared = 100.0f;
// The dot product of two unit up axes reaches 1 only when they agree, so the test asks for a
// landing tilted against the hero.
constexpr float kfNormalLimit = 1.0f;
// The main module's situation bit: airborne.
constexpr uint32_t kStateFlagAir = 0x8;
constexpr uint32_t kOutdoorContext = 0;

// The line of sight of a remembered ghost.
constexpr float kfSightLift = 0.5f;
constexpr float kfSightStart = 0.2f;
constexpr float kfSightRadius = 0.2f;
constexpr float kfMinSightLength = 0.000001f;
constexpr uint32_t kSightSurfaceMask = 0x80001;
constexpr uint32_t kNearHitLandType = 2;
// A squared distance, so a hit within about 0.71 m of the target passes.
constexpr float kfNearHitSquared = 0.5f;

// Threats: enemies within 30 m that face the landing from the hero's side.
constexpr float kfThreatRange = 30.0f;
// The cosine of about 78 degrees, measured at the landing between the enemy and the hero.
constexpr float kfThreatFacing = 0.2f;
constexpr float kfThreatLift = 0.25f;
constexpr float kfThreatAim = 0.5f;
constexpr float kfThreatRadius = 0.25f;
constexpr uint32_t kThreatRayFlags = 0x40;
constexpr uint32_t kThreatSurfaceMask = 0x80001;

using MessageUtil::Send;

// Infinity stands for no point in this file: FocusPoint tests a bound centre this way, and
// SetNextGhost a threat.
bool Finite(const BXVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

BXVector3 Infinite()
{
    const float inf = std::numeric_limits<float>::infinity();
    return BXVector3(inf, inf, inf);
}

unsigned int Ray(const PSRayIntersectionIn& in, PSRayIntersectionOut& out)
{
    // Without the physics interface a ray counts as meeting nothing, and out keeps its contents.
    if (gpAPIPhysic == nullptr)
        return PSRayIntersectionOut::kResultNone;
    const unsigned int result = gpAPIPhysic->RayIntersect(in, out);
    // Brings the record into line with the return value, so a caller that looks at either sees a
    // miss.
    if (result == PSRayIntersectionOut::kResultNone)
        out.result = PSRayIntersectionOut::kResultNone;
    return result;
}

BXVector3 HeroPos()
{
    return PlayerData::GetHeroPos().GetTranslation();
}

BXVector3 HeroUp()
{
    return PlayerData::GetHeroPos().GetRow(1);
}

} // namespace

// --- Camera -----------------------------------------------------------------------------------

BXVector2 VantorWebRushSelector::CameraTurnInput()
{
    GameObjHandle camera = kNoGameObjHandle;
    Send(PlayerData::smPlayerInfo.mhCameraManager, CameraMsg::kGetActiveCamHandle, &camera);
    // Stays at zero when there is no living camera, which callers read as a camera that is not
    // turning.
    float input[2] = {0.0f, 0.0f};
    if (camera != kNoGameObjHandle && !GLAPIGameObj::IsKilled(camera, nullptr))
        Send(camera, CameraMsg::kGetCameraInput, input);
    return BXVector2(input[0], input[1]);
}

// Asks the camera manager for the active camera and sends it a pan request in the hero's name;
// with no active camera nothing is sent. repeatPoint selects whether the message carries the
// record alone or the record followed by the point.
void VantorWebRushSelector::PanActiveCamera(const BXVector3& point, bool repeatPoint) const
{
    GameObjHandle camera = kNoGameObjHandle;
    Send(PlayerData::smPlayerInfo.mhCameraManager, CameraMsg::kGetActiveCamHandle, &camera);
    if (camera == kNoGameObjHandle)
        return;
    // The record, and the point once more behind it when the selection
    // camera is not there to turn.
    struct {
        // Has to stay the first member, so that the address of the whole request is also the
        // address of a plain pan record.
        CameraPanToPointData pan;
        BXVector3 point;
    } request{};
    request.pan.mPoint = point;
    request.pan.mfPanSpeed = kfPanSpeed;
    request.pan.mfVerticalFraming = kfPanFraming;
    request.pan.muiFlags = kPanFlags;
    request.pan.mhRequester = PlayerData::smPlayerInfo.mhHero;
    request.pan.mbHold = 0;
    request.point = point;
    if (!repeatPoint) {
        Send(camera, Camera3rd::kMsgCameraPanToPoint, &request.pan);
        return;
    }
    Send(camera, Camera3rd::kMsgCameraPanToPoint, &request);
}

BXVector3 VantorWebRushSelector::FocusPoint(const WebRushGhost& ghost)
{
    // A ghost with no finite bound centre is looked at where the hero would land.
    return Finite(ghost.BoundCentre) ? ghost.BoundCentre : ghost.LandPos.GetPos();
}

void VantorWebRushSelector::ReadCameraFrame()
{
    // These axes and the origin are what the frame holds if GetPos writes nothing.
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0), nullptr, &right, &up, &at,
                         &position);
    // Rows are right, up, at and position. The marker code relies on this order: it takes the up
    // axis from row 1 and the camera position from row 3.
    mCameraFrame[0] = right;
    mCameraFrame[1] = up;
    mCameraFrame[2] = at;
    mCameraFrame[3] = position;
}

void VantorWebRushSelector::FocusSelectionCamera(BXVector3 point)
{
    // The selection camera turns itself unless it was refused or the crawl camera is in use; then
    // the active camera is panned, with the point repeated behind the record.
    if ((muiStateFlags & kCameraRefused) == 0 && mbCrawlCamera == 0)
        Send(mhSelectionCamera, CameraWebRushSelector::kMsgFocusPoint, &point);
    else
        PanActiveCamera(point, true);
    // The candidates stay put while the camera turns.
    muiStateFlags &= static_cast<uint8_t>(~kRequestCandidates);
}

// --- Candidates -------------------------------------------------------------------------------

void VantorWebRushSelector::RequestGhosts()
{
    // Comes first because UpdateGhost, at the end, places and scales the markers from this frame.
    ReadCameraFrame();
    const BXVector2 turn = CameraTurnInput();
    const bool turning = std::fabs(turn.x) >= kfCameraTurning || std::fabs(turn.y) >= kfCameraTurning;
    // Turning the camera takes the choice back from the pad. The focused object is dropped before
    // the request below, which would otherwise still be made for it.
    if (turning) {
        muiStateFlags &= static_cast<uint8_t>(~kStickChosen);
        mhCenterGhostObj = kNoGameObjHandle;
    }
    WebRushGhost ghosts[kCandidateCount];
    const uint32_t count = std::min(WebRushGhostManager::RequestGhost(ghosts, kCandidateCount, mhCenterGhostObj),
                                    kCandidateCount);
    mCandidates.Clear();
    for (uint32_t i = 0; i < count; ++i)
        mCandidates.PushBack(ghosts[i]);
    // An existing candidate is preferred as the centre; the free ghost is added only when none
    // qualifies.
    miCenter = FindCenterGhost();
    if (miCenter == -1)
        miCenter = AddWebRushCenter();
    // The centre takes the selection unless the pad has chosen and the camera is still. With focus
    // selection on, a valid centre takes it in any case, because the camera turns to the chosen
    // object.
    if ((smbUseFocusCamSelection && miCenter != -1) || (muiStateFlags & kStickChosen) == 0 || turning)
        miSelected = miCenter;
    // The list was rebuilt, so an index kept from the pad may now lie past its end. The same test
    // catches the index 0 that AddWebRushCenter can return for an empty list.
    if ((muiModeFlags & kWaitRelease) != 0 || miSelected >= static_cast<int32_t>(mCandidates.GetCount()))
        miSelected = -1;
    if ((muiModeFlags & kMarkersHidden) == 0)
        UpdateGhost();
}

// Returns the index of the candidate that counts as aimed at, or -1. Among those inside the centre
// zone the one nearest the screen centre wins, and on a tie the earlier one.
int32_t VantorWebRushSelector::FindCenterGhost() const
{
    int32_t best = -1;
    float bestSquared = 0.0f;
    for (uint32_t i = 0; i < mCandidates.GetCount(); ++i) {
        const WebRushGhost& ghost = mCandidates[i];
        // The focused object wins at once, even outside the centre zone, so the selection stays on
        // it while the camera is still turning towards it.
        if (mhCenterGhostObj != kNoGameObjHandle && ghost.Register.Object == mhCenterGhostObj)
            return static_cast<int32_t>(i);
        if (ghost.ScreenX < WebRushGhostManager::smfCenterZoneMinX ||
            ghost.ScreenX > WebRushGhostManager::smfCenterZoneMaxX ||
            ghost.ScreenY < WebRushGhostManager::smfCenterZoneMinY ||
            ghost.ScreenY > WebRushGhostManager::smfCenterZoneMaxY)
            continue;
        const float dx = ghost.ScreenX - kfScreenCentre;
        const float dy = ghost.ScreenY - kfScreenCentre;
        // Squares are enough for comparing: a ghost at (0.6, 0.5) gives 0.01 and loses to one at
        // (0.5, 0.45) with 0.0025.
        const float squared = dx * dx + dy * dy;
        if (best == -1 || squared < bestSquared) {
            best = static_cast<int32_t>(i);
            bestSquared = squared;
        }
    }
    return best;
}

// Only real candidates are collected: the running minimum starts at the
// first candidate's priority (or the bound when lower), so candidates that
// all carry the highest priority still name one of them.
int32_t VantorWebRushSelector::FindLowestGhost(uint32_t bound, const BXVector3&) const
{
    StaticArray<uint32_t, kCandidateCount> lowest;
    uint32_t minimum = bound;
    for (uint32_t i = 0; i < mCandidates.GetCount(); ++i) {
        const WebRushGhost& ghost = mCandidates[i];
        // The candidate for the focused object is not offered for removal.
        if (ghost.Register.Object == mhCenterGhostObj)
            continue;
        // A lower priority makes the earlier finds worthless. Priorities 5, 3, 3 first collect
        // index 0, then empty the list and end with indices 1 and 2.
        if (ghost.Priority < minimum) {
            minimum = ghost.Priority;
            lowest.Clear();
        }
        if (ghost.Priority == minimum)
            lowest.PushBack(i);
    }
    if (lowest.IsEmpty())
        return -1;
    // The first index stands in when no score is above zero. Among equal scores the earlier
    // candidate is kept.
    uint32_t chosen = lowest[0];
    float score = 0.0f;
    for (uint32_t index : lowest) {
        if (mCandidates[index].CentreScore > score) {
            score = mCandidates[index].CentreScore;
            chosen = index;
        }
    }
    return static_cast<int32_t>(chosen);
}

bool VantorWebRushSelector::AnalyzeCenterGhost(const WebRushGhost* ghost) const
{
    // Landings less than about 3 cm apart count as the same place. The caller must make sure that
    // mCenterGhost is valid.
    return (ghost->LandPos.GetPos() - mCenterGhost.LandPos.GetPos()).SquaredLength() < kfSameCentreSquared;
}

// Adds the free centre ghost to the candidates and returns its index, or -1 when none can be
// built. If the list is full, a candidate of the lowest priority gives way.
int32_t VantorWebRushSelector::AddWebRushCenter()
{
    // With a minimum priority in force no free ghost is built and index 0 is named instead,
    // without a look at whether the list has entries; RequestGhosts checks the range.
    if (WebRushGhostManager::smuiMinGhostPriority != 0)
        return 0;
    int32_t victim = -1;
    if (mCandidates.IsFull()) {
        // The victim is only picked here. It is removed after the new ghost has been built, so a
        // failed ray costs no candidate.
        victim = FindLowestGhost(std::numeric_limits<uint32_t>::max(), BXVector3::sZero);
        if (victim == -1)
            return -1;
    }
    WebRushGhost ghost;
    if (!CalculateWebRushCenter(&ghost))
        return -1;
    if (victim != -1) {
        const uint32_t last = mCandidates.GetCount() - 1;
        // The last entry fills the gap and its old slot is erased. With three candidates and
        // victim 0, entry 2 moves to slot 0 and the new ghost lands in slot 2. Indices taken
        // before this point may therefore name another ghost.
        mCandidates[static_cast<uint32_t>(victim)] = mCandidates[last];
        mCandidates.Erase(last);
    }
    // Reusing the previous ghost keeps the marker still while the ray's hit point shifts by tiny
    // amounts from frame to frame.
    if (mCenterGhost.IsValid() && AnalyzeCenterGhost(&ghost))
        ghost = mCenterGhost;
    mCandidates.PushBack(ghost);
    mCenterGhost = ghost;
    return static_cast<int32_t>(mCandidates.GetCount() - 1);
}

// --- Circle pad -------------------------------------------------------------------------------

void VantorWebRushSelector::SelectGhostByInput(bool*, float dt)
{
    // Turns a push of the pad into a choice among the candidates. A centred pad instead counts
    // still time and may pan the camera to the selection; a push made too soon after the last
    // choice does nothing but end that still time.
    BXVector2 stick(Input(kInputSelectX), Input(kInputSelectY));
    const bool stickZero = stick.x == 0.0f && stick.y == 0.0f;
    const BXVector2 turn = CameraTurnInput();
    const bool hasSelection = miSelected >= 0 && miSelected < static_cast<int32_t>(mCandidates.GetCount());
    if (mfStickIdleTime < kfStickIdle || stickZero) {
        if (!stickZero) {
            mfStillTime = 0.0f;
        } else {
            // Letting go puts the timer straight to its limit, so the next push chooses at once,
            // while a pad held over after a choice is ignored as long as the timer is below 0.3.
            mfStickIdleTime = kfStickIdle;
            if (turn.x == 0.0f && turn.y == 0.0f) {
                // Counts only while both pad and camera input are exactly zero; any movement of
                // either starts it again.
                mfStillTime += dt;
                if (hasSelection) {
                    const WebRushGhost& selected = mCandidates[static_cast<uint32_t>(miSelected)];
                    const bool noPan = std::find(std::begin(kNoPanTypes), std::end(kNoPanTypes), selected.Type) !=
                                       std::end(kNoPanTypes);
                    if (!noPan && mfStillTime > kfStillPanTime && mfHeroSpeed > kfStillPanSpeed)
                        PanActiveCamera(FocusPoint(selected), false);
                }
            } else {
                mfStillTime = 0.0f;
            }
        }
    } else {
        // A fresh push ends the wait that an earlier deselection began, so RequestGhosts may keep
        // a selection again.
        muiModeFlags &= static_cast<uint8_t>(~kWaitRelease);
        const float length = std::sqrt(stick * stick);
        // Only the direction of the push matters from here on. A push too short to normalise is
        // taken as pointing along positive y.
        stick = length < kfMinStickLength ? BXVector2(0.0f, 1.0f) : stick * (1.0f / length);
        BXVector2 origin(kfScreenCentre, kfScreenCentre);
        // The search starts from the selected marker, so repeated pushes step from one to the
        // next. Without a selection, or from the free centre ghost, it starts at the screen
        // centre.
        if (hasSelection && mCandidates[static_cast<uint32_t>(miSelected)].Type != kFreeCentreType)
            origin = BXVector2(mCandidates[static_cast<uint32_t>(miSelected)].ScreenX,
                               mCandidates[static_cast<uint32_t>(miSelected)].ScreenY);
        int32_t chosen = -1;
        float bestScore = 0.0f;
        for (uint32_t i = 0; i < mCandidates.GetCount(); ++i) {
            if (static_cast<int32_t>(i) == miSelected)
                continue;
            const BXVector2 d = BXVector2(mCandidates[i].ScreenX, mCandidates[i].ScreenY) - origin;
            const float squared = d * d;
            if (squared < kfMinScreenStepSquared)
                continue;
            const float distance = std::sqrt(squared);
            // Rounding can carry the product just past 1, and acos would then return NaN, which
            // passes the cone test below.
            const float dot = std::clamp(stick * (d * (1.0f / distance)), -1.0f, 1.0f);
            const float angle = std::acos(dot);
            if (angle >= kfSelectCone)
                continue;
            // Favours candidates in line with the push and close by. One that is 0.5 rad off at
            // distance 0.3 scores 0.84 * 0.7 = 0.59 and beats one dead ahead at distance 0.5,
            // which scores 0.5.
            const float score = (skfPi - angle) / skfPi * (1.0f - distance);
            // The first one in the cone is taken whatever its score, since the score turns
            // negative when the distance is above 1.
            if (chosen == -1 || score > bestScore) {
                chosen = static_cast<int32_t>(i);
                bestScore = score;
            }
        }
        if (chosen != -1) {
            miSelected = chosen;
            // Tells RequestGhosts to leave this selection alone until the camera turns.
            muiStateFlags |= kStickChosen;
            if (smbUseFocusCamSelection) {
                // The object is handed to the next candidate request, where FindCenterGhost then
                // returns it as the centre.
                mhCenterGhostObj = mCandidates[static_cast<uint32_t>(chosen)].Register.Object;
                FocusSelectionCamera(FocusPoint(mCandidates[static_cast<uint32_t>(chosen)]));
            }
        } else if (std::fabs(stick.x) < stick.y && !smbUseFocusCamSelection) {
            // A push mainly along positive y that finds nobody clears the selection, for example
            // (0.3, 0.95). kWaitRelease then keeps RequestGhosts from selecting the centre again
            // until a later push counts.
            miSelected = -1;
            muiModeFlags |= kWaitRelease;
            muiStateFlags &= static_cast<uint8_t>(~kStickChosen);
        }
        // Closes the pad for further choices until it is let go or the timer has reached its limit
        // again.
        mfStickIdleTime = 0.0f;
        mfStillTime = 0.0f;
    }
    if ((muiModeFlags & kFirstSelectFrame) != 0 && miSelected >= 0 &&
        miSelected < static_cast<int32_t>(mCandidates.GetCount()) &&
        mCandidates[static_cast<uint32_t>(miSelected)].Type != kFreeCentreType)
        PanActiveCamera(FocusPoint(mCandidates[static_cast<uint32_t>(miSelected)]), false);
}

// --- The tap ----------------------------------------------------------------------------------

void VantorWebRushSelector::SelectCenterGhost()
{
    WebRushGhost ghost;
    // Marked invalid first, so a message that nobody answers leaves no ghost behind.
    ghost.Invalidate();
    if ((muiConfigFlags & kContextualFirst) == 0) {
        Send(kSelf, kMsgGetCombatTarget, &ghost);
    } else {
        // The sources are asked in order of preference: the contextual ghost, the combat target,
        // the free centre ghost and at last the buffered one. Each is tried only when those before
        // it gave nothing valid.
        Send(mhContextualGhostManager, ContextualGhostManager::kMsgGetSelectedGhost, &ghost);
        if (!ghost.IsValid())
            Send(kSelf, kMsgGetCombatTarget, &ghost);
        const Vantor* hero = GetVantor();
        const uint32_t node = hero != nullptr ? const_cast<Vantor*>(hero)->GetCombat().GetCurrentMove().muiCombatNode
                                              : CombatData::kNoNode;
        const bool closeUp =
            std::find(std::begin(kCloseUpNodes), std::end(kCloseUpNodes), node) != std::end(kCloseUpNodes);
        if (!ghost.IsValid() && WebRushGhostManager::smuiMinGhostPriority == 0 && !closeUp) {
            if (!CalculateWebRushCenter(&ghost)) {
                // A failed centre calculation may have filled in part of the ghost, so it is wiped
                // before the buffered one is asked for.
                ghost.Invalidate();
                Send(mhContextualGhostManager, ContextualGhostManager::kMsgGetBufferedGhost, &ghost);
                // The buffered ghost was found earlier, so its line of sight is tested again now.
                if (ghost.IsValid() && !ValidateBufferedGhost(ghost))
                    ghost.Invalidate();
            }
        }
    }
    if (ghost.IsValid())
        SetNextGhost(&ghost);
}

// --- The free centre ghost --------------------------------------------------------------------

bool VantorWebRushSelector::CalculateWebRushCenter(WebRushGhost* ghost)
{
    // Casts a ray from the camera along its view and turns what it meets into a ghost: world
    // surface, landable object or a point in the air at full reach. The ghost is written to even
    // when the result is false, so a caller must not use it then.
    if ((muiConfigFlags & kCentreRushEnabled) == 0)
        return false;
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0), nullptr, nullptr, nullptr, &at,
                         &position);
    const BXVector3 camera(position);
    const BXVector3 front(at);
    const float reach = WebRushGhostManager::smfCheckMaxDistance;
    PSRayIntersectionIn ray;
    ray.start = camera + front * kfCentreRayStart;
    // The vector runs from the moved start to the point at full reach, so the ray still ends at
    // that reach: 30 m leaves a ray of 29.8 m.
    ray.rayVector = camera + front * reach - BXVector3(ray.start);
    ray.radius = kfCentreRayRadius;
    ray.flags = kCentreRayFlags;
    ray.objectMask = kCentreRayObjectMask;
    ray.environmentMask = kCentreRaySurfaceMask;
    ray.objectExclusionMask = kCentreRayExclusion;
    ray.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    ghost->Register.Reset();
    ghost->Type = kFreeCentreType;
    PSRayIntersectionOut hit;
    const unsigned int result = Ray(ray, hit);
    // Measured from the hero for a world hit, but from the camera for an object or the air. It
    // serves the distance test at the end.
    float squared = 0.0f;
    if (result == PSRayIntersectionOut::kResultEnvironment) {
        if (!BuildCenterFromHit(*ghost, hit, front, squared))
            return false;
    } else {
        if (result == PSRayIntersectionOut::kResultObject) {
            // An object is accepted only when its primitive is marked landable, the hit is within
            // reach and its normal is that of a floor.
            squared = (BXVector3(hit.point) - camera).SquaredLength();
            const uint32_t primitiveFlags =
                gpAPIPhysic->ColPrimCollisionFlagsObjGet(hit.object, nullptr, hit.primitive);
            if ((primitiveFlags & kLandablePrimitive) == 0 ||
                squared >= WebRushGhostManager::smfCheckMaxDistance * WebRushGhostManager::smfCheckMaxDistance ||
                !PhysicUtil::IsFloor(BXVector3(hit.normal), nullptr))
                return false;
            ghost->Land = WEBRUSHLAND_GROUND;
            ghost->AimPos.Init(BXVector3(hit.point));
            ghost->LandPos.Init(BXVector3(hit.point));
            ghost->LandDistance = kfObjectOutDistance;
        } else {
            // Nothing was met, so the ghost hangs at the end of the reach and takes the longer
            // landing distance.
            squared = reach * reach;
            const BXVector3 air = camera + front * reach;
            ghost->AimPos.Init(air);
            ghost->LandPos.Init(air);
            ghost->LandDistance = kfAirOutDistance;
            ghost->Land = WEBRUSHLAND_AIR;
        }
        // The hero's state is checked for objects and air points, not for world surfaces. An air
        // point that passes the height map check is excused from it.
        const bool skipModuleTest = ghost->Land == WEBRUSHLAND_AIR &&
                                    ContextualGhostManager::CheckHeightMap(HeroPos(), ghost->AimPos.GetPos());
        if (!skipModuleTest && !PassesModuleTest(*ghost))
            return false;
        const BXVector3 aim = ghost->AimPos.GetPos();
        // Swing zones restrict these ghosts only in the outdoor context; elsewhere the zone is not
        // asked.
        if (PlayerData::smPlayerInfo.muiPlayerContext == kOutdoorContext && !SwingControlZone::IsSwingPermitted(&aim))
            return false;
        ghost->LandOri.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), front);
        ghost->Priority = kFreePriority;
    }
    const BXVector3 aimPoint = ghost->AimPos.GetPos();
    // A hero standing upright and a level floor give a dot product of 1, which fails the normal
    // test, so such a landing needs 10 m or more. Tilted landings pass at shorter range. A
    // forbidden zone refuses either.
    return (CheckGhostNormal(ghost) || squared >= kfFarSquared) && !AntiWebRushZone::IsInZone(&aimPoint);
}

// A centre ray that met the world: a floor, a wall the hero may grip or a
// ceiling it may hang from.
bool VantorWebRushSelector::BuildCenterFromHit(WebRushGhost& ghost, const PSRayIntersectionOut& hit,
                                               const BXVector3& front, float& squaredDistance)
{
    const BXVector3 point(hit.point);
    const BXVector3 normal(hit.normal);
    // Set before the first return, as the caller uses it for its distance test when this method
    // succeeds.
    squaredDistance = (point - HeroPos()).SquaredLength();
    if ((hit.collisionFlags & kForbiddenSurface) != 0 ||
        squaredDistance <= WebRushGhostManager::smfCheckMinDistance * WebRushGhostManager::smfCheckMinDistance)
        return false;
    ghost.AimPos.Init(point);
    ghost.LandPos.Init(point);
    ghost.Priority = kFreePriority;
    // Floors need no climbable bit; walls and ceilings are refused without it below.
    if (PhysicUtil::IsFloor(normal, nullptr)) {
        ghost.LandOri.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), front);
        ghost.Land = WEBRUSHLAND_GROUND;
        return true;
    }
    if ((hit.collisionFlags & kClimbableSurface) == 0)
        return false;
    // A normal with y of -0.5 still goes to the wall code, one with -0.9 becomes a ceiling.
    // GetWallGhost then decides whether the wall can be used.
    if (normal.y > kfCeilingNormalY)
        return GetWallGhost(&ghost, hit, front, false);
    // Here the surface normal is the up axis, unlike on floors, where world up is used even if
    // they slope.
    ghost.LandOri.FromUpAndWantedAt(normal, front);
    ghost.Land = WEBRUSHLAND_CEILING;
    return true;
}

// No rush from the air to the air, and none from a module in the air.
bool VantorWebRushSelector::PassesModuleTest(const WebRushGhost&) const
{
    Vantor* hero = GetVantor();
    VantorModule* main = hero != nullptr ? hero->GetMainModule() : nullptr;
    // With no hero or no main module there is no state to object to, so the ghost passes.
    if (main == nullptr)
        return true;
    if (main->GetModuleType() == Vantor::VNMODULE_WEBRUSH) {
        // During a rush the destination counts, not the present flight: a hero heading for solid
        // ground may choose an air point next, one heading for the air may not.
        const WebRushGhost& heading = hero->GetWebRush().GetHeadingGhost();
        return !(heading.IsValid() && heading.Land == WEBRUSHLAND_AIR);
    }
    return (main->GetStateFlag() & kStateFlagAir) == 0;
}

bool VantorWebRushSelector::CheckGhostNormal(const WebRushGhost* ghost) const
{
    return ghost->LandOri.GetUp() * HeroUp() < kfNormalLimit;
}

bool VantorWebRushSelector::ValidateBufferedGhost(const WebRushGhost& ghost) const
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, nullptr, &position);
    const BXVector3 camera(position);
    // Raised along the landing's normal, so that the ray ends short of the surface it would
    // otherwise touch.
    const BXVector3 target = ghost.LandPos.GetPos() + ghost.LandOri.GetUp() * kfSightLift;
    BXVector3 step = target - camera;
    // With the camera on the target there is no direction to stretch, so a fixed short step is
    // used.
    if (step.SquaredLength() < kfMinSightLength * kfMinSightLength)
        step = BXVector3(0.0f, 0.0f, kfSightStart);
    else
        step.SetLength(kfSightStart);
    PSRayIntersectionIn ray;
    ray.start = camera + step;
    ray.rayVector = target - BXVector3(ray.start);
    ray.radius = kfSightRadius;
    ray.flags = kCentreRayFlags;
    ray.objectMask = kCentreRayObjectMask;
    ray.environmentMask = kSightSurfaceMask;
    ray.objectExclusionMask = kCentreRayExclusion;
    ray.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    PSRayIntersectionOut hit;
    const unsigned int result = Ray(ray, hit);
    // For this type the object is the target itself, so meeting it proves the sight is clear,
    // while meeting a different object refuses the ghost.
    if (ghost.Type == kObjectHitType && result == PSRayIntersectionOut::kResultObject)
        return hit.object == ghost.Register.Object;
    // Otherwise the way must be free, except that a ghost of the near-hit land type also accepts a
    // hit close to the target.
    return result == PSRayIntersectionOut::kResultNone ||
           (ghost.Register.LandType == kNearHitLandType &&
            (BXVector3(hit.point) - target).SquaredLength() <= kfNearHitSquared);
}

// --- Hand-over --------------------------------------------------------------------------------

void VantorWebRushSelector::SetNextGhost(WebRushGhost* ghost)
{
    // Stays infinite unless a threat is found, and an infinite one is handed on as a null pointer.
    BXVector3 threat = Infinite();
    if ((muiConfigFlags & kForcedThreatValid) != 0) {
        // A forced threat comes before any search among the enemies.
        threat = mForcedThreat.GetPos();
    } else if ((ghost->Land != WEBRUSHLAND_WALL_NEAR && ghost->Land != WEBRUSHLAND_CEILING &&
                (ghost->Type == kFreeCentreType || ghost->Type == kContextualType)) ||
               (muiStateFlags & kAlwaysThreat) != 0) {
        // The count is not needed here: the position is left untouched when no enemy qualifies, so
        // it is still infinite.
        CalculateThreatPosition(ghost->LandPos.GetPos(), ghost->LandOri.GetUp(), threat);
    }
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgRushStarting, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    // The linked object hears of the choice before the rush receives the ghost.
    if (ghost->Register.LinkedObject != kNoGameObjHandle)
        Send(ghost->Register.LinkedObject, kMsgChosen, ghost);
    if (Vantor* hero = GetVantor())
        hero->GetWebRush().SetNextGhost(*ghost, true, Finite(threat) ? &threat : nullptr, true);
    muiConfigFlags |= kRushHandedOver;
}

// Averages the positions of the enemies that threaten the landing and returns how many there were.
// When the count is zero, out keeps the caller's value, and both callers build on that.
uint32_t VantorWebRushSelector::CalculateThreatPosition(const BXVector3& land, const BXVector3& normal,
                                                        BXVector3& out) const
{
    BXVector3 toHero = HeroPos() - land;
    toHero.TryNormalize();
    BXVector3 sum(0.0f, 0.0f, 0.0f);
    uint32_t count = 0;
    for (const CombatTableManager::CombatTableInfo& info : CombatTableManager::smEnemiesArray) {
        BUVector3 position(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(info.mhEnemy, nullptr, nullptr, nullptr, nullptr, &position);
        const BXVector3 enemy(position);
        const BXVector3 e = enemy - land;
        const float length = std::sqrt(e.SquaredLength());
        // Drops enemies out of range, on the landing point itself, where the division would fail,
        // or not on the hero's side. The length test comes first so that the division is never
        // reached with zero.
        if (length >= kfThreatRange || length <= 0.0f || (e * (1.0f / length)) * toHero <= kfThreatFacing)
            continue;
        PSRayIntersectionIn ray;
        ray.start = land + normal * kfThreatLift;
        // Taken from the landing point and not from the raised start, so the end of the ray is
        // lifted by the same offset as its start.
        ray.rayVector = enemy + BXVector3(0.0f, kfThreatAim, 0.0f) - land;
        ray.radius = kfThreatRadius;
        ray.flags = kThreatRayFlags;
        ray.environmentMask = kThreatSurfaceMask;
        ray.ignoredObject = PlayerData::smPlayerInfo.mhHero;
        PSRayIntersectionOut hit;
        // Only world geometry hides an enemy; a ray that stops at an object, perhaps the enemy
        // itself, still counts it.
        if (Ray(ray, hit) == PSRayIntersectionOut::kResultEnvironment)
            continue;
        sum = sum + enemy;
        ++count;
    }
    // Enemies at x = 4 and x = 10 give a threat at x = 7, which need not be a place where anyone
    // stands.
    if (count > 0)
        out = sum * (1.0f / static_cast<float>(count));
    return count;
}

void VantorWebRushSelector::GetThreatPosition(BXVector3 land, BXVector3 normal, BXVector3& out, bool& valid) const
{
    if ((muiConfigFlags & kForcedThreatValid) != 0) {
        out = mForcedThreat.GetPos();
        valid = true;
        return;
    }
    // When this is false, out still holds whatever the caller put in, so valid has to be tested
    // before it is used.
    valid = CalculateThreatPosition(land, normal, out) > 0;
}
