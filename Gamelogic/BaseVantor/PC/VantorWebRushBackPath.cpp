// The rush back's path and moves: the move tables, the two-point spline
// (a fixed backwards arc without a target, a hooked arc onto one), the
// choice of the in-move and the landing by path pitch and length, and the
// hero's progress along the path.
#include <algorithm>
#include <cmath>

#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/Physic/PSFollowPosition.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushBack.h"
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"
#include "Gamelogic/Common/Helper/BSplineHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using RB = VantorWebRushBack;

constexpr uint32_t kIndoorContext = 1;
constexpr float kfHalfPi = 1.5707964f;
// Move records hold their angles in degrees, the path pitch is in radians.
constexpr float kfRadToDeg = 57.295776f;
const BXVector3 kWorldUp(0.0f, 1.0f, 0.0f);

// Situation bits of the module the rush back starts from.
constexpr uint32_t kFlagGround = 0x1;
constexpr uint32_t kFlagAir = 0x8;
constexpr uint32_t kFlagCeiling = 0x100;
constexpr uint32_t kFlagPerched = 0x800;

// The path starts at the hero's reference bone, lower under a ceiling.
constexpr uint32_t kReferenceBone = 1;
constexpr float kfCeilingDrop = 2.0f;
// The backwards arc: a camera front this flat uses the camera's up.
constexpr float kfFlatFront = 0.1f;
constexpr float kfArcRayRadius = 0.25f;
constexpr uint32_t kArcRayFlags = 0x200;
constexpr uint32_t kArcRayObjectMask = 0x1000042;
constexpr uint32_t kArcRayEnvironmentMask = 0x1180001;
constexpr uint32_t kArcRayObjectExclusion = 0x80;
// Hit normals: up to this y a wall, above a floor, below the other a ceiling.
constexpr float kfFloorNormal = 0.6f;
// For a unit normal, 0.6 lies about 53 degrees from straight up and -0.77 about 140 degrees, so
// the wall band also takes in fairly steep overhangs.
constexpr float kfCeilingNormal = -0.77f;
// Wall surfaces a hero can cling to, and those he cannot.
constexpr uint32_t kSurfaceClimbable = 0x4;
constexpr uint32_t kSurfaceNoClimb = 0x1180000;
// The floor search under the arc's top reaches this far past its height.
constexpr float kfFloorReach = 1.0f;
// The hooked path: its height is at least this, and the end's handle
// this long unless the landing is on the ground.
constexpr float kfMinHook = 2.0f;
constexpr float kfHookHandle = 1.5f;
constexpr float kfHookRayRadius = 0.2f;
constexpr uint32_t kHookRayObjectMask = 0x1000042;
constexpr uint32_t kHookRayEnvironmentMask = 0x80001;
// The spline definition as the rush builds its move spline.
constexpr uint32_t kSplineSamples = 32;
constexpr uint32_t kSplineNodes = 2;
constexpr uint32_t kFollowPositionModule = 3;

// Fields of a move record after its header.
constexpr size_t kMoveAnimCue = 12;
constexpr size_t kMoveBlendTime = 16;
constexpr size_t kMoveAngle = 20;
constexpr size_t kMoveAngleTolerance = 24;
constexpr size_t kMoveMinLength = 28;
constexpr size_t kMoveDistance = 32;
constexpr size_t kMoveProgressCurve = 36;
constexpr size_t kMoveLandType = 40;
// The last field starts at byte 40 and takes four bytes, so a shorter record can't hold a whole
// move. Raise this when a field is added at the end.
constexpr uint32_t kMoveRecordSize = 44;
constexpr float kfDefaultBlend = 0.1f;

// Ghost land types that turn the landing frame.
constexpr uint32_t kUprightLands[] = {0, 4, 5, 8, 9};
constexpr uint32_t kCeilingLand = 7;
// The play of the in-move.
constexpr uint32_t kMainBlender = 0xB37092DC;
constexpr uint32_t kMovePlayFlags = 0x200018;
constexpr uint8_t kMoveTransition = 2;
constexpr uint32_t kTransitionBoneName = 0x5284488D;

// The table's records; none when the table does not lie in the block or
// its records are too short for a move.
uint32_t MoveCount(const BaseArgs* block, uint32_t table)
{
    // The array header must lie inside the block before it is read, so this test comes before the
    // cast.
    if (block == nullptr || !block->Covers(table, sizeof(GLArgBlockArray<BaseArgs>)))
        return 0;
    const auto* array =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(block) + table);
    const uint32_t count = array->GetCount(*block);
    // The count is tested first because Get(0) needs a record. The first record's size stands for
    // the whole table.
    if (count == 0 || array->Get(0)->muiSize < kMoveRecordSize)
        return 0;
    return count;
}

// Does no checks of its own: the block must be non-null and the index below what MoveCount gave
// for the same table.
const BaseArgs* MoveAt(const BaseArgs* block, uint32_t table, uint32_t index)
{
    const auto* array =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(block) + table);
    return array->Get(index);
}

// The vector is the full displacement, so its length is the ray's reach. Hits on objects and on
// the environment both count; callers that care look at the result in out.
bool RayHits(const BXVector3& start, const BXVector3& vector, float radius, uint32_t flags, uint32_t objectMask,
             uint32_t environmentMask, uint32_t objectExclusion, PSRayIntersectionOut& out)
{
    if (gpAPIPhysic == nullptr)
        return false;
    PSRayIntersectionIn ray;
    ray.start = start;
    ray.rayVector = vector;
    ray.radius = radius;
    ray.flags = flags;
    ray.objectMask = objectMask;
    ray.environmentMask = environmentMask;
    ray.objectExclusionMask = objectExclusion;
    // The rays start at or near the hero's own body, which would otherwise be able to stop them.
    ray.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    return gpAPIPhysic->RayIntersect(ray, out) != PSRayIntersectionOut::kResultNone;
}

BXVector3 Flat(BXVector3 v)
{
    v.y = 0.0f;
    return v;
}

} // namespace

// --- Moves ------------------------------------------------------------------------------------

void VantorWebRushBack::InitMoveParams()
{
    const bool indoors = PlayerData::smPlayerInfo.muiPlayerContext == kIndoorContext;
    mpMoveParams = WebRushMoveParams::FindTypedBlock(indoors ? kIndoorMovesName : kOutdoorMovesName, kMovesBlockTypeId);
    // Resetting both records also clears their land types, so FindStartType and the path code have
    // to run after this.
    mInMove = WebRushBackMoveInfo();
    mLandingMove = WebRushBackMoveInfo();
}

// Several bits can be set at once, and the first match wins in the order ground, air, perched,
// ceiling: flags of 0x9 give ground. No module, or none of these bits, counts as air.
void VantorWebRushBack::FindStartType(VantorModule* module)
{
    uint32_t type = LAND_AIR;
    if (module != nullptr) {
        const uint32_t flags = module->GetStateFlag();
        if ((flags & kFlagGround) != 0)
            type = LAND_GROUND;
        else if ((flags & kFlagAir) != 0)
            type = module->GetModuleType() == Vantor::VNMODULE_AERIALFALL ? LAND_FROM_AERIAL_FALL : LAND_AIR;
        else if ((flags & kFlagPerched) != 0)
            type = LAND_PERCH;
        else if ((flags & kFlagCeiling) != 0)
            type = LAND_CEILING;
    }
    // Kept in the in-move because FindInMove filters by it, and because PathStart and PlayInAnim
    // lower the hero when it is a ceiling.
    mInMove.meLandType = type;
}

// Ghosts and move tables number their lands differently, so a cast won't do: 7 is a ceiling for a
// ghost but a perch in the tables.
uint32_t VantorWebRushBack::LandingTypeOf(uint32_t ghostLand)
{
    switch (ghostLand) {
    case 0:
        return LAND_GROUND;
    case 1:
    case 2:
        return LAND_WALL;
    case 4:
    case 8:
        return LAND_PERCH;
    case 7:
        return LAND_CEILING;
    default:
        return LAND_AIR;
    }
}

// Takes the end, normal and landing type from the ghost. CreateSpline finds the same three by ray
// casts when there is no target.
void VantorWebRushBack::CheckLandType()
{
    mvPathEnd = mGhost.AimPos.GetPos();
    mvLandNormal = mGhost.LandOri.GetUp();
    mLandingMove.meLandType = LandingTypeOf(mGhost.Land);
}

// Collects the records that fit, then picks one. A pitch of 0.5 radians is 28.6 degrees, so a
// record with angle 30 and tolerance 5 fits, unless its minimum length is greater than the path's.
// Returns -1 when nothing fits.
int32_t VantorWebRushBack::FindMove(uint32_t table, float pitch, float length, bool byType, uint32_t landType,
                                    bool random) const
{
    const uint32_t count = MoveCount(mpMoveParams, table);
    const float degrees = pitch * kfRadToDeg;
    int32_t candidates[kMaxMoveCandidates];
    uint32_t found = 0;
    for (uint32_t i = 0; i < count && found < kMaxMoveCandidates; ++i) {
        const BaseArgs* move = MoveAt(mpMoveParams, table, i);
        if (byType && move->ReadField<uint32_t>(kMoveLandType, LAND_UNSET) != landType)
            continue;
        const float angle = move->ReadField<float>(kMoveAngle, 0.0f);
        // The comparison is strict, so a tolerance of zero matches nothing, not even the exact
        // angle. Written as a negated less-than, it also rejects a NaN pitch.
        if (!(std::fabs(degrees - angle) < move->ReadField<float>(kMoveAngleTolerance, 0.0f)) ||
            length < move->ReadField<float>(kMoveMinLength, 0.0f))
            continue;
        candidates[found++] = static_cast<int32_t>(i);
    }
    if (found == 0)
        return -1;
    if (random)
        return candidates[MathUtil::smRandGen.Rand() % found];
    // Only a strictly greater distance replaces the best, so on a tie the earlier record in the
    // table stays.
    int32_t best = candidates[0];
    for (uint32_t k = 1; k < found; ++k)
        if (MoveAt(mpMoveParams, table, candidates[k])->ReadField<float>(kMoveDistance, 0.0f) >
            MoveAt(mpMoveParams, table, best)->ReadField<float>(kMoveDistance, 0.0f))
            best = candidates[k];
    return best;
}

int32_t VantorWebRushBack::FindInMove(float pitch, float length) const
{
    // Filters by the start situation, not by the landing, so FindStartType must have run.
    return FindMove(TABLE_INMOVES, pitch, length, true, mInMove.meLandType, false);
}

int32_t VantorWebRushBack::FindCeilingInMove(float pitch, float length) const
{
    // The type filter is off here; the land type passed along is ignored.
    return FindMove(TABLE_CEILINGINMOVES, pitch, length, false, LAND_UNSET, false);
}

int32_t VantorWebRushBack::FindLandingMove(float pitch, float length) const
{
    // Picks at random among the fitting landings, so the same path can end in different
    // animations.
    return FindMove(TABLE_LANDINGMOVES, pitch, length, true, mLandingMove.meLandType, true);
}

// The entry's cue, blend, curve and the first animation's duration.
void VantorWebRushBack::FillMove(WebRushBackMoveInfo& move, uint32_t table, int32_t index) const
{
    // The index must come from a search of the same table, since it is not checked again. The
    // distance is not filled in here: SelectAnims has to fit it to the path.
    const BaseArgs* record = MoveAt(mpMoveParams, table, static_cast<uint32_t>(index));
    move.miMove = index;
    move.mhAnimCue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE,
                                                        record->ReadField<uint32_t>(kMoveAnimCue, kNoResourceHandle));
    move.mfBlendTime = record->ReadField<float>(kMoveBlendTime, kfDefaultBlend);
    move.mhCurve = gpAPIResource->FindResourceFromCRC(
        CM_RESOURCE_CURVE, record->ReadField<uint32_t>(kMoveProgressCurve, kNoResourceHandle));
    // Cleared first so that a cue without animations ends up at zero, which UpdateMoveInfo takes
    // as a finished move, and not with an earlier duration.
    move.mfAnimDuration = 0.0f;
    if (move.mhAnimCue != kNoResourceHandle && gpAPIAnimation != nullptr &&
        gpAPIAnimation->AnimCueResourceGetAnimsCount(move.mhAnimCue) > 0) {
        ResourceHandle anim = kNoResourceHandle;
        gpAPIAnimation->AnimCueResourceGetAnims(move.mhAnimCue, 1, &anim);
        move.mfAnimDuration = gpAPIAnimation->AnimationGetDuration(anim);
    }
}

// Splits the path between two moves. The landing is chosen first and takes its distance, and the
// in-move gets the rest: on a path of 40 with a landing of 15, an in-move of 30 is cut to 25.
// Returns the in-move's cue.
ResourceHandle VantorWebRushBack::SelectAnims()
{
    const BXVector3 d = mvPathEnd - mvStartPos;
    float length = SplineLength();
    // The raw height difference: any rise of a unit or more is straight up.
    mfPathPitch = kfHalfPi - std::acos(std::clamp(d.y, -1.0f, 1.0f));
    mInMove.miMove = -1;
    mLandingMove.miMove = -1;
    // The landing is matched against the whole path length. A height difference of 0.5 gives a
    // pitch of 0.524 radians, which the search compares as 30 degrees.
    const int32_t landing = FindLandingMove(mfPathPitch, length);
    if (landing >= 0) {
        FillMove(mLandingMove, TABLE_LANDINGMOVES, landing);
        const float distance = MoveAt(mpMoveParams, TABLE_LANDINGMOVES, landing)->ReadField<float>(kMoveDistance, 0.0f);
        // A landing longer than the path takes no share of it but stays chosen: with 50 on a path
        // of 40 its distance becomes 0 and the in-move has all 40 to cover.
        mLandingMove.mfDistance = distance <= length ? distance : 0.0f;
        length -= mLandingMove.mfDistance;
    }
    if (length > 0.0f) {
        // A ceiling landing has its own table of in-moves, chosen by where the hero ends and not
        // by where he starts.
        const bool ceiling = mLandingMove.meLandType == LAND_CEILING;
        const uint32_t table = ceiling ? TABLE_CEILINGINMOVES : TABLE_INMOVES;
        const int32_t in = ceiling ? FindCeilingInMove(mfPathPitch, length) : FindInMove(mfPathPitch, length);
        if (in < 0) {
            mInMove.mfDistance = 0.0f;
        } else {
            FillMove(mInMove, table, in);
            // The record's distance may exceed what is left, and the surplus would carry the hero
            // past the landing's share.
            mInMove.mfDistance =
                std::min(MoveAt(mpMoveParams, table, in)->ReadField<float>(kMoveDistance, 0.0f), length);
        }
    }
    // A move without a cue can't be played, so it is marked as no move and UpdateMoveInfo goes
    // straight to the path's end.
    if (mInMove.mhAnimCue == kNoResourceHandle)
        mInMove.miMove = -1;
    return mInMove.mhAnimCue;
}

// --- Path -------------------------------------------------------------------------------------

BXVector3 VantorWebRushBack::PathStart() const
{
    const Vantor* hero = GetVantor();
    // Stays at the world origin when the hero or the 3D object API is missing.
    BUVector3 bone(0.0f, 0.0f, 0.0f);
    if (hero != nullptr && gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kReferenceBone), nullptr, nullptr, nullptr, &bone);
    BXVector3 start(bone);
    // Reads the start type, so FindStartType has to come before any path is built.
    if (mInMove.meLandType == LAND_CEILING)
        start.y -= kfCeilingDrop;
    return start;
}

float VantorWebRushBack::SplineLength() const
{
    // Zero without a spline; SelectAnims then has no length left for an in-move.
    return mbPathSplineExists != 0 ? BSplineHelper(mhPathSpline).GetLength() : 0.0f;
}

// Makes a single curve segment. Only the start's outgoing and the end's incoming handle shape it;
// the outer two sit on their own points because nothing comes before or after.
void VantorWebRushBack::BuildSpline(const BXVector3& start, const BXVector3& startOut, const BXVector3& end,
                                    const BXVector3& endIn)
{
    BSplinePoint nodes[kSplineNodes];
    nodes[0].position = start;
    nodes[0].incoming = start;
    nodes[0].outgoing = startOut;
    nodes[1].position = end;
    nodes[1].incoming = endIn;
    nodes[1].outgoing = end;
    // The old spline has to go before its handle is overwritten, or nothing here could kill it any
    // more.
    if (mbPathSplineExists != 0)
        GLAPIGameObj::Kill(mhPathSpline, nullptr);
    BSplineDefinition definition;
    definition.points = nodes;
    definition.pointCount = kSplineNodes;
    definition.samplesPerSegment = kSplineSamples;
    definition.flags = BSplineDefinition::kFlagWorldPoints;
    mhPathSpline = gpAPIBSpline != nullptr ? gpAPIBSpline->Create(definition) : kNoGameObjHandle;
    // Taken from the new handle, so a failed creation leaves the flag clear and the readers skip
    // the spline.
    mbPathSplineExists = mhPathSpline != kNoGameObjHandle ? 1 : 0;
}

void VantorWebRushBack::CreatePath()
{
    const BXVector3 start = PathStart();
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 front(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::GetPos(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0), nullptr, nullptr, &up, &front,
                         nullptr);
    BXVector3 dir = Flat(BXVector3(front));
    // Compares the squared length: 0.1 means a flat part of about 0.32, reached when the camera
    // looks within some 18 degrees of straight up or down. Its up vector then still gives a usable
    // heading.
    if (dir.x * dir.x + dir.z * dir.z < kfFlatFront)
        dir = Flat(BXVector3(up));
    dir.TryNormalize();
    mfPathHeight = kfPathHeight;
    PSRayIntersectionIn in;
    PSRayIntersectionOut out;
    // The direction points where the camera looks; the negative distance turns it into a backwards
    // leap.
    CreateSpline(&in, &out, &start, &dir, kfPathAlong, mfPathHeight);
}

// The arc's end: where the ray to its top meets something, else a floor
// under the top, else the top in the air. A floor met first is landed on;
// a ceiling met first, or a slope under the top, drops the hero from there.
void VantorWebRushBack::CreateSpline(PSRayIntersectionIn*, PSRayIntersectionOut* out, const BXVector3* start,
                                     const BXVector3* dir, float along, float height)
{
    // From a start at the origin with a front of (0, 0, 1), the default arc puts the top at (0,
    // 50, -150).
    const BXVector3 top = *start + *dir * along + kWorldUp * height;
    if (RayHits(*start, top - *start, kfArcRayRadius, kArcRayFlags, kArcRayObjectMask, kArcRayEnvironmentMask,
                kArcRayObjectExclusion, *out)) {
        const BXVector3 normal = out->normal;
        mvPathEnd = out->point;
        // Air is the default for a hit. Only an environment surface of the right slope replaces it
        // below, so a path stopped by an object ends in a fall.
        mLandingMove.meLandType = LAND_AIR;
        if (out->result == PSRayIntersectionOut::kResultEnvironment && normal.y >= kfCeilingNormal &&
            normal.y <= kfFloorNormal) {
            // Both tests must pass: a surface with a no-climb bit is refused even if it is also
            // marked climbable, and the landing stays in the air.
            if ((out->collisionFlags & kSurfaceNoClimb) == 0 && (out->collisionFlags & kSurfaceClimbable) != 0) {
                mLandingMove.meLandType = LAND_WALL;
                mvLandNormal = normal;
            }
        } else if (out->result == PSRayIntersectionOut::kResultEnvironment && normal.y > kfFloorNormal) {
            mLandingMove.meLandType = LAND_GROUND;
            mvLandNormal = normal;
        }
    } else if (RayHits(top, kWorldUp * -(height + kfFloorReach), kfArcRayRadius, kArcRayFlags, kArcRayObjectMask,
                       kArcRayEnvironmentMask, kArcRayObjectExclusion, *out)) {
        // With a height of 50 the search runs 51 units down from the top, so it still finds a
        // floor slightly below the start's level.
        mvPathEnd = out->point;
        mLandingMove.meLandType = LAND_AIR;
        // Only the slope decides here. Unlike the first ray, this one also lets an object serve as
        // the floor.
        if (BXVector3(out->normal).y > kfFloorNormal) {
            mLandingMove.meLandType = LAND_GROUND;
            mvLandNormal = out->normal;
        }
    } else {
        mvPathEnd = top;
        mLandingMove.meLandType = LAND_AIR;
    }
    // Both handles lie on their own points, so the path carries no bend. A curved approach is made
    // only in CreateTargetPath.
    BuildSpline(*start, *start, mvPathEnd, mvPathEnd);
}

// The end's handle runs along the landing's up axis; on the ground it is
// measured by a ray along that axis.
void VantorWebRushBack::CreateTargetPath(BXVector3 target, WebRushLand_e land)
{
    const BXVector3 start = PathStart();
    // The height difference, but at least 2: a start at 10 and a target at 11 give 2, so a nearly
    // level path still gets a hook.
    const float k0 = std::max(std::fabs(start.y - target.y), kfMinHook);
    // SetLandOri can change this axis, so to have its result count here it must run before the
    // path is built.
    const BXVector3 up = mGhost.LandOri.GetUp();
    float k = kfHookHandle;
    if (land == WEBRUSHLAND_GROUND) {
        PSRayIntersectionOut hit;
        // Used as it is when the ray meets nothing: from a height of 30 to a ground target at 10,
        // the handle stands 20 above the target.
        k = k0;
        if (RayHits(start, up * k0, kfHookRayRadius, 0, kHookRayObjectMask, kHookRayEnvironmentMask, 0, hit)) {
            const float e = std::sqrt((BXVector3(hit.point) - start).SquaredLength());
            k = std::min(e - kfHookHandle, 0.0f);
        }
    }
    // The start has no handle of its own; the end's handle alone bends the curve, so the hero
    // comes in along the landing's up axis.
    BuildSpline(start, start, target, target + up * k);
}

float VantorWebRushBack::GetCueTime() const
{
    Vantor* hero = GetVantor();
    // The time of the blender PlayInAnim plays on, which paces the whole path. Without a hero it
    // reads zero, so a move with a duration stays at its beginning.
    return hero != nullptr ? hero->GetAnimTree().GetTime(kMainBlender) : 0.0f;
}

// A move without animation, or no in-move at all, ends at once at the
// path's end.
float VantorWebRushBack::UpdateMoveInfo(const WebRushBackMoveInfo& move, BXVector3* pos)
{
    const float time = GetCueTime();
    float f = 1.0f;
    // The tiny minimum keeps the division below from dividing by zero. A time equal to the
    // duration still takes the other branch, with a fraction of 1.
    if (move.miMove < 0 || move.mfAnimDuration <= 1e-6f || move.mfAnimDuration < time) {
        mfPathDistance = SplineLength();
    } else {
        f = time / move.mfAnimDuration;
        if (move.mhCurve != kNoResourceHandle && gpAPICurve != nullptr)
            f = gpAPICurve->GetYFromXAbs(move.mhCurve, f);
        // The offset is where the move starts: with an offset of 12, a distance of 8 and progress
        // 0.5 the hero is at 16 along the path.
        mfPathDistance = mfPathDistanceOffset + f * move.mfDistance;
    }
    BXVector3 at;
    if (mbPathSplineExists != 0)
        BSplineHelper(mhPathSpline).GetPosAtDistance(mfPathDistance, &at, nullptr, nullptr);
    *pos = at;
    // Only the orientation is set directly, and it keeps the start's facing for the whole move.
    // The position is passed as null and goes through the physics module below.
    const BUVector3 up = mStartOri.GetUp();
    const BUVector3 front = mStartOri.GetAt();
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &front, nullptr);
    const Vantor* hero = GetVantor();
    if (hero != nullptr && gpAPIPhysic != nullptr) {
        PSFollowPositionParams follow;
        // The follow-position module gets the point on the spline as its target, so the movement
        // is left to physics and is not a jump of the object.
        follow.target = at;
        gpAPIPhysic->ModuleSetParams(hero->GetPhysicModule(kFollowPositionModule), &follow);
    }
    // This is progress after the curve, not the plain fraction of time; a finished or missing move
    // gives exactly 1.
    return f;
}

// --- Orientations and the in-move ---------------------------------------------------------------

void VantorWebRushBack::InitStartOri()
{
    // SelectAnims and SetLandOri measure from this position, so it has to be stored before either
    // of them runs.
    mvStartPos = PlayerData::GetHeroPos().GetTranslation();
    BXVector3 front;
    if (mGhost.Register.Object != kNoGameObjHandle) {
        // Points from the target to the hero: he faces away from where he is going and so travels
        // backwards.
        front = mvStartPos - mGhost.AimPos.GetPos();
    } else {
        BUVector3 at(0.0f, 0.0f, 1.0f);
        GLAPIGameObj::GetPos(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0), nullptr, nullptr, nullptr,
                             &at, nullptr);
        // Without a target he faces where the camera looks, which agrees with CreatePath sending
        // him the opposite way.
        front = at;
    }
    mStartOri.FromUpAndWantedAt(kWorldUp, front);
}

// The hero lands facing back toward where he came from.
void VantorWebRushBack::SetLandOri()
{
    const BXVector3 back = mvStartPos - mGhost.LandPos.GetPos();
    if (std::find(std::begin(kUprightLands), std::end(kUprightLands), mGhost.Land) != std::end(kUprightLands)) {
        // The height is dropped so that he stands upright however far above or below the landing
        // he started.
        mGhost.LandOri.FromAtAndWantedUp(Flat(back), kWorldUp);
        return;
    }
    // Walls and the remaining land types keep the orientation the ghost came with.
    if (mGhost.Land != kCeilingLand)
        return;
    const BXVector3 up = mGhost.LandOri.GetUp();
    // Removes the part of the direction along the up axis, leaving it in the ceiling's plane. With
    // up (0, -1, 0) and back (3, 4, 0) the dot product is -4 and the rest is (3, 0, 0).
    BXVector3 v = back - up * (back * up);
    v.TryNormalize();
    mGhost.LandOri.FromAtAndWantedUp(v, up);
}

// Plays what SelectAnims chose with the orientation from InitStartOri, so both must have run.
void VantorWebRushBack::PlayInAnim()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    AnimCuePlayParams play;
    play.muiCue = mInMove.mhAnimCue;
    play.muiFlags = kMovePlayFlags;
    play.mucTransition = kMoveTransition;
    play.mfTransitionTime = mInMove.mfBlendTime;
    BXVector3 at = PlayerData::GetHeroPos().GetTranslation();
    // The same drop as in PathStart, so that the animation and the spline start at matching
    // heights under a ceiling.
    if (mInMove.meLandType == LAND_CEILING)
        at.y -= kfCeilingDrop;
    AnimTransBone bone{};
    // Bone index 0 stands in when the 3D object API is missing.
    bone.muiBone = gpAPI3dObj != nullptr ? gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kTransitionBoneName) : 0;
    BUVector3 holder(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, nullptr, &holder);
    // Pairs the named bone with the camera holder's position, read anew for each play.
    bone.mPosition = holder;
    hero->GetAnimTree().PlayAndMove(kMainBlender, play, at, mStartOri, false, &bone, 1);
}
