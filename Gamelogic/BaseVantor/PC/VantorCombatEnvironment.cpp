// The combat module's view of the world around a fight: what stands behind
// the main target (wall, ledge, obstacle, drop or nothing) from a probe
// whose every hit is reported by message, a ledge between hero and target,
// the wall and ceiling frames of the thread moves, ceiling points for
// hanging ropes, and the clearance and too-close tests of the choosers.
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Combat/CombatUtil.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Compared with a squared length in DetectValidEnvironnementData, so 0.000001 there stands for a
// horizontal offset of 0.001.
constexpr float kfDegenerateSq = 0.000001f;
// |cos| of the angle between probe and surface at or below which the
// surface is too slanted to count (45 degrees).
constexpr float kfSlantCos = 0.7071068f;
// The multi-hit probes: every triangle reported, two-sided, objects of
// mask 2, the environment of mask 1.
constexpr uint32_t kMultiHitFlags = PSRayIntersectionIn::kFlagNotifyTriangles | PSRayIntersectionIn::kFlagTwoSided;
constexpr uint32_t kMultiHitObjectMask = 2;
constexpr uint32_t kEnvironmentMask = 1;
constexpr uint32_t kTwoSided = PSRayIntersectionIn::kFlagTwoSided;
// The first-contact rays of the ceiling and too-close tests, and the
// environment mask of the too-close rays.
constexpr uint32_t kFirstContact = PSRayIntersectionIn::kFlagFirstContact;
constexpr uint32_t kTooCloseEnvironmentMask = 0x4001;
constexpr uint32_t kCastObjectMask = 0x1000000;
// Extends the ray past the target, so a wall standing up to half a unit behind it counts as too
// close as well.
constexpr float kfTooCloseExtra = 0.5f;
constexpr float kfLedgeUpProbe = 2.0f;
constexpr float kfWallProbe = 2.0f;
constexpr float kfCeilingSearchStart = 1.0f;
constexpr float kfCeilingSearch = 75.0f;
constexpr float kfContactRaise = 1.0f;
// Clearance: radii, the offset at the target and the object masks.
constexpr float kfClearanceRadius = 0.05f;
constexpr float kfClearanceThinRadius = 0.0125f;
constexpr float kfClearanceOffset = 0.2f;
// 66 is 64 plus the bit of value 2, so the low test takes in everything the normal mask does and
// one more kind of object.
constexpr uint32_t kClearanceMaskLow = 66;
constexpr uint32_t kClearanceMask = 64;
constexpr uint32_t kHeroStateAltBone = 0x1;
constexpr uint32_t kHeroStateThin = 0x800;
constexpr uint8_t kNoClearanceBone = 255;
// The hero's clearance bone: the third of the module's bones.
constexpr uint32_t kClearanceBone = 2;
constexpr int32_t kNoHangingBone = -1;
// The attack type whose hits are measured over the far probe.
constexpr uint32_t kAttackTypeFar = 17;
constexpr uint32_t kNodeTwoEnemyCeiling = 468;
const BXVector3 kUp(0.0f, 1.0f, 0.0f);

BXVector3 Raised(const BXVector3& point, float height)
{
    return point + kUp * height;
}

// An immediate ray; true when it met something.
bool Cast(const BXVector3& start, const BXVector3& ray, uint32_t flags, uint32_t objectMask, uint32_t environmentMask,
          GameObjHandle ignored, PSRayIntersectionOut& out)
{
    // Without the physics API a cast answers like a miss, and callers then take their miss path.
    if (gpAPIPhysic == nullptr)
        return false;
    PSRayIntersectionIn in;
    in.start = start;
    in.rayVector = ray;
    in.flags = flags;
    in.objectMask = objectMask;
    in.environmentMask = environmentMask;
    in.ignoredObject = ignored;
    in.requester = kSelf;
    return gpAPIPhysic->RayIntersect(in, out) != PSRayIntersectionOut::kResultNone;
}

// A probe whose every hit comes back as message 132 during the call.
void CastMultiHit(const BXVector3& start, const BXVector3& ray, GameObjHandle ignored)
{
    // mEnvHits then stays as the caller left it, which is empty because the callers clear it
    // first.
    if (gpAPIPhysic == nullptr)
        return;
    PSRayIntersectionIn in;
    in.start = start;
    in.rayVector = ray;
    in.flags = kMultiHitFlags;
    in.objectMask = kMultiHitObjectMask;
    in.environmentMask = kEnvironmentMask;
    in.ignoredObject = ignored;
    in.requester = kSelf;
    // HandleMultipleRayCastHitEnv turns away results without this id, so a probe that lacked it
    // would leave mEnvHits empty.
    in.userWord0 = VantorCombat::kEnvRequestId;
    PSRayIntersectionOut out;
    // The summary in out is not used: the hits are stored in mEnvHits while this call runs, so
    // callers can read the list as soon as it returns.
    gpAPIPhysic->RayIntersect(in, out);
}

// Adapts CompareEnvFK to the untyped signature of QuickSort; the order is ascending, which puts
// the nearest hit at index 0.
bool LessEnvRatio(const void* a, const void* b)
{
    return VantorCombat::CompareEnvFK(static_cast<const VantorCombat::EnvironnementDetectionData*>(a),
                                      static_cast<const VantorCombat::EnvironnementDetectionData*>(b));
}

GameObjHandle HeroHandle()
{
    // The rays ignore this handle, so when the player data names no hero the module's own object
    // takes that place.
    return PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle ? PlayerData::smPlayerInfo.mhHero : kSelf;
}

BXVector3 HeroForward()
{
    return PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
}

} // namespace

bool VantorCombat::CompareEnvFK(const EnvironnementDetectionData* a, const EnvironnementDetectionData* b)
{
    return a->mfRatio < b->mfRatio;
}

// Probes level from the target, away from the hero, and classifies what lies there. No lower hit
// leaves only drop or nothing. Otherwise a second, higher ray and the gap between the two nearest
// lower hits decide between wall, obstacle and ledge. mLedgePoint is valid only when the answer is
// ENVIRONMENT_LEDGE.
uint8_t VantorCombat::DetectValidEnvironnementData(GameObjHandle target, const BXMatrix4& targetMatrix,
                                                   const BXMatrix4& heroMatrix, bool far)
{
    // Reset ahead of every early return, so a point or hits from an earlier probe cannot pass for
    // this one's. The list must be empty before CastMultiHit, because the handler only appends.
    mLedgePoint = BXVector3::sInvalid;
    mEnvHits.Clear();
    BXVector3 direction = targetMatrix.GetTranslation() - heroMatrix.GetTranslation();
    // Dropping the height keeps the probe level even when hero and target stand at different
    // heights.
    direction.y = 0.0f;
    if (direction.SquaredLength() <= kfDegenerateSq)
        return ENVIRONMENT_NOTHING;
    const float length = far ? kfEnvFarProbeLength : kfEnvProbeLength;
    direction.SetLength(length);
    // Both members must be set before CastMultiHit, since the hit handler reads them while the
    // probe is still running.
    mProbeDirection = direction;
    mfProbeLength = length;

    const BXVector3 start = Raised(targetMatrix.GetTranslation(), sfLowerStartOffset);
    CastMultiHit(start, direction, target);
    PSRayIntersectionOut out;
    if (mEnvHits.IsEmpty()) {
        // With nothing in the way, a ray slanting downwards looks for ground behind the target.
        // The length is set while the vector is still level, so it is the horizontal reach, and
        // the descent is subtracted afterwards. Meeting ground means nothing special; a miss means
        // a drop.
        BXVector3 drop = direction;
        drop.SetLength(sfCliffRayLengthCheck);
        drop.y -= sfLowerOffset;
        return Cast(start, drop, kTwoSided, 0, kEnvironmentMask, target, out) ? ENVIRONMENT_NOTHING
                                                                               : ENVIRONMENT_DROP;
    }
    // Hits are stored in the order they are reported, while the code below relies on entries 0 and
    // 1 being the two nearest.
    if (gpAPIUtil != nullptr)
        gpAPIUtil->QuickSort(&LessEnvRatio, mEnvHits.GetData(), sizeof(EnvironnementDetectionData),
                             mEnvHits.GetCount());
    // Same direction and length as the lower probe, so its fraction can be set against the stored
    // ratios directly.
    const BXVector3 upperStart = Raised(start, sfUpperStartOffsetAdd);
    const bool upperHit = Cast(upperStart, direction, kTwoSided, 0, kEnvironmentMask, target, out);
    if (upperHit) {
        BXVector3 n = direction;
        n.Normalize();
        const float c = n * BXVector3(out.normal);
        // Both signs are tested because a two-sided ray may meet either side of a surface. A
        // surface square to the probe gives -1 or 1 and passes; one whose normal is 60 degrees off
        // gives 0.5 and ends the search.
        if (c >= -kfSlantCos && c <= kfSlantCos)
            return ENVIRONMENT_NOTHING;
        if (mEnvHits[0].mfRatio - out.fraction <= sfRayFKDifferanceTolerance)
            return ENVIRONMENT_WALL;
    }
    // A single hit gives no second surface from which to measure a thickness.
    if (mEnvHits.GetCount() == 1)
        return ENVIRONMENT_OBSTACLE;
    // The ratios are fractions of the probe, so the length turns their gap back into world units:
    // 0.2 and 0.3 on a probe 5 long are 0.5 apart. A gap wider than sfLedgeWidth is too deep for a
    // ledge.
    if ((mEnvHits[1].mfRatio - mEnvHits[0].mfRatio) * length > sfLedgeWidth)
        return ENVIRONMENT_OBSTACLE;
    // Without an upper hit the ledge is measured from the first lower hit.
    BXVector3 top = upperHit ? BXVector3(out.point) : start + direction * mEnvHits[0].mfRatio;
    // The point is shifted against the hero's facing and raised by the same amount, so it lies off
    // the measured contact and not on it.
    mLedgePoint = Raised(top - HeroForward() * sfLedgeOffset, sfLedgeOffset);
    return ENVIRONMENT_LEDGE;
}

// Receives one hit of a running multi-hit probe and stores its distance as a ratio of the probe's
// length. False means the hit was not taken: another request's id, a full list or no reference
// object. A hit that is too slanted is dropped but still answers true.
bool VantorCombat::HandleMultipleRayCastHitEnv(const PSRayIntersectionOut& result)
{
    if (result.userWord0 != kEnvRequestId || mEnvHits.IsFull())
        return false;
    // Normalized in a copy: the member carries the probe's full length, and the dot product is a
    // cosine only between unit vectors.
    BXVector3 n = mProbeDirection;
    n.Normalize();
    // Engagement moves keep slanted surfaces too, and measure from the hero instead of from an
    // enemy.
    const bool engagement = kVNCombatWREngagementMove.Has(mCurrentMove.muiCombatNode);
    if (!engagement && std::fabs(n * BXVector3(result.normal)) <= kfSlantCos)
        return true;
    const uint32_t type = mCurrentMove.muiAttackType;
    const GameObjHandle reference = engagement || type == kAttackTypeFar ? mhMainTarget : FirstCandidate();
    if (reference == kNoGameObjHandle)
        return false;
    const BXVector3 origin = engagement ? PlayerData::smHeroPos.GetTranslation() : GetObjPos(reference);
    // The range has to match the probe that was cast, or the ratios are not fractions of it.
    // Outside engagement moves it follows the attack type and not mfProbeLength, so the far
    // argument of DetectValidEnvironnementData must agree with that type.
    float range = kfEnvProbeLength;
    if (engagement)
        range = mfProbeLength;
    else if (type == kAttackTypeFar)
        range = kfEnvFarProbeLength;
    // The origin is raised exactly as the probe's start was, so this is the distance along the
    // probe. A hit 2 units out on a range of 4 is stored as 0.5.
    const float distance = std::sqrt((BXVector3(result.point) - Raised(origin, sfLowerStartOffset)).SquaredLength());
    mEnvHits.PushBack({distance / range, result.object});
    return true;
}

// Looks for a thin obstacle between hero and main target and finds its top. The ratios are read as
// fractions of the line from the hero, which the hit handler supplies only while the current move
// is an engagement move.
uint8_t VantorCombat::DetectLedge()
{
    mLedgePoint = BXVector3::sInvalid;
    mEnvHits.Clear();
    const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    const BXVector3 d = GetObjPos(mhMainTarget) - hero;
    const float length = std::sqrt(d.SquaredLength());
    // Set before the cast for the handler's use; here the vector keeps its height difference and
    // spans the whole way to the target.
    mProbeDirection = d;
    mfProbeLength = length;
    if (length <= kfDegenerateSq)
        return ENVIRONMENT_NOTHING;
    const BXVector3 start = Raised(hero, sfLowerStartOffset);
    CastMultiHit(start, d, mhMainTarget);
    // A near and a far hit are both needed to measure the thickness.
    if (mEnvHits.GetCount() < 2)
        return ENVIRONMENT_NOTHING;
    if (gpAPIUtil != nullptr)
        gpAPIUtil->QuickSort(&LessEnvRatio, mEnvHits.GetData(), sizeof(EnvironnementDetectionData),
                             mEnvHits.GetCount());
    if ((mEnvHits[1].mfRatio - mEnvHits[0].mfRatio) * length > sfLedgeWidth)
        return ENVIRONMENT_NOTHING;
    // The mean of the two ratios lies halfway between the hits: 0.4 and 0.5 give the point at 0.45
    // of the way.
    const BXVector3 midpoint = start + d * ((mEnvHits[0].mfRatio + mEnvHits[1].mfRatio) * 0.5f);
    PSRayIntersectionOut out;
    // The ray starts between the two hits and goes up, so it meets the top from below; two-sided
    // testing lets that back face count. A top more than 2 units above the midpoint is not found.
    if (!Cast(midpoint, kUp * kfLedgeUpProbe, kTwoSided, 0, kEnvironmentMask, mhMainTarget, out))
        return ENVIRONMENT_NOTHING;
    mLedgePoint = out.point;
    return ENVIRONMENT_LEDGE;
}

// Builds mEnvironmentFrame for a move against a wall. A crawling hero supplies the surface
// himself; otherwise a short ray looks for one behind him.
void VantorCombat::SetupWallData()
{
    // The frame keeps its earlier contents in this state.
    if ((PlayerData::smuiHeroStateFlags & kEnvFlagNothing) != 0)
        return;
    Vantor* hero = GetVantor();
    BXVector3 facing;
    if (hero != nullptr && hero->GetCurrentModule(Vantor::kMainSlot) == &hero->GetCrawl()) {
        const BXVector3 up = hero->GetCrawl().GetSurfaceNormal();
        mEnvironmentFrame.SetTranslation(hero->GetCrawl().GetSurfacePos());
        facing = up;
        // The search starts from the frame's own translation, so the surface position must already
        // be set above.
        FindClosestWallPos(-up);
    } else {
        const BXVector3 position = PlayerData::smHeroPos.GetTranslation();
        const BXVector3 forward = HeroForward();
        mEnvironmentFrame.SetTranslation(position);
        mStartForward = forward;
        PSRayIntersectionOut out;
        // The ray starts one forward vector ahead of the hero and runs back twice that far, so it
        // ends as far behind him. Starting in front lets it also catch a surface level with his
        // position.
        if (Cast(position + forward, -forward * kfWallProbe, 0, 0, kEnvironmentMask, HeroHandle(), out))
            facing = out.normal;
    }
    BXMatrix3 orientation;
    orientation.SetRow(BXMatrix3::kAtRow, facing);
    orientation.SetRow(BXMatrix3::kUpRow, kUp);
    // This is facing crossed with up, a quarter turn in the ground plane: facing (0, 0, 1) gives
    // (-1, 0, 0). It is a unit vector only when facing is level and of unit length.
    orientation.SetRow(BXMatrix3::kRightRow, BXVector3(-facing.z, 0.0f, facing.x));
    mEnvironmentFrame.SetRotation(orientation);
}

// Takes the surface from the crawl module without asking whether that module is current, so the
// caller must choose a moment when its surface data holds.
void VantorCombat::SetupCeilingData()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const BXVector3 up = hero->GetCrawl().GetSurfaceNormal();
    mEnvironmentFrame.SetTranslation(hero->GetCrawl().GetSurfacePos());
    BXMatrix3 orientation;
    // The current rotation is read first because only the at row is replaced; the right and up
    // rows carry over.
    mEnvironmentFrame.GetRotation(orientation);
    orientation.SetRow(BXMatrix3::kAtRow, up);
    mEnvironmentFrame.SetRotation(orientation);
    FindClosestWallPos(-up);
}

// Moves the frame's origin to where the ray lands. The direction is the whole ray, so its length
// is also the reach of the search.
void VantorCombat::FindClosestWallPos(const BXVector3& direction)
{
    PSRayIntersectionOut out;
    Cast(mEnvironmentFrame.GetTranslation(), direction, 0, 0, kEnvironmentMask, HeroHandle(), out);
    mEnvironmentFrame.SetTranslation(out.point);
}

void VantorCombat::ComputeWantedValidCeilingPos(const BXVector3& point)
{
    const BXVector3 start = Raised(point, kfCeilingSearchStart);
    PSRayIntersectionOut out;
    const bool hit = Cast(start, kUp * kfCeilingSearch, 0, 0, kEnvironmentMask, HeroHandle(), out);
    // When nothing is overhead the point is placed at the end of the ray, 76 units above the given
    // one: 1 for the raised start and 75 for the search.
    mEnvironmentFrame.SetTranslation(hit ? BXVector3(out.point) : Raised(start, kfCeilingSearch));
}

bool VantorCombat::CheckIsValidCeiling(GameObjHandle target, SpawnHangingWebRopeData& data)
{
    int32_t bone = kNoHangingBone;
    // A living target writes its bone number straight into the local variable through the
    // message's argument.
    if (IsAlive(target) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, kMsgGetHangingBone, &bone);
    BUVector3 bonePos(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(target, nullptr, static_cast<uint32_t>(bone), nullptr, nullptr, nullptr,
                                    &bonePos);
    PSRayIntersectionOut out;
    const bool hit = Cast(bonePos, kUp * sfRayYLength, kFirstContact, 0, kEnvironmentMask, HeroHandle(), out);
    data.mPoint = hit ? BXVector3(out.point) : BXVector3();
    data.muiBone = kHangingCeilingBone;
    data.muiFlag = kHangingFlagCeiling;
    // Both calls take the address of data.mPoint, so the point must be filled in before any rope
    // is removed.
    if (mCurrentMove.muiCombatNode == kNodeTwoEnemyCeiling)
        KillMultipleWebRopeOnSameHand(&data.mPoint, target);
    else
        KillCombatWebRope(&data.mPoint, true);
    return false;
}

// Tells whether the environment lies within the distance the section's first animation will carry
// the hero. An unknown section, a missing animation or one that stays in place answers false.
bool VantorCombat::CheckIsWallTooClose(uint32_t section) const
{
    if (section >= kSectionCount || gpAPIAnimation == nullptr)
        return false;
    const ResourceHandle first = AnimUtil::GetCueFirstAnim(mahSectionAnims[section]);
    if (first == kNoResourceHandle)
        return false;
    BUVector3 travel(0.0f, 0.0f, 0.0f);
    gpAPIAnimation->AnimationGetMoveBoneFinalPosition(first, &travel, nullptr);
    // Height is left out, so a travel of (3, 1, 4) counts as 5 units. Only this length is used;
    // the ray itself follows the hero's facing.
    const float a = std::sqrt(travel.x * travel.x + travel.z * travel.z);
    if (a < kfDegenerateSq)
        return false;
    PSRayIntersectionOut out;
    return Cast(Raised(PlayerData::smHeroPos.GetTranslation(), sfLowerStartOffset), HeroForward() * a, kFirstContact,
                0, kTooCloseEnvironmentMask, HeroHandle(), out);
}

bool VantorCombat::CheckIsWallTooCloseToTarget() const
{
    if (mhMainTarget == kNoGameObjHandle)
        return false;
    const BXVector3 start = Raised(PlayerData::smHeroPos.GetTranslation(), sfLowerStartOffset);
    BXVector3 d = Raised(GetObjPos(mhMainTarget), sfLowerStartOffset) - start;
    // TryNormalize hands back the old length, which is needed again below. At zero there is no
    // direction to the target, so the hero's facing serves and the ray is just the extra half
    // unit.
    const float distance = d.TryNormalize();
    if (distance == 0.0f)
        d = HeroForward();
    PSRayIntersectionOut out;
    return Cast(start, d * (distance + kfTooCloseExtra), kFirstContact, 0, kTooCloseEnvironmentMask, HeroHandle(),
                out);
}

// Answers true when the way from a hero bone to the target is free. Without a handle the first
// candidate is tested, and with no candidate either the answer is false, which CheckCombat and
// CheckWebAttack record as a blocked path.
bool VantorCombat::CheckClearanceToTarget(GameObjHandle target, bool low)
{
    if (target == kNoGameObjHandle)
        target = FirstCandidate();
    if (target == kNoGameObjHandle)
        return false;
    // Stays at 255 when the target is not alive or does not answer the message.
    uint8_t targetBone = kNoClearanceBone;
    if (IsAlive(target) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, kMsgGetClearanceBone, &targetBone);
    const uint32_t flags = PlayerData::smuiHeroStateFlags;
    // The base bone is used only when the low test is asked for and the state flag is set; a low
    // test without the flag keeps the usual bone.
    const bool altBone = low && (flags & kHeroStateAltBone) != 0;
    const uint32_t heroBone = altBone ? GetHeroBaseBone() : mauiBones[kClearanceBone];
    // The base bone rules out the thin radius, even when the thin state flag is set.
    const float radius = (flags & kHeroStateThin) != 0 && !altBone ? kfClearanceThinRadius : kfClearanceRadius;
    BXVector3 offset(0.0f, low ? -kfClearanceOffset : kfClearanceOffset, 0.0f);
    return CombatUtil::CheckClearanceToTarget(HeroHandle(), target, heroBone, targetBone, radius, &offset,
                                              low ? kClearanceMaskLow : kClearanceMask, 0, false, true);
}

// True means something lies between the hero and the point, so a true result is a blocked line.
// The ray stops at the point, and whatever is beyond it does not count.
bool VantorCombat::CheckEnvironnementRayCastToTarget(const BXVector3& point) const
{
    const BXVector3 start = Raised(PlayerData::smHeroPos.GetTranslation(), kfContactRaise);
    PSRayIntersectionOut out;
    return Cast(start, point - start, 0, kCastObjectMask, kEnvironmentMask, HeroHandle(), out);
}
