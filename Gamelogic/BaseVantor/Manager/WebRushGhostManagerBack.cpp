// The rush-back and retreat searches: targets behind the hero (outdoors the
// best aligned with the look back, indoors the highest), and for a retreat
// a high target in front of the camera, rush-back targets first.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Util/StaticArray.h"

namespace {

using BackObj = WebRushGhostManager::WebRushBackObj;

constexpr float kfHalfPi = 1.5707964f;
// The look-back view: from this hero bone, pitched, wide and short.
constexpr uint32_t kLookBackBone = 0xA710E6BB;
// About 35 degrees, in radians. InitWebRushBackCamInfo tilts the view upward by it.
constexpr float kfLookBackPitch = 0.61086524f;
constexpr float kfLookBackFov = 2.268928f;
constexpr float kfLookBackFar = 150.0f;
// Rush-back candidates: nearer than this are skipped, as are those less
// aligned with the look back (outdoors) or steeper downward.
constexpr float kfBackMinDistance = 2.0f;
constexpr float kfOutdoorMinScore = 0.5f;
constexpr float kfIndoorMinScore = 0.0f;
// About 75 degrees below the horizon, in radians.
constexpr float kfMaxDownAngle = 1.309f;
// Retreat candidates: at least this far from the camera and this much in
// its view.
constexpr float kfRetreatMinDistance = 3.0f;
// Cosine of the angle to the camera's look direction: 0.2 keeps targets up to about 78 degrees off
// it.
constexpr float kfRetreatMinFacing = 0.2f;
// Entries skipped by every search, and those only in a retreat's first
// list or none.
constexpr uint32_t kSkippedLandType = 8;
constexpr uint32_t kSkippedRetreatGhostType = 4;
constexpr uint32_t kFirstListOnlyLandType = 1;
// The way to a candidate: a swept ray to a point one unit over it; a hit
// counts when it lies at the candidate.
constexpr float kfBackRayRadius = 0.2f;
constexpr float kfRetreatRayRadius = 0.25f;
constexpr float kfRetreatRayStart = 0.25f;
constexpr float kfNearOrigin = 1e-6f;
constexpr uint32_t kBackRayFlags = 0x41;
constexpr uint32_t kRetreatRayFlags = 0x40;
constexpr uint32_t kRayObjectMask = 0x1000042;
constexpr uint32_t kRayEnvironmentMask = 0x10090001;
constexpr uint32_t kRayObjectExclusion = 0x280;
// A squared distance: 0.15 units, squared. A hit 0.1 away gives 0.01 and counts as at the
// candidate, one 0.2 away gives 0.04 and blocks the way.
constexpr float kfHitAtCandidate = 0.0225f;
// Surface bits of a hit: refused, accepted.
constexpr uint32_t kSurfaceRefused = 0x80000 | 0x10000;
constexpr uint32_t kSurfaceAccepted = 0x4;
// Land types that a hit without either bit refuses.
constexpr uint32_t kPerchLandType = 4;
constexpr uint32_t kWallNearLandType = 6;

BXVector3 Normalised(BXVector3 v)
{
    v.TryNormalize();
    return v;
}

// The object's three axes become the matrix rows in order, which is the layout GetUp and LandOri
// rely on later.
void ObjectFrame(GameObjHandle object, BXVector3& position, BXMatrix3& ori)
{
    BXVector3 axes[3];
    gpAPIGameObj->GetPos(object, nullptr, &axes[0], &axes[1], &axes[2], &position);
    for (int row = 0; row < 3; ++row)
        ori.SetRow(row, axes[row]);
}

// Walks every searched entry that is enabled, not of the skipped land type
// and active with its parents.
template <class Fn>
void ForEachCandidate(Fn&& fn)
{
    for (const PackageInteractiveObject& table : WebRushGhostManager::GetInteractiveObjects()) {
        if (!WebRushGhostManager::IsSearched(table))
            continue;
        for (uint32_t i = 0; i < table.Count; ++i) {
            const WebRushInteractiveObject& item = table.Items[i];
            // The null test must come first: the land type is read through Params here, and the
            // callbacks use Params without testing it again.
            if (item.Params == nullptr || (item.Flags & WebRushInteractiveObject::kFlagEnabled) == 0 ||
                item.Params->Word(WebRushGhostParams::kLandType) == kSkippedLandType)
                continue;
            // Climbs from the object through its parents, so a target under a switched-off parent
            // is skipped even when it is active itself.
            bool active = true;
            for (GameObjHandle link = item.Object; link != kNoGameObjHandle && active;
                 link = gpAPIGameObj->GetParent(link, nullptr))
                active = gpAPIGameObj->IsActive(link, nullptr);
            if (active)
                fn(item);
        }
    }
}

// The candidate as a ghost at a fixed point.
WebRushGhost BackGhost(const BackObj& c)
{
    // Land is not filled in here. Callers run ConvertToRealWebRushLand on the finished ghost,
    // because that call may also change the landing orientation set below.
    const WebRushGhostParams& params = *c.Item->Params;
    WebRushGhost ghost;
    ghost.Type = params.Word(WebRushGhostParams::kGhostType);
    ghost.Register.Reset();
    ghost.AimPos.Init(c.Pos);
    ghost.LandPos.Init(c.Pos);
    ghost.LandOri = c.Ori;
    ghost.Priority = params.Word(WebRushGhostParams::kPriority);
    ghost.Register.LandType = params.Word(WebRushGhostParams::kLandType);
    ghost.Register.AnimCue =
        gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, params.Name(WebRushGhostParams::kAnimCueCRC));
    ghost.Register.Object = c.Item->Object;
    ghost.Register.LinkedObject = c.Item->Object;
    return ghost;
}

// Whether the way to the candidate is free: nothing hit, or a hit at the
// candidate on a surface that takes it.
bool WayIsFree(const BackObj& c, const BXVector3& start, const BXVector3& end, float radius, uint32_t flags)
{
    // The ray spans exactly start to end, since rayVector carries the full length and not a
    // direction. Obstacles beyond end are therefore not considered.
    PSRayIntersectionIn ray;
    ray.start = start;
    ray.rayVector = end - start;
    ray.radius = radius;
    ray.flags = flags;
    ray.objectMask = kRayObjectMask;
    ray.environmentMask = kRayEnvironmentMask;
    ray.objectExclusionMask = kRayObjectExclusion;
    // The rush-back rays start at a bone of the hero, so without this the hero could block the way
    // to every target.
    ray.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    ray.requester = PSRayIntersectionIn::kCallingObject;
    PSRayIntersectionOut hit;
    if (gpAPIPhysic->RayIntersect(ray, hit) == PSRayIntersectionOut::kResultNone)
        return true;
    // The ray ends above the candidate, so touching the surface the target sits on is normal. Only
    // a hit elsewhere means that something stands in between.
    if ((BXVector3(hit.point) - c.Pos).SquaredLength() > kfHitAtCandidate)
        return false;
    // Surface bits are judged for environment hits only; another kind of hit at the candidate is
    // accepted as it is.
    if (hit.result != PSRayIntersectionOut::kResultEnvironment)
        return true;
    // The refusing bits are tested first, so a surface carrying both kinds of bit is refused.
    if ((hit.collisionFlags & kSurfaceRefused) != 0)
        return false;
    if ((hit.collisionFlags & kSurfaceAccepted) != 0)
        return true;
    const uint32_t land = c.Item->Params->Word(WebRushGhostParams::kLandType);
    return land != kPerchLandType && land != kWallNearLandType;
}

} // namespace

// Builds a view from a hero bone that faces away from the camera's heading, and overwrites Cam
// with it. A search that needs the real camera must call InitCamInfo first, as the retreat does.
void WebRushGhostManager::InitWebRushBackCamInfo()
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(mhHero, nullptr, kLookBackBone);
    gpAPI3dObj->BoneGetWorldPos(mhHero, nullptr, bone, nullptr, nullptr, nullptr, &position);
    const GameObjHandle camera = PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0);
    BXVector3 cameraAt(0.0f, 0.0f, 1.0f);
    gpAPIGameObj->GetPos(camera, nullptr, nullptr, nullptr, &cameraAt, nullptr);
    // The camera's look direction reversed and flattened. A camera looking along (0, 0, 1) gives
    // at = (0, 0, -1) and right = (-1, 0, 0).
    BXVector3 at(-cameraAt.x, 0.0f, -cameraAt.z);
    at.TryNormalize();
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    const BXVector3 right(at.z, 0.0f, -at.x);
    const float c = std::cos(kfLookBackPitch);
    const float s = std::sin(kfLookBackPitch);
    BXMatrix3 rotation;
    rotation.SetRow(0, right);
    // Rotates up and at together around right, which keeps the three rows perpendicular. With at =
    // (0, 0, -1) the look row becomes about (0, 0.57, -0.82), backward and upward.
    rotation.SetRow(1, up * c - at * s);
    rotation.SetRow(2, up * s + at * c);
    Cam.World = BXMatrix4::sIdentity;
    Cam.World.SetRotation(rotation);
    Cam.World.SetTranslation(BXVector3(position));
    Cam.Proj.ComputePerspectiveProjection(kfLookBackFov, gpAPICamera->GetAspectRatio(camera, nullptr),
                                          gpAPICamera->GetNearClipping(camera, nullptr), kfLookBackFar);
    // The view matrix is the inverse of the world matrix, so it is copied first and inverted in
    // place; World must be complete by now.
    Cam.View = Cam.World;
    Cam.View.Inverse(GhostCamera::kInverseTolerance);
}

// Without the limit block there is no rush-back distance: no target.
void WebRushGhostManager::AskForOutDoorsWebRushBack(WebRushGhost* out)
{
    WebRushGhost result;
    result.Invalidate();
    if (OutdoorParams == nullptr) {
        *out = result;
        return;
    }
    // A missing field reads as 0, and with the minimum distance of 2 no candidate can then pass
    // the range test.
    const float maxDist = OutdoorParams->ReadField<float>(kLimitBackDistance, 0.0f);
    InitWebRushBackCamInfo();
    const BXVector3 origin = Cam.World.GetTranslation();
    const BXVector3 look = Cam.World.GetRow(2);
    // Flattening removes the upward pitch again, so candidates are scored against the level
    // direction behind the camera.
    const BXVector3 h = Normalised(BXVector3(look.x, 0.0f, look.z));
    // The threshold follows the hero's current context, not the search that was called. Indoors it
    // drops to 0, where the strict comparison with best still demands a score above 0.
    const float minScore = IsIndoors() ? kfIndoorMinScore : kfOutdoorMinScore;
    float best = 0.0f;
    ForEachCandidate([&](const WebRushInteractiveObject& item) {
        if (!item.Params->Flag(WebRushGhostParams::kBackTarget))
            return;
        BackObj c;
        c.Item = &item;
        ObjectFrame(item.Object, c.Pos, c.Ori);
        const BXVector3 d = c.Pos - origin;
        const float dist = std::sqrt(d.SquaredLength());
        // Rejecting short distances here also keeps the division by dist below away from zero.
        if (dist > maxDist || dist < kfBackMinDistance)
            return;
        c.Dir = d * (1.0f / dist);
        c.Score = c.Dir * h;
        // The angle below the horizon is acos(Dir.y) minus a quarter turn. Dir.y = -0.5 gives
        // 2.094 - 1.571 = 0.524 and passes; Dir.y = -0.98 gives about 1.37 and is skipped. The
        // clamp guards acos against rounding just past 1, which would yield NaN.
        if (c.Score < minScore || std::acos(std::clamp(c.Dir.y, -1.0f, 1.0f)) - kfHalfPi >= kfMaxDownAngle)
            return;
        CheckWebRushBackGhost(&best, &result, &c, &origin);
    });
    // Converted once, after the walk, so only the winning ghost has its landing orientation
    // adjusted.
    if (result.Type != WebRushGhost::kDefaultType)
        result.Land = ConvertToRealWebRushLand(result.Register.LandType, result);
    *out = result;
}

void WebRushGhostManager::AskForInDoorsWebRushBack(WebRushGhost* out)
{
    WebRushGhost result;
    result.Invalidate();
    if (IndoorParams == nullptr) {
        *out = result;
        return;
    }
    const float maxDist = IndoorParams->ReadField<float>(kLimitBackDistance, 0.0f);
    InitWebRushBackCamInfo();
    const BXVector3 origin = Cam.World.GetTranslation();
    const BXVector3 look = Cam.World.GetRow(2);
    const BXVector3 h = Normalised(BXVector3(look.x, 0.0f, look.z));
    const float heroY = PlayerData::GetHeroPos().GetTranslation().y;
    // Scores are heights relative to the hero and may be negative, so the start value lies below
    // any of them; starting at 0 would exclude targets lower than the hero.
    float best = -std::numeric_limits<float>::max();
    ForEachCandidate([&](const WebRushInteractiveObject& item) {
        if (!item.Params->Flag(WebRushGhostParams::kBackTarget))
            return;
        BackObj c;
        c.Item = &item;
        ObjectFrame(item.Object, c.Pos, c.Ori);
        const BXVector3 d = c.Pos - origin;
        const float dist = std::sqrt(d.SquaredLength());
        // Only the sign of the dot product matters, so d need not be normalised: anything in the
        // half space behind the camera's heading passes, and height decides among the rest.
        if (dist > maxDist || dist < kfBackMinDistance || d * h < 0.0f)
            return;
        c.Dir = d * (1.0f / dist);
        c.Score = c.Pos.y - heroY;
        CheckWebRushBackGhost(&best, &result, &c, &origin);
    });
    if (result.Type != WebRushGhost::kDefaultType)
        result.Land = ConvertToRealWebRushLand(result.Register.LandType, result);
    *out = result;
}

void WebRushGhostManager::CheckWebRushBackGhost(float* best, WebRushGhost* result, WebRushBackObj* candidate,
                                                const BXVector3* origin) const
{
    // The score is compared before the ray is cast, so rays are spent only on candidates that
    // would win. On a tie the earlier candidate stays.
    if (!(candidate->Score > *best))
        return;
    const BXVector3 end = candidate->Pos + candidate->Ori.GetUp();
    if (!WayIsFree(*candidate, *origin, end, kfBackRayRadius, kBackRayFlags))
        return;
    *best = candidate->Score;
    *result = BackGhost(*candidate);
}

// Gathers first and casts rays afterwards, because any usable rush-back target takes precedence
// over the others, however high those are. The height score then decides within a list.
void WebRushGhostManager::AskForWebRushRetreat(WebRushGhost* out)
{
    InitCamInfo();
    const BXVector3 origin = Cam.World.GetTranslation();
    const BXVector3 a = Cam.World.GetRow(2);
    const float heroY = PlayerData::GetHeroPos().GetTranslation().y;
    WebRushGhost result;
    result.Invalidate();
    // Shared by both lists. The second list is tried only when nothing was accepted from the
    // first, so best still has this start value then.
    float best = -std::numeric_limits<float>::max();
    StaticArray<BackObj, kMaxRetreatCandidates> backTargets;
    StaticArray<BackObj, kMaxRetreatCandidates> others;
    ForEachCandidate([&](const WebRushInteractiveObject& item) {
        if (item.Params->Word(WebRushGhostParams::kGhostType) == kSkippedRetreatGhostType)
            return;
        BackObj c;
        c.Item = &item;
        ObjectFrame(item.Object, c.Pos, c.Ori);
        const BXVector3 d = c.Pos - origin;
        const float dist = std::sqrt(d.SquaredLength());
        if (dist > smfCheckMaxDistance || dist < kfRetreatMinDistance)
            return;
        c.Dir = d * (1.0f / dist);
        c.Score = c.Pos.y - heroY;
        c.Facing = c.Dir * a;
        const bool back = item.Params->Flag(WebRushGhostParams::kBackTarget);
        // Land type 1 qualifies for a retreat only as a rush-back target.
        if (!back && item.Params->Word(WebRushGhostParams::kLandType) == kFirstListOnlyLandType)
            return;
        StaticArray<BackObj, kMaxRetreatCandidates>& list = back ? backTargets : others;
        // Once a list is full, further candidates in table order are left out. Facing is checked
        // later, so targets outside the view take up room as well.
        if (!list.IsFull())
            list.PushBack(c);
    });
    for (BackObj& c : backTargets)
        CheckWebRushRetreatGhost(&best, &result, &c, &origin);
    if (!result.IsValid())
        for (BackObj& c : others)
            CheckWebRushRetreatGhost(&best, &result, &c, &origin);
    *out = result;
}

// Accepts a candidate only if it faces the camera's view, beats the best height and has a free
// way. Each accepted one replaces the whole result, including its converted landing.
void WebRushGhostManager::CheckWebRushRetreatGhost(float* best, WebRushGhost* result, WebRushBackObj* candidate,
                                                   const BXVector3* origin) const
{
    if (candidate->Facing < kfRetreatMinFacing || !(candidate->Score > *best))
        return;
    const BXVector3 end = candidate->Pos + candidate->Ori.GetUp();
    BXVector3 toEnd = end - *origin;
    // TryNormalize also returns the former length and leaves toEnd as a unit vector, so the ray
    // starts a quarter unit along the way. When end nearly coincides with the origin there is no
    // direction to use, and a fixed offset along z replaces it.
    const BXVector3 step =
        toEnd.TryNormalize() <= kfNearOrigin ? BXVector3(0.0f, 0.0f, kfRetreatRayStart) : toEnd * kfRetreatRayStart;
    if (!WayIsFree(*candidate, *origin + step, end, kfRetreatRayRadius, kRetreatRayFlags))
        return;
    *best = candidate->Score;
    *result = BackGhost(*candidate);
    result->Land = ConvertToRealWebRushLand(result->Register.LandType, *result);
}
