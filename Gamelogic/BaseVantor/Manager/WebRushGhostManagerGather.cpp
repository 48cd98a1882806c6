// Candidate gathering: the camera snapshot, the screen zones, the position
// of a moving target and the walk over the tables that turns registered
// objects into candidate ghosts.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseGameplay/Objects/AntiWebRushZone.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Speed widening of the tap zone: per unit of speed, at most this much.
constexpr float kSpeedWidenRate = 0.0125f;
// The full widening is reached at a speed of 80, because 80 * 0.0125 = 1. At a speed of 40 the
// factor is 0.5 and each vertical border moves out by 0.1 of the screen.
constexpr float kSpeedWiden = 0.2f;
// The never-offered ghost type, the surface type and the type whose
// interaction mode 0 means the object itself.
constexpr uint32_t kHiddenType = 5;
constexpr uint32_t kSurfaceType = 3;
constexpr uint32_t kObjectInteractType = 10;
constexpr uint32_t kNoInteractType = 2;
// Land types a surface ghost may use indoors only when allowed.
constexpr uint32_t kOutdoorLandTypes[] = {11, 4, 0, 5};
// A surface ghost parallel to the hero's ground within this squared
// distance is dropped, unless the hero stands upright over one of the
// two land types.
constexpr float kParallelDot = 1.0f;
// A squared distance of 100 means 10 units between the hero's bone and the landing point.
constexpr float kParallelSquaredDistance = 100.0f;
// For a unit up axis, a y above 0.6 means a tilt of less than about 53 degrees from the vertical.
constexpr float kUprightY = 0.6f;
constexpr uint32_t kUprightLandTypes[] = {7, 8};
// Interaction modes: the object, its parent, the named objects.
constexpr uint32_t kInteractSelf = 1;
constexpr uint32_t kInteractParent = 2;
constexpr uint32_t kInteractNamed = 3;
// The name count is cut to its low byte before it is capped, so 258 names would be read as 2. The
// result ends up in an 8-bit InteractCount.
constexpr uint32_t kInteractCountMask = 0xFF;
// Cut mode when the block's Option84 is clear.
constexpr uint8_t kDefaultCutMode = 2;

// All four borders belong to the zone, so a point that was clamped exactly onto a border still
// counts as inside.
bool InZone(const BXVector3& s, float minX, float maxX, float minY, float maxY)
{
    return s.x >= minX && s.x <= maxX && s.y >= minY && s.y <= maxY;
}

// Squared distance on screen from the centre. No root is taken, so limits compared with it have to
// be squared as well. The aspect ratio is not applied: an offset of 0.1 weighs the same in x and
// in y.
float CentreScore(const BXVector3& s)
{
    const float dx = s.x - WebRushGhostManager::kScreenCentre;
    const float dy = s.y - WebRushGhostManager::kScreenCentre;
    return dx * dx + dy * dy;
}

// Builds the orientation row by row from the world axes of a bone or of the whole object. The
// index is read only when bone is true, so a caller without a bone may pass the no-bone value.
BXMatrix3 Axes(GameObjHandle object, bool bone, uint32_t index)
{
    BXVector3 axes[3];
    if (bone)
        gpAPI3dObj->BoneGetWorldPos(object, nullptr, index, &axes[0], &axes[1], &axes[2], nullptr);
    else
        gpAPIGameObj->GetPos(object, nullptr, &axes[0], &axes[1], &axes[2], nullptr);
    BXMatrix3 ori;
    for (int row = 0; row < 3; ++row)
        ori.SetRow(row, axes[row]);
    return ori;
}

} // namespace

// --- Camera and zones -------------------------------------------------------------------------

void WebRushGhostManager::InitCamInfo()
{
    // The snapshot takes in the aspect ratio and the maximum distance, so both have to be up to
    // date before this call. StartRequest keeps that order.
    Cam.Take(smfCamAspectRatio, smfCheckMaxDistance);
}

BXVector3 WebRushGhostManager::Project(const BXVector3& point) const
{
    return Cam.Project(point);
}

void WebRushGhostManager::SetTapCenterZone(float, float height, float centreX, float centreY)
{
    // The first argument is ignored and the width follows from the height, so that the zone keeps
    // its shape on any screen. A height of 0.5 at a ratio of 2 gives a width of 0.25, while a
    // height of exactly 1 means the full width.
    const float width = height == 1.0f ? 1.0f : height / smfCamAspectRatio;
    smfCenterTapZoneWidth = std::clamp(width, 0.0f, 1.0f);
    smfCenterTapZoneHeight = std::clamp(height, 0.0f, 1.0f);
    // The borders are cut at the screen edge, but the stored width is not reduced with them. A
    // width of 0.4 centred at x = 0.1 gives the range 0 to 0.3, and the width field still says
    // 0.4.
    smfCenterTapZoneMinX = std::max(centreX - width * 0.5f, 0.0f);
    smfCenterTapZoneMaxX = std::min(centreX + width * 0.5f, 1.0f);
    smfCenterTapZoneMinY = std::max(centreY - height * 0.5f, 0.0f);
    smfCenterTapZoneMaxY = std::min(centreY + height * 0.5f, 1.0f);
}

void WebRushGhostManager::SetCenterZoneByVel()
{
    // The hero's speed is taken from the distance to the position stored at the previous call. On
    // the first call that position is invalid and is set to the current one, which gives a speed
    // of zero.
    const BXVector3 position = PlayerData::GetHeroPos().GetTranslation();
    if (!LastHeroPos.IsValid())
        LastHeroPos = position;
    const float dt = gpAPIEngine->GetDeltaTime(DELTA_STEP);
    // A frame without time moves nothing: no widening.
    const float speed = dt > 0.0f ? std::sqrt((position - LastHeroPos).SquaredLength()) / dt : 0.0f;
    const float widen = kSpeedWiden * std::clamp(speed * kSpeedWidenRate, 0.0f, 1.0f);
    // The horizontal part is divided by the aspect ratio, so the margin looks equally wide on all
    // sides. The borders are changed in place and would grow with each call, which is why
    // HandleGetCenterGhost lays the default zone again after its search. They may also lie outside
    // 0 to 1 here.
    smfCenterTapZoneMaxX += widen / smfCamAspectRatio;
    smfCenterTapZoneMinX -= widen / smfCamAspectRatio;
    smfCenterTapZoneMaxY += widen;
    smfCenterTapZoneMinY -= widen;
    LastHeroPos = position;
}

bool WebRushGhostManager::CheckBoundingVolumeInScreen(BXVector3* screen, float size, float maxX, float minX, float maxY,
                                                      float minY, bool) const
{
    // Packs the camera snapshot into a lens so that the test itself can stay static. The last
    // argument has no effect. The screen point is both input and output and may come back moved.
    const ScreenLens lens{Cam.DepthDecode[0], Cam.DepthDecode[1], Cam.Near, Cam.Fov, smfCamAspectRatio};
    return CheckSphereInScreen(screen, size, maxX, minX, maxY, minY, lens);
}

bool WebRushGhostManager::CheckSphereInScreen(BXVector3* screen, float size, float maxX, float minX, float maxY,
                                              float minY, const ScreenLens& lens)
{
    const float far = smfCheckMaxDistance;
    // Turns the depth value in screen->z back into a distance, then maps 0..far onto near..far. A
    // decoded distance of 0 becomes the near plane, and one equal to the maximum distance stays
    // there.
    const float distance = lens.DepthDecode0 / (screen->z - lens.DepthDecode1);
    const float viewDistance = lens.Near + (distance / far) * (far - lens.Near);
    // Height of the visible area at that distance. With a field of view of 90 degrees and a
    // distance of 10 it is 20 units, so a sphere of size 2 reaches 0.1 of the screen up and down.
    const float height = 2.0f * viewDistance * std::tan(lens.Fov * 0.5f);
    const float halfY = size / height;
    const float halfX = (size * 0.5f) / (height * lens.Aspect);

    // One axis: a point outside the range is moved onto the border when
    // the sphere reaches over it.
    auto clampAxis = [](float value, float half, float lo, float hi, float& out) {
        out = value;
        // With hi = 1 and half = 0.1, a value of 1.05 is moved to 1 and passes since 0.95 lies
        // inside. A value of 1.2 fails since 1.1 is still outside.
        if (value > hi) {
            out = hi;
            return value - half <= hi;
        }
        if (value < lo) {
            out = lo;
            return value + half >= lo;
        }
        return true;
    };
    // The results are collected in locals and written back only when both axes pass. A rejected
    // point therefore keeps its coordinates, which ScreenPosition relies on when it ignores the
    // answer.
    float x = 0.0f;
    float y = 0.0f;
    if (!clampAxis(screen->y, halfY, minY, maxY, y) || !clampAxis(screen->x, halfX, minX, maxX, x))
        return false;
    screen->x = x;
    screen->y = y;
    return true;
}

// --- Position of a target ---------------------------------------------------------------------

void WebRushGhostManager::CalculateInteractiveGhostPosAndOri(const WebRushInteractiveObject& item, PositionHelper* aim,
                                                             PositionHelper* land, BXMatrix3* ori)
{
    const WebRushGhostParams& params = *item.Params;
    // Objects with this flag give their own positions and orientation by message, and the bone
    // search below is skipped. Without a separate landing position, the aim position serves for
    // both.
    if (params.Flag(WebRushGhostParams::kAskPosition)) {
        WebRushGhostData data;
        gpAPILogic->SendMessage(item.Object, nullptr, kMsgGetGhostData, &data);
        *ori = data.LandOri;
        *land = data.HasLandPos != 0 ? data.LandPos : data.AimPos;
        *aim = data.AimPos;
        return;
    }

    const uint32_t count = params.NameCount(WebRushGhostParams::kAnchorBones);
    const BXVector3 heroPos = PlayerData::GetHeroPos().GetTranslation();
    // Stays at the no-bone value when the list is empty, no bone is found or none passes the angle
    // test. The object's own position and axes are used then.
    uint32_t chosen = PositionHelper::kuiNoBone;
    float nearest = skfMaxFloat;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t bone =
            gpAPI3dObj->FindBoneIndexFromCRC(item.Object, nullptr, params.NameAt(WebRushGhostParams::kAnchorBones, i));
        if (bone >= PositionHelper::kuiNoBone)
            continue;
        // A single anchor bone is taken as it is, without looking at angle or distance. The choice
        // below matters only between several.
        if (count == 1) {
            chosen = bone;
            break;
        }
        BXVector3 axes[3];
        BXVector3 position;
        gpAPI3dObj->BoneGetWorldPos(item.Object, nullptr, bone, &axes[0], &axes[1], &axes[2], &position);
        // Points from the hero to the bone, so a small angle means that the bone's third axis
        // points away from the hero, along his line of approach.
        const BXVector3 toBone = position - heroPos;
        BXVector3 up = axes[1];
        up.Normalize();
        const float angle = std::fabs(MathUtil::Get2DVectorAngle(axes[2], toBone, up));
        const float distance = toBone.SquaredLength();
        // Each bone covers an equal share of the circle: with 4 names the limit is 45 degrees to
        // either side. Names that match no bone still count in the divisor. Among the bones that
        // pass, the nearest to the hero wins.
        if (angle <= skfPi / static_cast<float>(count) && distance < nearest) {
            nearest = distance;
            chosen = bone;
        }
    }

    const bool onBone = chosen != PositionHelper::kuiNoBone;
    *ori = Axes(item.Object, onBone, chosen);
    // AnimOffset is kept in the target's own axes and is turned into world space here. Only the
    // landing position gets it; the aim position stays on the bone or object itself.
    const BXVector3 offset = item.AnimOffset * *ori;
    aim->Init(item.Object, chosen, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    land->Init(item.Object, chosen, &offset, Enums::POSITIONOFFSET_WORLD, nullptr);
}

// --- Gathering --------------------------------------------------------------------------------

bool WebRushGhostManager::IsSearched(const PackageInteractiveObject& table)
{
    // The manager's own table is open at all times, while a package's table is searched only as
    // long as that package is activated.
    return table.PackageId == PackageInteractiveObject::kOwnPackage || gpAPIPackage->IsActivated(table.PackageId);
}

bool WebRushGhostManager::IsActiveChain(GameObjHandle object)
{
    // A single inactive ancestor hides the object, even if the object itself is active. An empty
    // handle passes, because there is no link to test.
    for (GameObjHandle link = object; link != kNoGameObjHandle; link = gpAPIGameObj->GetParent(link, nullptr))
        if (!gpAPIGameObj->IsActive(link, nullptr))
            return false;
    return true;
}

bool WebRushGhostManager::AskAvailable(const WebRushInteractiveObject& item)
{
    if (!item.Params->Flag(WebRushGhostParams::kAskObject))
        return true;
    // Preset to available, so an object that does not write an answer is still offered.
    uint8_t available = 1;
    gpAPILogic->SendMessage(item.Object, nullptr, kMsgIsAvailable, &available);
    return available != 0;
}

bool WebRushGhostManager::InReach(const WebRushGhostParams& params, const BXVector3& land,
                                  const BXVector3& heroBone) const
{
    // Limits from the block replace the general ones one by one, depending on their flags. A
    // landing point exactly at either limit is still in reach: with a maximum of 30, a squared
    // distance of 900 passes.
    const float squared = (land - heroBone).SquaredLength();
    const float maxDistance = params.Float(WebRushGhostParams::kMaxDistance);
    const float minDistance = params.Float(WebRushGhostParams::kMinDistance);
    const float maxSquared =
        params.Flag(WebRushGhostParams::kUseMaxDistance) ? maxDistance * maxDistance : smfCheckMaxSquaredDistance;
    const float minSquared =
        params.Flag(WebRushGhostParams::kUseMinDistance) ? minDistance * minDistance : smfCheckMinSquaredDistance;
    return !(squared > maxSquared) && !(squared < minSquared);
}

bool WebRushGhostManager::InFrontOfCamera(const BXVector3& land) const
{
    // The sign of the projection on the camera's view axis tells front from back. The test is
    // needed on its own, since a point behind the camera can still project to coordinates inside
    // the screen.
    return (land - Cam.World.GetTranslation()) * Cam.World.GetRow(BXMatrix3::kAtRow) >= 0.0f;
}

bool WebRushGhostManager::ScreenPosition(const WebRushInteractiveObject& item, const BXVector3& land, float minX,
                                         float maxX, float minY, float maxY, BXVector3& screen, BXVector3& centre) const
{
    if (!item.Params->Flag(WebRushGhostParams::kUseBoundingSphere)) {
        screen = Project(land);
        // The invalid centre marks a ghost that was judged by its landing point and has no
        // bounding sphere.
        centre = BXVector3::sInvalid;
        return InZone(screen, minX, maxX, minY, maxY);
    }
    const GameObjHandle bound = item.Target != kNoGameObjHandle ? item.Target : item.Object;
    float radius = 0.0f;
    gpAPI3dObj->GetBSphere(bound, nullptr, &centre, &radius);
    screen = Project(centre);
    // Normally the sphere only has to reach into the zone, and the point is then moved onto the
    // border. While the selector is active, the sphere's centre itself has to lie in the zone.
    if (!PlayerData::mbIsWebRushSelectorActive)
        return CheckBoundingVolumeInScreen(&screen, radius, maxX, minX, maxY, minY, false);
    if (!InZone(screen, minX, maxX, minY, maxY))
        return false;
    // The answer is ignored because the zone test has already passed. The call matters for its
    // side effect: a sphere reaching into the centre zone gets its point moved onto that zone's
    // border, and the centre score is taken from there.
    CheckBoundingVolumeInScreen(&screen, radius, smfCenterZoneMaxX, smfCenterZoneMinX, smfCenterZoneMaxY,
                                smfCenterZoneMinY, false);
    return true;
}

void WebRushGhostManager::SetGhostInteractObjs(WebRushGhost& ghost, const WebRushInteractiveObject& item)
{
    // This type keeps the register's initial interaction fields, as does any mode not handled
    // below.
    if (ghost.Type == kNoInteractType)
        return;
    const WebRushGhostParams& params = *item.Params;
    uint32_t mode = params.Word(WebRushGhostParams::kInteractMode);
    if (ghost.Type == kObjectInteractType && mode == 0)
        mode = kInteractSelf;
    WebRushDynamicGhostRegister& reg = ghost.Register;
    if (mode == kInteractSelf) {
        reg.InteractObjs[0] = item.Object;
        reg.InteractCount = 1;
    } else if (mode == kInteractParent) {
        const GameObjHandle parent = gpAPIGameObj->GetParent(item.Object, nullptr);
        reg.InteractObjs[0] = parent;
        // Without a parent the count is 0, so the empty handle in slot 0 is not taken for an
        // object.
        reg.InteractCount = parent != kNoGameObjHandle ? 1 : 0;
    } else if (mode == kInteractNamed) {
        // The cap keeps the loop inside InteractObjs. The final count is the number of names used,
        // not of objects found.
        const uint32_t count = std::min(params.NameCount(WebRushGhostParams::kInteractNames) & kInteractCountMask,
                                        WebRushDynamicGhostRegister::kMaxInteractObjs);
        for (uint32_t i = 0; i < count; ++i)
            reg.InteractObjs[i] =
                gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, params.NameAt(WebRushGhostParams::kInteractNames, i));
        reg.InteractCount = static_cast<uint8_t>(count);
    }
}

bool WebRushGhostManager::BuildGhost(const WebRushInteractiveObject& item, const PositionHelper& aim,
                                     const PositionHelper& land, const BXMatrix3& ori, const BXVector3& screen,
                                     const BXVector3& centre, WebRushGhost& ghost) const
{
    // Returns false as soon as the ghost is too far from the centre. The ghost is then only half
    // filled and has to be thrown away. Land is not set here; the callers that hand out a ghost
    // convert it afterwards.
    const WebRushGhostParams& params = *item.Params;
    ghost.ScreenX = screen.x;
    ghost.ScreenY = screen.y;
    ghost.LandPos = land;
    ghost.AimPos = aim;
    ghost.LandOri = ori;
    ghost.Type = params.Word(WebRushGhostParams::kGhostType);
    ghost.BoundCentre = centre;
    ghost.Option74 = params.Flag(WebRushGhostParams::kOption74) ? 1 : 0;
    ghost.CentreScore = CentreScore(screen);
    const float maxCentre = params.Float(WebRushGhostParams::kMaxCentreDistance);
    // The limit is a plain distance and the score a squared one, hence the product. With a limit
    // of 0.3, offsets of 0.2 and 0.2 give 0.08 and pass under 0.09. Leaving here also saves the
    // lookups below.
    if (ghost.CentreScore > maxCentre * maxCentre)
        return false;

    WebRushDynamicGhostRegister& reg = ghost.Register;
    reg.AnimOffset = item.AnimOffset;
    ghost.Priority = params.Word(WebRushGhostParams::kPriority);
    reg.LandType = params.Word(WebRushGhostParams::kLandType);
    reg.AnimCue =
        gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, params.Name(WebRushGhostParams::kAnimCueCRC));
    reg.Object = item.Object;
    const uint32_t linkedName = params.Name(WebRushGhostParams::kLinkedObjectCRC);
    reg.LinkedObject = linkedName != WebRushGhostParams::kNoName
                           ? gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, linkedName)
                           : kNoGameObjHandle;
    // Covers both a missing name and a name that matches no object, so the link falls back to the
    // target itself.
    if (reg.LinkedObject == kNoGameObjHandle)
        reg.LinkedObject = item.Object;

    const uint32_t paths = std::min(params.PathPointCount(), WebRushGhost::kMaxPaths);
    for (uint32_t i = 0; i < paths; ++i)
        ghost.Paths[i] = params.PathPointAt(i);
    ghost.PathCount = paths;

    // Has to come after the fallback: the object may overwrite the link, and if it writes nothing
    // the handle found above remains.
    if (params.Flag(WebRushGhostParams::kAskLinkedObject))
        gpAPILogic->SendMessage(item.Object, nullptr, kMsgGetLinkedObject, &reg.LinkedObject);
    // This flag is inverted: it is set when the option is clear.
    if (!params.Flag(WebRushGhostParams::kOption14))
        reg.Flags |= WebRushDynamicGhostRegister::kFlagOption14Zero;
    if (params.Flag(WebRushGhostParams::kOption38))
        reg.Flags |= WebRushDynamicGhostRegister::kFlagOption38;
    ghost.Option78 = params.Flag(WebRushGhostParams::kOption78) ? 1 : 0;
    ghost.CutMode = params.Flag(WebRushGhostParams::kOption84) ? 0 : kDefaultCutMode;
    // Reads ghost.Type, so it has to run after the type has been set above.
    SetGhostInteractObjs(ghost, item);
    // The same choice of object as in ScreenPosition, so the ghost refers to the object whose
    // sphere was tested.
    if (params.Flag(WebRushGhostParams::kUseBoundingSphere))
        ghost.BoundObject = item.Target != kNoGameObjHandle ? item.Target : item.Object;
    ghost.MarkerScale = params.Float(WebRushGhostParams::kMarkerScale);
    return true;
}

void WebRushGhostManager::AddPossible(const WebRushGhost& ghost)
{
    // Once the list is full, further candidates are dropped whatever their score. Sorting comes
    // later, so the order of the tables decides who gets in.
    if (Possible.IsFull())
        return;
    WebRushPossibleGhost candidate;
    candidate.Ghost = ghost;
    Possible.PushBack(candidate);
}

void WebRushGhostManager::SelectInteractiveObjGhosts2(float minX, float maxX, float minY, float maxY,
                                                      const CurrentDestinationGhost_MsgData* dest, uint32_t minPriority)
{
    // Distances are measured from this bone of the hero rather than from his origin.
    BXVector3 heroBone;
    gpAPI3dObj->BoneGetWorldPos(mhHero, nullptr, HeroBone, nullptr, nullptr, nullptr, &heroBone);
    BXVector3 heroUp;
    gpAPIGameObj->GetPos(mhHero, nullptr, nullptr, &heroUp, nullptr, nullptr);
    // Preset to not busy, which holds if the hero writes no answer.
    uint8_t heroBusy = 0;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroBusy, &heroBusy);

    for (PackageInteractiveObject& table : smInteractivePackages) {
        if (!IsSearched(table))
            continue;
        for (uint32_t i = 0; i < table.Count; ++i) {
            WebRushInteractiveObject& item = table.Items[i];
            const WebRushGhostParams& params = *item.Params;
            // Neither the target the hero is heading for nor the one before it is offered again.
            // Callers without a destination may pass null.
            if (dest != nullptr && (item.Object == dest->Destination || item.Object == dest->Previous))
                continue;
            const uint32_t type = params.Word(WebRushGhostParams::kGhostType);
            const uint32_t landType = params.Word(WebRushGhostParams::kLandType);
            if ((item.Flags & WebRushInteractiveObject::kFlagEnabled) == 0 || type == kHiddenType ||
                params.Word(WebRushGhostParams::kPriority) < minPriority)
                continue;
            if (IsIndoors() && type == kSurfaceType && !params.Flag(WebRushGhostParams::kAllowIndoors) &&
                std::find(std::begin(kOutdoorLandTypes), std::end(kOutdoorLandTypes), landType) !=
                    std::end(kOutdoorLandTypes))
                continue;
            // While the hero is busy the offset stays pending and the item is tried again at a
            // later request. The item is a reference into the table, so changes made to it last
            // beyond this request.
            if ((item.Flags & WebRushInteractiveObject::kFlagOffsetPending) != 0 && heroBusy == 0)
                InitAnimOffset(item);

            PositionHelper aim;
            PositionHelper land;
            BXMatrix3 ori;
            // Targets with this flag are worked out anew at each request, while the others use the
            // position and orientation stored in the table.
            if ((item.Flags & WebRushInteractiveObject::kFlagPositionAtUse) != 0) {
                CalculateInteractiveGhostPosAndOri(item, &aim, &land, &ori);
            } else {
                aim = land = item.Position;
                ori = item.Orientation;
            }
            const BXVector3 landPoint = land.GetPos();
            if (!InReach(params, landPoint, heroBone) || !InFrontOfCamera(landPoint))
                continue;
            if (type == kSurfaceType) {
                const bool upright = heroUp.y > kUprightY &&
                                     std::find(std::begin(kUprightLandTypes), std::end(kUprightLandTypes), landType) !=
                                         std::end(kUprightLandTypes);
                // For unit vectors a dot product of 1 means that both up axes coincide. Such a
                // surface within 10 units of the hero is dropped, unless the upright exception
                // above holds.
                if (!upright && ori.GetUp() * heroUp >= kParallelDot &&
                    (landPoint - heroBone).SquaredLength() < kParallelSquaredDistance)
                    continue;
            }
            BXVector3 screen;
            BXVector3 centre;
            if (!ScreenPosition(item, landPoint, minX, maxX, minY, maxY, screen, centre))
                continue;
            if (AntiWebRushZone::IsInZone(&landPoint))
                return;
            // The message and the walk over the parents come after the geometric tests, so they
            // run only for targets that could be shown.
            if (!AskAvailable(item))
                continue;
            if (!IsActiveChain(item.Object)) {
                // Written to the table entry itself, so the finding outlives this search.
                item.Flags |= WebRushInteractiveObject::kFlagFoundInactive;
                continue;
            }
            // A new ghost for each target. BuildGhost adds flags with |= and leaves some fields
            // alone, so a reused one would carry over values.
            WebRushGhost ghost;
            if (BuildGhost(item, aim, land, ori, screen, centre, ghost))
                AddPossible(ghost);
        }
    }
}
