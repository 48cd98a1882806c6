// The manager's answers: ghost requests with line of sight and merging,
// combat ghosts, the forced object, transition hops of a running rush and
// the centre query with its asynchronous rays.
#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Objects/AntiWebRushZone.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Util/ArrayUtil.h"

namespace {

// Line of sight: a sphere of this radius aimed this far above the landing
// point; the surface filter and the excluded object flags of the test.
constexpr float kSightRadius = 0.2f;
// Half a unit along the landing's up axis keeps the end of the ray off the surface the hero would
// land on.
constexpr float kSightLift = 0.5f;
constexpr uint32_t kSightSurfaceFilter = 0x80001;
constexpr uint32_t kSightExclusion = 0x200;
// Ghosts that need no line of sight.
constexpr uint32_t kNoSightTypes[] = {7, 11, 12, 21};
// For this type the sight ray may end on the target object itself, since the object is what the
// hero is going for.
constexpr uint32_t kObjectHitType = 10;
// The land type whose hit near the target counts as seen: within this
// squared distance (immediate test) or this one (delayed test).
constexpr uint32_t kNearHitLandType = 2;
// As plain distances the two limits are about 0.71 and 1 unit.
constexpr float kNearHitSquared = 0.5f;
constexpr float kNearHitSquaredDelayed = 1.0f;
// Two results closer than this on screen in both directions are one.
constexpr float kDuplicateDistance = 0.5f;
// The centre query's rays start this far from the camera.
constexpr float kCentreRayStart = 0.2f;

// Transition hops.
constexpr float kHopScreenMin = 0.05f;
constexpr float kHopScreenMax = 0.95f;
// Largest distance of a hop from the straight line between start and far target.
constexpr float kHopMaxLateral = 40.0f;
// In radians: 50 degrees for a target in the air, and 90 degrees for the wide cone.
constexpr float kHopAirCone = 0.8726646f;
constexpr float kHopWideCone = 1.5707964f;
// Distance a hop has to keep from both ends of the line. With 10 units at each end, a line of 20
// units or less has no room for a hop.
constexpr float kHopWideReach = 10.0f;
constexpr float kHopLift = 0.5f;
constexpr float kHopRayRadius = 0.2f;
// A ray stopped within 2 units of the aimed point still counts as clear.
constexpr float kHopHitSquared = 4.0f;
constexpr uint8_t kForcedCutMode = 2;

bool InZone(const BXVector3& s, float minX, float maxX, float minY, float maxY)
{
    return s.x >= minX && s.x <= maxX && s.y >= minY && s.y <= maxY;
}

// A centre zone's statics: width, height, x and y ranges.
using ZoneFields = float* const[6];
// The order of the six entries matters: LayDefaultZonesLate reads entry 1 as the height, and both
// tables have to agree on that.
ZoneFields kTapZone = {&WebRushGhostManager::smfCenterTapZoneWidth, &WebRushGhostManager::smfCenterTapZoneHeight,
                       &WebRushGhostManager::smfCenterTapZoneMinX,  &WebRushGhostManager::smfCenterTapZoneMaxX,
                       &WebRushGhostManager::smfCenterTapZoneMinY,  &WebRushGhostManager::smfCenterTapZoneMaxY};
ZoneFields kCentreZone = {&WebRushGhostManager::smfCenterZoneWidth, &WebRushGhostManager::smfCenterZoneHeight,
                          &WebRushGhostManager::smfCenterZoneMinX,  &WebRushGhostManager::smfCenterZoneMaxX,
                          &WebRushGhostManager::smfCenterZoneMinY,  &WebRushGhostManager::smfCenterZoneMaxY};

// The camera's ratio came late: the zones still at their default size are
// laid anew by it, but a zone a fight has set meanwhile (a boss's tap zone
// over the whole screen) is kept.
void LayDefaultZonesLate()
{
    // Saves the six values and tells whether the zone was changed. The height is the one to test,
    // because the default width depends on the camera's ratio, which was not known when the zone
    // was laid.
    const auto keep = [](ZoneFields& zone, float(&saved)[6]) {
        for (size_t i = 0; i < std::size(saved); ++i)
            saved[i] = *zone[i];
        return *zone[1] != WebRushGhostManager::kResetZoneSize;
    };
    float tap[6], centre[6];
    const bool keepTap = keep(kTapZone, tap);
    const bool keepCentre = keep(kCentreZone, centre);
    // Lays both zones at once, so the values of a zone to be kept have to be saved before and
    // written back after.
    WebRushGhostManager::ResetDefaultCenterZone();
    for (size_t i = 0; i < std::size(tap); ++i) {
        if (keepTap)
            *kTapZone[i] = tap[i];
        if (keepCentre)
            *kCentreZone[i] = centre[i];
    }
}

float CentreScore(float x, float y)
{
    const float dx = x - WebRushGhostManager::kScreenCentre;
    const float dy = y - WebRushGhostManager::kScreenCentre;
    return dx * dx + dy * dy;
}

// Brings the difference of two atan2 results back into -pi..pi. One turn is enough, as such a
// difference never exceeds two pi. Example: 3.0 - (-3.0) = 6.0 becomes about -0.28.
float WrapAngle(float angle)
{
    if (angle > skfPi)
        return angle - skfTwoPi;
    if (angle < -skfPi)
        return angle + skfTwoPi;
    return angle;
}

} // namespace

// --- Limits -----------------------------------------------------------------------------------

bool WebRushGhostManager::IsIndoors()
{
    return PlayerData::smPlayerInfo.muiPlayerContext == kIndoorContext;
}

const BaseArgs* WebRushGhostManager::CurrentLimits() const
{
    // May be null when no block is set for the current place, so callers have to test it.
    return IsIndoors() ? IndoorParams : OutdoorParams;
}

// Without a limit block the distances stay as they are.
void WebRushGhostManager::StartRequest()
{
    // The ratio is asked for again at each request until it is positive. It has to be known before
    // the zones are laid and before the camera snapshot is taken.
    if (!(smfCamAspectRatio > 0.0f)) {
        ReadCamAspect();
        if (smfCamAspectRatio > 0.0f)
            LayDefaultZonesLate();
    }
    // A field missing from the block keeps its present value. The squares have to be renewed along
    // with the distances, because InReach compares with the squares.
    if (const BaseArgs* limits = CurrentLimits()) {
        smfCheckMaxDistance = limits->ReadField<float>(kLimitMaxDistance, smfCheckMaxDistance);
        smfCheckMinDistance = limits->ReadField<float>(kLimitMinDistance, smfCheckMinDistance);
        smfCheckMaxSquaredDistance = smfCheckMaxDistance * smfCheckMaxDistance;
        smfCheckMinSquaredDistance = smfCheckMinDistance * smfCheckMinDistance;
    }
    // Candidates of the previous request go first. The snapshot comes last because it uses the
    // ratio and the maximum distance set above.
    Possible.Clear();
    InitCamInfo();
}

// --- Line of sight ----------------------------------------------------------------------------

bool WebRushGhostManager::NeedsLineOfSight(const WebRushGhost& ghost)
{
    // A ghost with a combat slot needs no sight test, whatever its type.
    if (ghost.Register.CombatSlot != WebRushDynamicGhostRegister::kNoCombatSlot)
        return false;
    return std::find(std::begin(kNoSightTypes), std::end(kNoSightTypes), ghost.Type) == std::end(kNoSightTypes);
}

BXVector3 WebRushGhostManager::SightPoint(const WebRushGhost& ghost, bool lift)
{
    // The lift follows the landing's own up axis, not the world's, so on a slope the point moves
    // straight off the surface.
    const BXVector3 land = ghost.LandPos.GetPos();
    return lift ? land + ghost.LandOri.GetUp() * kSightLift : land;
}

namespace {

PSRayIntersectionIn SightRay(const BXVector3& start, const BXVector3& target)
{
    PSRayIntersectionIn ray;
    ray.start = start;
    // The vector runs the whole way from start to target and is not a unit direction, so its
    // length matters.
    ray.rayVector = target - start;
    ray.radius = kSightRadius;
    ray.objectMask = WebRushGhostManager::kRayObjectFilter;
    ray.environmentMask = kSightSurfaceFilter;
    ray.objectExclusionMask = kSightExclusion;
    // The hero is left out, as he often stands between the camera and the target and would block
    // the view himself.
    ray.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    return ray;
}

// Whether a ray answer lets the ghost be seen.
bool Seen(const WebRushGhost& ghost, const PSRayIntersectionOut& hit, const BXVector3& target, float nearSquared)
{
    // There are three ways to be seen: nothing was hit, the ray ended on the target object of the
    // one type that allows it, or the land type accepts a hit close to the target.
    if (hit.result == PSRayIntersectionOut::kResultNone)
        return true;
    if (ghost.Type == kObjectHitType && hit.result == PSRayIntersectionOut::kResultObject &&
        hit.object == ghost.Register.Object)
        return true;
    return ghost.Register.LandType == kNearHitLandType &&
           (BXVector3(hit.point) - target).SquaredLength() <= nearSquared;
}

} // namespace

bool WebRushGhostManager::HasLineOfSight(const WebRushGhost& ghost) const
{
    const BXVector3 target = SightPoint(ghost, true);
    const PSRayIntersectionIn ray = SightRay(Cam.World.GetTranslation(), target);
    PSRayIntersectionOut hit;
    // When the call reports no hit, the result is set by hand so that Seen does not depend on what
    // the call left in the structure.
    if (gpAPIPhysic->RayIntersect(ray, hit) == 0)
        hit.result = PSRayIntersectionOut::kResultNone;
    return Seen(ghost, hit, target, kNearHitSquared);
}

// --- Ghost requests ---------------------------------------------------------------------------

int WebRushGhostManager::FindGhostToErase(const WebRushGhostRequestData* request)
{
    // Picks the result to give up: the lowest priority first, and among those the one farthest
    // from the centre. With priorities 2, 1, 1 and scores 0.3, 0.1, 0.2 the answer is index 2. An
    // empty list gives -1.
    if (request->Count == 0)
        return -1;
    uint32_t lowest = request->Ghosts[0].Priority;
    for (uint32_t i = 1; i < request->Count; ++i)
        lowest = std::min(lowest, request->Ghosts[i].Priority);
    int first = -1;
    int farthest = -1;
    float score = 0.0f;
    for (uint32_t i = 0; i < request->Count; ++i) {
        const WebRushGhost& ghost = request->Ghosts[i];
        if (ghost.Priority != lowest)
            continue;
        if (first < 0)
            first = static_cast<int>(i);
        // The comparison starts at 0 and is strict, so ghosts exactly at the centre never become
        // the farthest. If all of the lowest priority sit there, the first of them is returned.
        if (ghost.CentreScore > score) {
            score = ghost.CentreScore;
            farthest = static_cast<int>(i);
        }
    }
    return farthest >= 0 ? farthest : first;
}

void WebRushGhostManager::SelectCombatGhost(float minX, float maxX, float minY, float maxY, WebRushGhost* out) const
{
    // One winner is kept over all providers. The output is written only at the end, so without a
    // winner it stays as the caller made it, and the caller tests it with IsValid.
    WebRushGhost winner;
    float best = skfMaxFloat;
    bool found = false;
    for (GameObjHandle provider : CombatProviders) {
        GetWebRushGhosts_MsgData answer;
        gpAPILogic->SendMessage(provider, nullptr, kMsgGetCombatGhosts, &answer);
        // A provider that has nothing to offer, or does not answer, leaves the list empty and is
        // passed over.
        if (answer.Ghosts == nullptr || answer.Count == 0)
            continue;
        for (uint32_t i = 0; i < answer.Count; ++i) {
            const WebRushGhost& ghost = answer.Ghosts[i];
            if (ghost.Priority < smuiMinGhostPriority)
                continue;
            BXVector3 centre;
            float radius = 0.0f;
            gpAPI3dObj->GetBSphere(ghost.Register.Object, nullptr, &centre, &radius);
            BXVector3 screen = Project(centre);
            // The sphere is tested only when its centre lies outside the zone. In that case the
            // call moves the point onto the border, and the score below is taken from there.
            if (!InZone(screen, minX, maxX, minY, maxY) &&
                !CheckBoundingVolumeInScreen(&screen, radius, maxX, minX, maxY, minY, false))
                continue;
            const BXVector3 landPos = ghost.LandPos.GetPos();
            if (AntiWebRushZone::IsInZone(&landPos))
                continue;
            const float score = CentreScore(screen.x, screen.y);
            // The first ghost that passes is always taken. After that a lower score is needed, so
            // on a tie the earlier one stays.
            if (found && !(score < best))
                continue;
            found = true;
            best = score;
            // The ghost is copied first, and then its screen values are replaced by those measured
            // with this request's camera.
            winner = ghost;
            winner.ScreenX = screen.x;
            winner.ScreenY = screen.y;
            winner.CentreScore = score;
            winner.BoundCentre = centre;
        }
    }
    if (!found || !winner.IsValid())
        return;
    // The land is converted once, for the final winner, and not for each ghost that led for a
    // while.
    winner.Land = ConvertToRealWebRushLand(winner.Register.LandType, winner);
    *out = winner;
}

// A candidate a kept result's screen spot already holds replaces it only
// when it ranks higher (and the result is not the preferred object's) or
// is the preferred object's; else it is dropped.
void WebRushGhostManager::HandleGhostRequest(WebRushGhostRequestData* request)
{
    // With a capacity of 0 the code below neither places a combat ghost nor appends a result.
    if (request->Ghosts == nullptr)
        request->Capacity = 0;
    StartRequest();
    // A forced object shuts out everything else: neither the registered objects nor the combat
    // ghosts are asked.
    const bool forced = ForcedObject.Object != kNoGameObjHandle;
    if (forced) {
        SelectForcedObjGhosts(0.0f, 1.0f, 0.0f, 1.0f, smuiMinGhostPriority);
    } else if (!smbCombatOnly) {
        CurrentDestinationGhost_MsgData dest;
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgGetDestination, &dest);
        SelectInteractiveObjGhosts2(0.0f, 1.0f, 0.0f, 1.0f, &dest, smuiMinGhostPriority);
    }
    // The combat ghost is searched only in the tap zone, while the object ghosts come from the
    // whole screen. It is put into slot 0 before the merging, so later candidates that overlap it
    // have to outrank it like any other result.
    if (!forced && request->Capacity > 0) {
        WebRushGhost combat;
        SelectCombatGhost(smfCenterTapZoneMinX, smfCenterTapZoneMaxX, smfCenterTapZoneMinY, smfCenterTapZoneMaxY,
                          &combat);
        if (combat.IsValid()) {
            request->Ghosts[0] = combat;
            request->Count = 1;
        }
    }
    // The order matters for the merging: of two overlapping candidates with equal priority,
    // neither of them preferred, the one handled first stays.
    ArrayUtil::Sort(Possible, CompareGhostsByCenterDistance);

    for (const WebRushPossibleGhost& candidate : Possible) {
        const WebRushGhost& ghost = candidate.Ghost;
        // The ray is cast only for candidates that need it and before the merging, so a hidden
        // ghost cannot push out a visible one.
        if (NeedsLineOfSight(ghost) && !HasLineOfSight(ghost))
            continue;
        bool duplicate = false;
        WebRushGhost* slot = nullptr;
        // The search goes on past an overlapping result that may not be replaced, since a later
        // one may still give up its slot. It stops at the first slot found.
        for (uint32_t i = 0; i < request->Count && slot == nullptr; ++i) {
            WebRushGhost& result = request->Ghosts[i];
            // Both directions have to be close. Points (0.2, 0.5) and (0.6, 0.9) differ by 0.4 in
            // each and count as one, while x values of 0.2 and 0.8 keep two results apart.
            if (std::fabs(result.ScreenX - ghost.ScreenX) >= kDuplicateDistance ||
                std::fabs(result.ScreenY - ghost.ScreenY) >= kDuplicateDistance)
                continue;
            duplicate = true;
            if ((result.Priority < ghost.Priority && result.Register.Object != request->Preferred) ||
                ghost.Register.Object == request->Preferred)
                slot = &result;
        }
        if (slot == nullptr && duplicate)
            continue;
        BU_ASSERT(request->Count <= request->Capacity, "a ghost request counts past its array");
        // A candidate that overlaps nothing is appended as long as there is room.
        if (slot == nullptr && request->Count < request->Capacity)
            slot = &request->Ghosts[request->Count++];
        if (slot == nullptr) {
            // The array is full, so a result of the lowest priority has to make way. With no
            // results at all the answer is -1 and the candidate is dropped.
            const int erased = FindGhostToErase(request);
            if (erased < 0)
                continue;
            slot = &request->Ghosts[erased];
        }
        *slot = ghost;
        // Done after the copy, because the conversion reads the ghost that is now in the slot.
        slot->Land = ConvertToRealWebRushLand(slot->Register.LandType, *slot);
    }
}

// --- The forced object ------------------------------------------------------------------------

void WebRushGhostManager::SelectForcedObjGhosts(float minX, float maxX, float minY, float maxY, uint32_t)
{
    // Works on a copy, so an offset computed below is not stored in ForcedObject. Unlike the table
    // walk, this path tests neither the enabled flag nor the ghost type nor the priority, whose
    // argument is unused.
    WebRushInteractiveObject item = ForcedObject;
    if (item.Object == kNoGameObjHandle || item.Params == nullptr)
        return;
    if (!AskAvailable(item) || !IsActiveChain(item.Object))
        return;
    // An offset that cannot be computed becomes zero, so the landing position falls on the anchor
    // itself.
    if (!item.AnimOffset.IsValid()) {
        BXVector3 offset;
        item.AnimOffset = ComputeAnimOffset(*item.Params, offset) ? offset : BXVector3::sZero;
    }
    PositionHelper aim;
    PositionHelper land;
    BXMatrix3 ori;
    // The position is worked out at each call, whether or not the flag for it is set.
    CalculateInteractiveGhostPosAndOri(item, &aim, &land, &ori);
    const BXVector3 landPoint = land.GetPos();
    BXVector3 heroBone;
    gpAPI3dObj->BoneGetWorldPos(mhHero, nullptr, HeroBone, nullptr, nullptr, nullptr, &heroBone);
    if (!InReach(*item.Params, landPoint, heroBone) || !InFrontOfCamera(landPoint))
        return;
    BXVector3 screen;
    BXVector3 centre;
    if (!ScreenPosition(item, landPoint, minX, maxX, minY, maxY, screen, centre))
        return;
    if (AntiWebRushZone::IsInZone(&landPoint))
        return;
    WebRushGhost ghost;
    if (!BuildGhost(item, aim, land, ori, screen, centre, ghost))
        return;
    // Has to follow BuildGhost, which sets the cut mode from the block's option.
    ghost.CutMode = kForcedCutMode;
    AddPossible(ghost);
}

// --- Transition hops --------------------------------------------------------------------------

bool WebRushGhostManager::TransitionRayClear(const BXVector3& start, const BXVector3& vector,
                                             const BXVector3& aimed) const
{
    // Tests one leg of a hop. No hit means clear, and so does a hit within 2 units of the aimed
    // point, since the ray may well end on the surface being aimed at.
    PSRayIntersectionIn ray;
    ray.start = start;
    ray.rayVector = vector;
    ray.radius = kHopRayRadius;
    ray.objectMask = kRayObjectFilter;
    ray.environmentMask = kRaySurfaceFilter;
    ray.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    PSRayIntersectionOut hit;
    if (gpAPIPhysic->RayIntersect(ray, hit) == 0)
        return true;
    return (BXVector3(hit.point) - aimed).SquaredLength() < kHopHitSquared;
}

void WebRushGhostManager::HandleGetTransitionGhosts(WebRushTransitionGhostData* data)
{
    // Looks for one stop between RefPos and the landing point of From. Without a suitable stop Out
    // is left untouched.
    if (data->From == nullptr || data->Out == nullptr)
        return;
    const WebRushGhost& from = *data->From;
    const BXVector3 far = from.LandPos.GetPos();
    const BXVector3 ref = data->RefPos;
    BXVector3 line = far - ref;
    const float length = std::sqrt(line.SquaredLength());
    line.Normalize();
    const float half = length * 0.5f;

    // Without the block (or its indoor twin) the wide limits serve.
    float cone = kHopWideCone;
    float pitchCone = kHopWideCone;
    float reach = kHopWideReach;
    // No block is used when the caller does not ask for limits, or when none is set for the
    // current place.
    const BaseArgs* limits = data->UseLimits == 0 ? nullptr : IsIndoors() ? IndoorParams : OutdoorParams;
    if (limits != nullptr) {
        // The block holds degrees and the tests below use radians. A missing angle reads as 0,
        // which closes the cone, while a missing reach of 0 allows stops near the ends.
        cone = limits->ReadField<float>(kLimitConeAngle, 0.0f) * skfDegToRad;
        pitchCone = limits->ReadField<float>(kLimitConeAngle2, 0.0f) * skfDegToRad;
        reach = limits->ReadField<float>(kLimitReach, 0.0f);
        // Outdoors, a far target in the air replaces both cones by the fixed 50 degrees. The reach
        // from the block stays.
        if (!IsIndoors() && from.Land == WEBRUSHLAND_AIR)
            cone = pitchCone = kHopAirCone;
    }

    BXVector3 heroUp;
    gpAPIGameObj->GetPos(PlayerData::smPlayerInfo.mhHero, nullptr, nullptr, &heroUp, nullptr, nullptr);
    float best = WebRushGhost::kUnsetX;
    WebRushGhost winner;
    bool found = false;
    for (PackageInteractiveObject& table : smInteractivePackages) {
        if (!IsSearched(table))
            continue;
        for (uint32_t i = 0; i < table.Count; ++i) {
            WebRushInteractiveObject& item = table.Items[i];
            const WebRushGhostParams& params = *item.Params;
            // The far target itself and the excluded object cannot be stops, and only objects
            // marked as transition targets are considered.
            if ((item.Flags & WebRushInteractiveObject::kFlagEnabled) == 0 || item.Object == from.Register.Object ||
                item.Object == data->Exclude || !params.Flag(WebRushGhostParams::kTransitionTarget) ||
                !IsActiveChain(item.Object))
                continue;
            // The object is active now: an offset left open at registration
            // is computed, never carried as infinity into the rush.
            if (!item.AnimOffset.IsValid()) {
                // The result is stored in the table, and clearing the flag tells the gathering
                // walk that nothing is pending any more.
                BXVector3 offset;
                item.AnimOffset = ComputeAnimOffset(params, offset) ? offset : BXVector3::sZero;
                item.Flags &= ~WebRushInteractiveObject::kFlagOffsetPending;
            }
            PositionHelper aim;
            PositionHelper land;
            BXMatrix3 ori;
            CalculateInteractiveGhostPosAndOri(item, &aim, &land, &ori);
            const BXVector3 point = land.GetPos();
            if (AntiWebRushZone::IsInZone(&point))
                return;
            const BXVector3 screen = Project(point);
            if (!(screen.x >= kHopScreenMin && screen.x < kHopScreenMax && screen.y >= kHopScreenMin &&
                  screen.y <= kHopScreenMax))
                continue;
            // Position of the stop along the line, measured from RefPos. With a length of 50 and a
            // reach of 10 it has to lie between 10 and 40.
            const float along = (point - ref) * line;
            if (!(along > reach && along < length - reach))
                continue;

            // The far half is judged from the far target looking back.
            const bool farHalf = along > half;
            // With a length of 50, a stop at 30 is in the far half. It is then measured from the
            // far target, 20 units back along the reversed line.
            const BXVector3 offset = farHalf ? point - far : point - ref;
            const BXVector3 wanted = farHalf ? -line : line;
            const float projected = farHalf ? length - along : along;
            BXVector3 dir = offset;
            // An offset of almost no length has no direction, and dividing by it would fail, so a
            // fixed axis takes its place.
            if (std::sqrt(dir.SquaredLength()) <= skfLengthEpsilon)
                dir = BXVector3::sUnitZ;
            else
                dir = dir * (1.0f / std::sqrt(dir.SquaredLength()));
            // Difference of the two angles from the vertical axis. Rounding can push a component
            // slightly past 1, where acos gives no number, hence the clamps.
            const float pitch =
                std::acos(std::clamp(dir.y, -1.0f, 1.0f)) - std::acos(std::clamp(wanted.y, -1.0f, 1.0f));
            const float yaw = WrapAngle(std::atan2(wanted.z, wanted.x) - std::atan2(dir.z, dir.x));
            // Sideways distance by Pythagoras: an offset of 25 with 20 along the line gives 15.
            // The lower bound of 0 catches small negative values from rounding before the root.
            const float lateral = std::sqrt(std::max(offset.SquaredLength() - projected * projected, 0.0f));
            if (lateral > kHopMaxLateral || std::fabs(pitch) > pitchCone || std::fabs(yaw) > cone)
                continue;
            // The value is signed, so the stop nearest to RefPos along the line wins. With half =
            // 25, stops at 12 and 26 give -13 and 1, and the first is taken. Testing this before
            // the rays saves casting them for stops that would lose anyway.
            if (!(along - half < best))
                continue;

            const BXVector3 aimedHop = point + ori.GetUp() * kHopLift;
            const BXVector3 aimedFar = far + from.LandOri.GetUp() * kHopLift;
            // Both legs have to be clear, from RefPos to the stop and from the stop to the far
            // target. The second ray is cast only if the first is clear.
            if (!TransitionRayClear(ref + heroUp * kHopLift, aimedHop - ref, aimedHop) ||
                !TransitionRayClear(aimedHop, aimedFar - point, aimedFar))
                continue;

            best = along - half;
            found = true;
            // Starts from an empty ghost, since the register flags are added with |= and those of
            // an earlier winner would otherwise remain.
            winner = WebRushGhost();
            winner.ScreenX = screen.x;
            winner.ScreenY = screen.y;
            winner.LandPos = land;
            winner.AimPos = aim;
            winner.LandOri = ori;
            winner.Type = params.Word(WebRushGhostParams::kGhostType);
            winner.CentreScore = CentreScore(screen.x, screen.y);
            WebRushDynamicGhostRegister& reg = winner.Register;
            reg.AnimOffset = item.AnimOffset;
            winner.Priority = params.Word(WebRushGhostParams::kPriority);
            reg.LandType = params.Word(WebRushGhostParams::kLandType);
            reg.AnimCue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE,
                                                             params.Name(WebRushGhostParams::kAnimCueCRC));
            // A stop is linked to its own object. Neither the linked name nor the message that
            // BuildGhost uses is consulted.
            reg.Object = reg.LinkedObject = item.Object;
            if (!params.Flag(WebRushGhostParams::kOption14))
                reg.Flags |= WebRushDynamicGhostRegister::kFlagOption14Zero;
            if (params.Flag(WebRushGhostParams::kOption38))
                reg.Flags |= WebRushDynamicGhostRegister::kFlagOption38;
            winner.Land = ConvertToRealWebRushLand(reg.LandType, winner);
            // Needs the type set above, as the interaction mode depends on it.
            SetGhostInteractObjs(winner, item);
        }
    }
    if (found)
        *data->Out = winner;
}

// --- The centre query -------------------------------------------------------------------------

// The query's candidates are kept apart from the request candidates: a
// ghost request while its rays are out must not change what they answer.
void WebRushGhostManager::HandleGetCenterGhost(WebRushGetCenterGhost_MsgData* msg)
{
    StartRequest();
    // Only a zone still at its default size is widened by the hero's speed. A zone set to another
    // size is used as it stands.
    const bool defaultZone =
        smfCenterTapZoneHeight == kResetZoneSize && smfCenterTapZoneWidth == kResetZoneSize / smfCamAspectRatio;
    if (defaultZone)
        SetCenterZoneByVel();
    CurrentDestinationGhost_MsgData dest;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgGetDestination, &dest);
    if (ForcedObject.Object != kNoGameObjHandle)
        SelectForcedObjGhosts(smfCenterTapZoneMinX, smfCenterTapZoneMaxX, smfCenterTapZoneMinY, smfCenterTapZoneMaxY,
                              smuiMinTapGhostPriority);
    else
        SelectInteractiveObjGhosts2(smfCenterTapZoneMinX, smfCenterTapZoneMaxX, smfCenterTapZoneMinY,
                                    smfCenterTapZoneMaxY, &dest, smuiMinTapGhostPriority);
    // Takes back the widening, so that it does not add up from query to query and requests in
    // between see the plain zone.
    if (defaultZone)
        ResetDefaultCenterZone();

    // The counters start again and the query gets a new number. Answers to rays of an earlier
    // query carry the old number and are ignored in HandleRaycastRequest.
    CenterRequests = 0;
    CenterAnswers = 0;
    CenterBest = kNoCandidate;
    ++CenterQuery;
    ArrayUtil::Sort(Possible, CompareGhostsByCenterDistance);
    // Copied in sorted order, so an index is also a rank and the smallest index seen is the best.
    // This needs kNoCandidate to be larger than any index.
    CenterCandidates.Clear();
    for (const WebRushPossibleGhost& candidate : Possible)
        CenterCandidates.PushBack(candidate);

    const BXVector3 camera = Cam.World.GetTranslation();
    for (uint32_t i = 0; i < CenterCandidates.GetCount(); ++i) {
        WebRushPossibleGhost& candidate = CenterCandidates[i];
        if (!NeedsLineOfSight(candidate.Ghost)) {
            // Candidates that need no sight count as seen at once and compete with the answers of
            // the rays still to come.
            CenterBest = std::min(CenterBest, i);
            continue;
        }
        const BXVector3 target = SightPoint(candidate.Ghost, true);
        BXVector3 toTarget = target - camera;
        // A target at the camera's own position gives no direction, and normalizing it would
        // divide by zero.
        if (std::sqrt(toTarget.SquaredLength()) <= skfLengthEpsilon)
            toTarget = BXVector3::sUnitZ;
        toTarget.Normalize();
        PSRayIntersectionIn ray = SightRay(camera + toTarget * kCentreRayStart, target);
        // The requester is the manager's own object, and the query number travels with the ray so
        // that its answer can be matched to this query.
        ray.requester = mhSelf;
        ray.userWord0 = CenterQuery;
        // A refused request is never answered: its candidate is not seen.
        const uint32_t id = gpAPIPhysic->RayIntersectRequest(ray);
        // A refused ray is not counted. If it were, CenterAnswers could never reach CenterRequests
        // and the query would stay open.
        if (id == 0)
            continue;
        candidate.RayState = id;
        ++CenterRequests;
    }
    // Tells the caller whether to wait. With rays out the result follows later through
    // AnswerCenter; without any it is filled in below, and if nothing was found the ghost in the
    // message stays as it was.
    msg->Pending = CenterRequests != 0 ? 1 : 0;
    if (CenterRequests != 0 || CenterBest == kNoCandidate)
        return;
    msg->Ghost = CenterCandidates[CenterBest].Ghost;
    msg->Ghost.Land = ConvertToRealWebRushLand(msg->Ghost.Register.LandType, msg->Ghost);
}

void WebRushGhostManager::HandleRaycastRequest(const PSRayIntersectionOut* answer)
{
    // Drops answers of older queries and any beyond the number of rays sent.
    if (answer->userWord0 != CenterQuery || CenterAnswers >= CenterRequests)
        return;
    // Counted before the candidate is looked up, so the query comes to its end even if no
    // candidate matches the ray.
    ++CenterAnswers;
    for (uint32_t i = 0; i < CenterCandidates.GetCount(); ++i) {
        const WebRushPossibleGhost& candidate = CenterCandidates[i];
        if (candidate.RayState != answer->requestNumber)
            continue;
        const WebRushGhost& ghost = candidate.Ghost;
        // For the land type that accepts near hits, the distance is measured to the landing point
        // itself and not to the lifted point the ray was aimed at.
        const BXVector3 target = SightPoint(ghost, ghost.Register.LandType != kNearHitLandType);
        // Answers may arrive in any order. If candidate 2 is seen first and candidate 0 later, the
        // minimum still ends at 0.
        if (Seen(ghost, *answer, target, kNearHitSquaredDelayed))
            CenterBest = std::min(CenterBest, i);
        break;
    }
    // The result goes out only with the last answer, because a better candidate could still be
    // waiting for its ray.
    if (CenterAnswers == CenterRequests)
        AnswerCenter(CenterBest);
}

void WebRushGhostManager::AnswerCenter(uint32_t index)
{
    WebRushGhost ghost;
    // When no candidate was seen, the ghost keeps its initial state and is posted all the same, so
    // the receiver learns that the query is over.
    if (index != kNoCandidate) {
        ghost = CenterCandidates[index].Ghost;
        ghost.Land = ConvertToRealWebRushLand(ghost.Register.LandType, ghost);
    }
    gpAPILogic->PostMessage(ContextualManagerObject, nullptr, kMsgCenterGhost, &ghost, sizeof(ghost),
                            ENGINE_STATE_CURRENT_PHASE);
}
