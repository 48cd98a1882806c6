// The second destroyer's geometry helpers: the relaxation that poses the
// cobra chain, the bone updates of the cobra, the camera assist towards the
// boss and its weak spots, the camera pan request and the mash framing.
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02Mid.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Moves the boss's cobra chain and steers the active camera, through bone writes and messages.
// UpdateCobraPose simulates the chain from node state kept between calls, while CobraBones and
// SetReferenceBoneFrame write frames already stored in members. UpdateCobraCam reads the camera
// pose, keeps or picks a target and hands it to FocusCamToPoint, which asks for a pan only when
// its ray hits nothing. The lock flag in muiFlags and muiCobraTarget belong together: the index
// counts only while the flag is set. The mash pair sends the hero's framing and, to end it, an
// identity frame.
static_assert(sizeof(Destroyer02Mid::MashFocus_MsgData) == 48, "the mash framing is a 48-byte record");

// Square of kfTinyLength, so squared and plain lengths share one threshold.
constexpr float kfTinySquared = 1e-12f;
constexpr float kfTinyLength = 1e-6f;
constexpr float kfInverseTolerance = 1e-6f;
// The cobra pan ray: first contact, against the map.
constexpr uint32_t kPanRayFilter = PSRayIntersectionIn::kFlagFirstContact;
constexpr uint32_t kPanRayMode = 1;
// Seeds the cue question in ActivateMashingFocusCam; an answer still equal to it means that no cue
// was given.
constexpr uint32_t kNoCue = 0xFFFFFFFFu;

struct CameraView {
    BXVector3 mPosition;
    BXVector3 mFacing;
};

// The pose comes from the default lens camera in PlayerData, while pans and framing go to
// whichever camera the manager calls active.
CameraView PlayerCamera()
{
    BUVector3 at(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT], nullptr, nullptr, nullptr,
                         &at, &position);
    return CameraView{position, at};
}

// Unit direction and distance from one point to another.
BXVector3 DirectionTo(const BXVector3& from, const BXVector3& to, float& length)
{
    BXVector3 direction = to - from;
    length = direction.Length();
    // Closer points skip the division and leave a direction of almost zero. Its dot product with
    // the facing is then near 0, which fails both view cones of the assist.
    if (length > kfTinyLength)
        direction = direction * (1.0f / length);
    return direction;
}

// Only longer vectors are rescaled, so a zero vector never reaches the division while maxLength is
// not negative. Length 10 with a limit of 4 is multiplied by 0.4.
BXVector3 Clamped(const BXVector3& v, float maxLength)
{
    const float length = v.Length();
    return length > maxLength ? v * (maxLength / length) : v;
}

// kNoBone selects the object's own frame. The axes are rows, so in a product of these matrices the
// left factor applies first.
BXMatrix4 WorldFrame(GameObjHandle object, uint32_t bone)
{
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
    if (bone == GLAPI3dObj::kNoBone)
        gpAPIGameObj->GetPos(object, nullptr, &right, &up, &at, &position);
    else
        gpAPI3dObj->BoneGetWorldPos(object, nullptr, bone, &right, &up, &at, &position);
    return BXMatrix4::FromRows(right, up, at, position);
}

void SendMashFocus(const Destroyer02Mid::MashFocus_MsgData& focus)
{
    Destroyer02Mid::MashFocus_MsgData record = focus;
    gpAPILogic->SendMessage(CameraManager::GetActiveCamHandle(), nullptr, Destroyer02Mid::kMsgCameraMashFocus, &record);
}

} // namespace

// --- Cobra chain -----------------------------------------------------------------------------

void Destroyer02Mid::UpdateCobraPose(float dt)
{
    const uint32_t n = muiCobraNodeCount;
    // A chain needs both pinned ends; a step of no time moves nothing.
    if (mpCobraNodes == nullptr || n < 4 || dt <= 0.0f)
        return;
    Destroyer02ChainNode* node = mpCobraNodes;
    const float inv = 1.0f / dt;
    // The early returns stand above this call because leaving between Begin and End would keep the
    // bone batch open.
    gpAPI3dObj->BeginMultiBoneUpdate(kSelf, nullptr);

    // Saved before the bones overwrite it, since the difference gives the head's speed: 0.1 units
    // in a step of 0.05 is 2 units per second, before the clamp.
    const BXVector3 head = node[0].mPosition;
    Destroyer02Tentacle::PinEnds(node, n);
    // Both ends follow the skeleton, two nodes each, so that they fix a direction as well as a
    // place. The four indices are distinct because n is at least 4.
    for (uint32_t i : {0u, 1u, n - 2, n - 1})
        node[i].mPosition = BonePos(kSelf, node[i].muiBone);
    const BXVector3 headVelocity = Clamped((node[0].mPosition - head) * inv, kfHeadSpeedMax);

    for (uint32_t i = 0; i < n; ++i) {
        if (node[i].mbPinned != 0)
            continue;
        // Kept because the velocity is rebuilt from it after the relaxation, so corrections made
        // below carry into the next step.
        node[i].mPreviousPosition = node[i].mPosition;
        node[i].mVelocity = node[i].mVelocity + headVelocity * kfHeadFollow;
        node[i].mPosition = node[i].mPosition + node[i].mVelocity * (kfVelocityDamping * dt);
    }

    // Each pass first gathers corrections and then applies their mean, so the order in which nodes
    // are visited within a pass does not favour one end.
    for (uint32_t pass = 0; pass < kRelaxPasses; ++pass) {
        // Extends the segment between the two preceding nodes and pulls node i towards that point,
        // which resists bending. With n = 7 this covers nodes 2 to 4.
        for (uint32_t i = 2; i + 3 <= n; ++i) {
            const BXVector3 expected =
                node[i - 1].mPosition + (node[i - 1].mPosition - node[i - 2].mPosition) * kfBendOvershoot;
            node[i].mCorrection = node[i].mCorrection + (expected - node[i].mPosition) * kfBendStiffness;
            node[i].mfCorrectionCount += 1.0f;
        }
        // The same rule from the other end. It reads i + 2, and the bound keeps that inside the
        // chain: for n = 7, node 4 reads nodes 5 and 6.
        for (uint32_t i = 1; i + 3 <= n; ++i) {
            const BXVector3 expected =
                node[i + 1].mPosition + (node[i + 1].mPosition - node[i + 2].mPosition) * kfBendOvershoot;
            node[i].mCorrection = node[i].mCorrection + (expected - node[i].mPosition) * kfBendStiffness;
            node[i].mfCorrectionCount += 1.0f;
        }
        for (uint32_t i = 0; i + 1 < n; ++i) {
            const BXVector3 segment = node[i + 1].mPosition - node[i].mPosition;
            const float squared = segment.SquaredLength();
            if (squared <= kfTinySquared)
                continue;
            const float length = std::sqrt(squared);
            if (length <= kfTinyLength)
                continue;
            // A stretched segment draws its nodes together and a compressed one pushes them apart.
            // With length 3 and rest length 2, each is asked to move kfDistanceShare of 1 unit.
            const BXVector3 correction = segment * (kfDistanceShare * (length - node[i].mfRestLength) / length);
            node[i].mCorrection = node[i].mCorrection + correction;
            node[i + 1].mCorrection = node[i + 1].mCorrection - correction;
            node[i].mfCorrectionCount += 1.0f;
            node[i + 1].mfCorrectionCount += 1.0f;
        }
        for (uint32_t i = 0; i < n; ++i) {
            if (node[i].mbPinned != 0 || node[i].mfCorrectionCount == 0.0f)
                continue;
            // The mean keeps a node under several constraints from moving by their sum: 0.3 and
            // 0.1 along one axis move it 0.2.
            node[i].mPosition = node[i].mPosition + node[i].mCorrection * (1.0f / node[i].mfCorrectionCount);
            node[i].mCorrection = BXVector3();
            node[i].mfCorrectionCount = 0.0f;
        }
    }
    // Pinned nodes gather corrections they never apply.
    for (uint32_t i = 0; i < n; ++i) {
        node[i].mCorrection = BXVector3();
        node[i].mfCorrectionCount = 0.0f;
        // Derived from the distance covered, relaxation included, and capped so that a very short
        // dt cannot leave an extreme speed for the next step.
        node[i].mVelocity = Clamped((node[i].mPosition - node[i].mPreviousPosition) * inv, kfNodeSpeedMax);
    }

    BUVector3 wantedUp(0.0f, 1.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, node[n - 1].muiBone, nullptr, &wantedUp, nullptr, nullptr);
    BXVector3 up = wantedUp;
    // Runs from n - 2 down to 0, with at pointing to the next lower node. The up vector is carried
    // from link to link, so each frame follows from its neighbour; pinned nodes pass it on too,
    // because the skip comes after the carry.
    for (uint32_t i = n - 1; i-- > 0;) {
        BXVector3 at = node[i].mPosition - node[i + 1].mPosition;
        if (at.SquaredLength() > kfTinySquared)
            at.Normalize();
        // Where the link runs along up, this cross product vanishes and a fixed side replaces it.
        // Otherwise up is rebuilt square to at.
        BXVector3 side = at ^ up;
        if (side.Length() > kfTinyLength)
            side.Normalize();
        else
            side = BXVector3(0.0f, 0.0f, 1.0f);
        up = side ^ at;
        // Node 1 is turned even when pinned, as this branch precedes the pinned test. The bone's
        // present up serves as the at of the new frame, and no position is passed.
        if (i == 1) {
            BUVector3 boneUp(0.0f, 1.0f, 0.0f);
            gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, node[i].muiBone, nullptr, &boneUp, nullptr, nullptr);
            BXMatrix3 frame;
            frame.FromAtAndWantedUp(boneUp, up);
            const BUVector3 frameUp = frame.GetUp();
            const BUVector3 frameAt = frame.GetAt();
            gpAPI3dObj->BoneSetWorldPos(kSelf, nullptr, node[i].muiBone, &frameUp, &frameAt, nullptr);
            continue;
        }
        if (node[i].mbPinned != 0)
            continue;
        gpAPI3dObj->BoneSetWorldPos(kSelf, nullptr, node[i].muiBone, &up, &at, &node[i].mPosition);
    }
    gpAPI3dObj->EndMultiBoneUpdate(kSelf, nullptr);
}

// Nothing is simulated here: the bones of nodes 1 and 0 take whatever mCobraSecond and mCobraFirst
// hold at the call, so those must be current. The laser bone gets an orientation only.
void Destroyer02Mid::CobraBones()
{
    if (mpCobraNodes == nullptr || muiCobraNodeCount < 2)
        return;
    gpAPI3dObj->BeginMultiBoneUpdate(kSelf, nullptr);
    const BUVector3 secondUp = mCobraSecond.GetRow(BXMatrix3::kUpRow);
    const BUVector3 secondAt = mCobraSecond.GetRow(BXMatrix3::kAtRow);
    const BUVector3 secondPos = mCobraSecond.GetTranslation();
    gpAPI3dObj->BoneSetWorldPos(kSelf, nullptr, mpCobraNodes[1].muiBone, &secondUp, &secondAt, &secondPos);
    const BUVector3 firstUp = mCobraFirst.GetRow(BXMatrix3::kUpRow);
    const BUVector3 firstAt = mCobraFirst.GetRow(BXMatrix3::kAtRow);
    const BUVector3 firstPos = mCobraFirst.GetTranslation();
    gpAPI3dObj->BoneSetWorldPos(kSelf, nullptr, mpCobraNodes[0].muiBone, &firstUp, &firstAt, &firstPos);
    BXMatrix3 laser;
    laser.FromAtAndWantedUp(mCobraFirst.GetRow(BXMatrix3::kAtRow), mCobraSecond.GetTranslation());
    const BUVector3 laserUp = laser.GetUp();
    const BUVector3 laserAt = laser.GetAt();
    gpAPI3dObj->BoneSetWorldPos(kSelf, nullptr, muiLaserBone, &laserUp, &laserAt, nullptr);
    gpAPI3dObj->EndMultiBoneUpdate(kSelf, nullptr);
}

void Destroyer02Mid::SetReferenceBoneFrame()
{
    const BUVector3 up = mReferenceFrame.GetRow(BXMatrix3::kUpRow);
    const BUVector3 at = mReferenceFrame.GetRow(BXMatrix3::kAtRow);
    gpAPI3dObj->BoneSetWorldPos(kSelf, nullptr, muiReferenceBone, &up, &at, nullptr);
}

// --- Camera assist ---------------------------------------------------------------------------

bool Destroyer02Mid::PlayerSteers(GameObjHandle camera) const
{
    // Zeroed so that the answer is false without a camera. Each axis is tested alone and must
    // exceed the dead zone; a value equal to it does not count.
    float input[2] = {0.0f, 0.0f};
    if (camera != kNoGameObjHandle)
        gpAPILogic->SendMessage(camera, nullptr, CameraMsg::kGetCameraInput, input);
    return std::fabs(input[0]) > kfStickDeadZone || std::fabs(input[1]) > kfStickDeadZone;
}

// Pans on to the locked target while it stays in reach and in view; false
// (and the lock dropped) otherwise.
bool Destroyer02Mid::KeepCobraLock(const BXVector3& cameraPos, const BXVector3& facing)
{
    // Cosine of 45 degrees, about 0.707, the least a target must reach to stay locked. With a unit
    // facing, 40 degrees off gives 0.766 and holds, 50 gives 0.643 and lets go.
    static const float skfMaxCosForSnap = std::cos(0.7853982f);
    BXVector3 point;
    if (muiCobraTarget == kNoIndex) {
        point = ReferenceBonePos();
    } else {
        // The index dates from an earlier update, so the spot may have been destroyed since. Both
        // indices are checked before they reach an array.
        if (muiCobraTarget >= muiWeakSpotCount || maWeakSpots[muiCobraTarget].muiState == WeakSpot::DESTROYED ||
            maWeakSpots[muiCobraTarget].muiBodyPart >= muiBodyPartCount) {
            muiFlags &= ~kFlagCobraLocked;
            return false;
        }
        point = BonePos(kSelf, maBodyParts[maWeakSpots[muiCobraTarget].muiBodyPart].muiBone);
    }
    float length = 0.0f;
    const BXVector3 direction = DirectionTo(cameraPos, point, length);
    if (length <= kfAssistRange && facing * direction >= skfMaxCosForSnap) {
        // The lock holds even if this call sends no pan because something blocks the view.
        FocusCamToPoint(point, kfFocusRateCobra);
        return true;
    }
    muiFlags &= ~kFlagCobraLocked;
    return false;
}

void Destroyer02Mid::UpdateCobraCam(float dt)
{
    static const float skfMinCosForSnap = std::cos(0.34906584f);
    static const float skfMaxCosForSnap = std::cos(0.7853982f);
    const CameraView camera = PlayerCamera();
    // Steering restarts the wait but leaves the lock, so the assist can resume on the same target.
    mfCameraIdleTime = PlayerSteers(CameraManager::GetActiveCamHandle()) ? 0.0f : mfCameraIdleTime + dt;
    const bool invulnerable = (muiFlags & kFlagInvulnerable) != 0;
    const bool locked = (muiFlags & kFlagCobraLocked) != 0;
    // A lock on a weak spot ends once the boss is invulnerable, even while the player steers. One
    // on the reference bone, marked by kNoIndex, stays.
    if (invulnerable && locked && muiCobraTarget != kNoIndex)
        muiFlags &= ~kFlagCobraLocked;
    // The assist waits until the player has left the stick alone.
    if (mfCameraIdleTime <= kfAssistIdleTime)
        return;
    if ((muiFlags & kFlagCobraLocked) != 0 && KeepCobraLock(camera.mPosition, camera.mFacing))
        return;

    uint32_t best = kNoIndex;
    float bestDot = -1.0f;
    // Prefers the spot nearest the centre of view among those in reach, not the closest one. While
    // invulnerable, best stays kNoIndex and bestDot stays -1.
    for (uint32_t i = 0; i < muiWeakSpotCount && !invulnerable; ++i) {
        const WeakSpot& spot = maWeakSpots[i];
        if (spot.muiState == WeakSpot::DESTROYED || spot.muiBodyPart >= muiBodyPartCount)
            continue;
        float length = 0.0f;
        const BXVector3 direction =
            DirectionTo(camera.mPosition, BonePos(kSelf, maBodyParts[spot.muiBodyPart].muiBone), length);
        const float dot = camera.mFacing * direction;
        if (length <= kfAssistRange && dot > bestDot) {
            best = i;
            bestDot = dot;
        }
    }

    float length = 0.0f;
    const BXVector3 reference = ReferenceBonePos();
    const float referenceDot = camera.mFacing * DirectionTo(camera.mPosition, reference, length);
    // The reference bone must lie within 20 degrees (cosine 0.940) and nearer the view centre than
    // the best spot. At 25 degrees (0.906) against a spot at 30 (0.866) it fails the first test,
    // and the spot is taken because it is inside 45 degrees.
    if (length < kfAssistRange && referenceDot > bestDot && referenceDot > skfMinCosForSnap) {
        FocusCamToPoint(reference, kfFocusRateCobra);
        muiFlags |= kFlagCobraLocked;
        muiCobraTarget = kNoIndex;
        return;
    }
    if (best != kNoIndex && bestDot >= skfMaxCosForSnap) {
        FocusCamToPoint(BonePos(kSelf, maBodyParts[maWeakSpots[best].muiBodyPart].muiBone), kfFocusRateCobra);
        muiFlags |= kFlagCobraLocked;
        muiCobraTarget = best;
        return;
    }
    muiFlags &= ~kFlagCobraLocked;
}

void Destroyer02Mid::FocusCamToPoint(const BXVector3& point, float rate)
{
    if (PlayerData::mbIsWebRushSelectorActive)
        return;
    const CameraView camera = PlayerCamera();
    PSRayIntersectionIn ray;
    ray.start = camera.mPosition;
    // The full offset to the point, not a unit direction. The boss is ignored because the assist
    // aims at its own bones.
    ray.rayVector = point - camera.mPosition;
    ray.flags = kPanRayFilter;
    ray.environmentMask = kPanRayMode;
    ray.ignoredObject = mhSelf;
    PSRayIntersectionOut hit;
    gpAPIPhysic->RayIntersect(ray, hit);
    if (hit.result != PSRayIntersectionOut::kResultNone)
        return;
    CameraPanToPointData pan{};
    pan.mPoint = point;
    pan.mfPanSpeed = rate;
    pan.mhRequester = kNoGameObjHandle;
    gpAPILogic->SendMessage(CameraManager::GetActiveCamHandle(), nullptr, Camera3rd::kMsgCameraPanToPoint, &pan);
}

// --- Mash framing ----------------------------------------------------------------------------

void Destroyer02Mid::ActivateMashingFocusCam(uint32_t index)
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    MashCue_MsgData question{index, kNoCue};
    gpAPILogic->SendMessage(hero, nullptr, kMsgHeroMashCue, &question);
    if (question.muiCue == kNoCue)
        return;
    const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(hero, nullptr, kHeroStruggleBone);
    // Identity remains when the cue yields no animation; the hero's own frame is then what gets
    // compared with the bone.
    BXMatrix4 animated = BXMatrix4::FromRows(BXVector3(1.0f, 0.0f, 0.0f), BXVector3(0.0f, 1.0f, 0.0f),
                                             BXVector3(0.0f, 0.0f, 1.0f), BXVector3());
    ResourceHandle animation = kNoResourceHandle;
    if (gpAPIAnimation->AnimCueResourceGetAnims(question.muiCue, 1, &animation) > 0) {
        BUVector3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
        gpAPIAnimation->AnimGetBoneFirstFramePosition(hero, nullptr, bone, animation, &x, &y, &z, &position);
        animated = BXMatrix4::FromRows(x, y, z, position);
    }
    // The animated bone placed in the world, then seen from the bone now.
    const BXMatrix4 world = animated * WorldFrame(hero, GLAPI3dObj::kNoBone);
    BXMatrix4 toBone = WorldFrame(hero, bone);
    toBone.Inverse(kfInverseTolerance);
    // Goes from hero space to the world and on into the bone's present space. A bone already in
    // the animation's first-frame pose gives the identity.
    const BXMatrix4 relative = world * toBone;
    MashFocus_MsgData focus;
    relative.GetRotation(focus.mFrame);
    focus.mOffset = relative.GetTranslation();
    SendMashFocus(focus);
}

void Destroyer02Mid::DeactivateMashingFocusCam()
{
    MashFocus_MsgData focus;
    focus.mFrame.SetIdentity();
    SendMashFocus(focus);
}
