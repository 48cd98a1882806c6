/*
 * Supplies what the hero's modules have in common: input direction, ground and collision probes,
 * movement and facing, camera requests and web ropes. Set-up and stick queries arrive in
 * HandleMessage, animation events in HandleMessageWhenActive. An animation event the module does
 * not use is posted back to the hero, and on its return may start or stop a rope. In the physics
 * phases the ground probe lets a platform carry the hero, and the contacts give the surface
 * touched. The probes take their radius from mColPrimDim, so kMsgInitColPrim has to come before
 * them.
 */
#include "Gamelogic/BaseVantor/PC/VantorModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/API/BaseObjectStateInfo.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/Helper/AirControlHelper.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/StopWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMsgAnimEnd = 0;
constexpr uint32_t kMsgAnimEvent = 6;
constexpr uint32_t kMsgDamper = 105;
constexpr uint32_t kMsgDisabled = 129;
constexpr uint32_t kMsgOfferInputRef = 0xAD461DDA;
// Parameters are addressed by word, not by byte: word 3 is read at byte 12 and word 4 at byte 16
// of the module's record.
constexpr uint32_t kTurnRateWord = 3;
constexpr uint32_t kSpeedScaleWord = 4;
constexpr float kfDefaultTurnRate = 360.0f;
constexpr float kfDefaultSpeedScale = 1.0f;
constexpr float kfDegToRad = 0.0174532924f;
constexpr float kfSpeedFactorRate = 3.0f;
// The speed at speed factor 1 and scale 1. A stick held halfway settles at a factor of 0.5 and so
// at 3.5.
constexpr float kfRunSpeed = 7.0f;
// Compared with the squared stick length: the input reference is let go below a deflection of
// about 0.22, the square root of 0.05.
constexpr float kfReleaseInputRef = 0.05f;
constexpr float kfNoInput = 0.000001f;
// A squared speed: below 0.02 horizontally the hero keeps the present facing.
constexpr float kfTurnSpeedSq = 0.0004f;
// Ground detection.
constexpr uint32_t kReferenceBone = 18;
constexpr float kfMargin = 0.04f;
// The ground reach of 10 plus the margin of 0.04 by which the cast sphere is made smaller. The
// three constants belong together and should change together.
constexpr float kfGroundRayExtra = 10.04f;
constexpr float kfGroundReach = 10.0f;
// The least upward part of a ground normal. A value of 0.6 corresponds to a slope of about 53
// degrees; steeper ground is not walkable.
constexpr float kfWalkable = 0.6f;
constexpr uint32_t kGroundRayFlags = PSRayIntersectionIn::kFlagSurfacePoint;
constexpr uint32_t kGroundObjMask = 16;
constexpr uint32_t kGroundEnvMask = 0x221;
constexpr uint32_t kGroundDisableMask = 2;
constexpr uint32_t kMainPrimOnBody = 0x1;
// Moving ground.
constexpr float kfMaxCarrySpeedSq = 25.0f;
// Small steps and look-ahead.
constexpr float kfStepSphereExtra = 0.075f;
// Squared as well: segments shorter than about 0.32 are not tested by CheckPotentialCol.
constexpr float kfMinPotentialColSq = 0.1f;
constexpr uint32_t kPotentialColMask = 33;
// Faces whose normal lies within about 40 degrees of straight down count as ceiling.
constexpr float kfCeilingY = -0.77f;
constexpr float kfFallSpeed = -30.0f;
constexpr float kfFallAccel = 10.0f;
// Contacts: the material words carry the surface number in the upper half
// of word 0 and the collision flags in word 2.
constexpr uint32_t kMaterialSurfaceWord = 0;
// The surface number is the upper 16 bits of the word: 0x00050001 gives surface 5.
constexpr uint32_t kMaterialSurfaceShift = 16;
constexpr uint32_t kMaterialFlagsWord = 2;
constexpr uint32_t kSurfaceContactFlag = 0x1;
// Web ropes.
constexpr float kfRopeEndValue = 1.0f;
// Hand, rope index and has-end: what a start record must hold.
constexpr uint32_t kStartRopeWords = 3;
// Camera orientation requests.
constexpr uint32_t kNoCamera = 0xFFFFFFFFu;
// Marks an angle that was not asked for. A computed pitch lies between 0 and pi and cannot be
// mistaken for it.
constexpr float kfNoAngle = -1.0f;

// The limit is compared with the squared value as it stands, so callers have to pass a squared
// limit. With kfNoInput, 0.000001, the length concerned is 0.001.
bool IsSmall(float squared, float limit)
{
    return std::fabs(squared) < limit;
}

BXVector3 HeroAt()
{
    // Row 2 of the hero's matrix is the forward axis. It comes from the shared player data, so it
    // does not follow a heading that has been worked out but not yet written to the hero.
    const BXMatrix4& pos = PlayerData::smHeroPos;
    return BXVector3(pos.m[2][0], pos.m[2][1], pos.m[2][2]);
}

BXVector3 Velocity()
{
    BUVector3 v(0.0f, 0.0f, 0.0f);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, v);
    return v;
}

void SetVelocity(const BXVector3& v)
{
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, v);
}

// Casts straight down and returns the kind of hit; length is a positive distance. The hero is left
// out of the search, otherwise a cast that starts inside the body could find the hero as ground.
uint32_t RayDown(const BXVector3& start, float length, float radius, PSRayIntersectionOut& out)
{
    if (gpAPIPhysic == nullptr)
        return 0;
    PSRayIntersectionIn request;
    request.start = start;
    request.rayVector = BUVector3(0.0f, -length, 0.0f);
    // The caller takes a margin off the radius, which can bring it below zero. The cast is then a
    // plain ray instead of a sphere.
    request.radius = radius > 0.0f ? radius : 0.0f;
    request.flags = kGroundRayFlags;
    request.objectMask = kGroundObjMask;
    request.environmentMask = kGroundEnvMask;
    request.objectDisableMask = kGroundDisableMask;
    const GameObjHandle hero = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    request.ignoredObject = hero;
    request.requester = hero;
    gpAPIPhysic->RayIntersect(request, out);
    return out.result;
}

} // namespace

VantorModule::VantorModule(uint32_t stateCount, uint32_t slotCount) : VantorBaseModule(stateCount, slotCount)
{
    mHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    if (gpAPIResource == nullptr)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kModuleParamsName);
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    // May be null when the resource is not found. GetModuleParam then returns its fallbacks, so a
    // module also works without its parameter block.
    mpModuleParams = block != nullptr ? block->GetData() : nullptr;
}

uint32_t VantorModule::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgInitColPrim:
        // The size is kept for later probes: x serves as the radius, and x + y as the longer reach
        // of an upside-down bone in DetectGround. InitAnimHandle runs even if the size cannot be
        // read.
        if (gpAPIPhysic != nullptr && GetVantor() != nullptr) {
            BUVector3 dim(0.0f, 0.0f, 0.0f);
            gpAPIPhysic->ColPrimGetDim(kSelf, nullptr, GetVantor()->GetMainColPrim(), dim);
            mColPrimDim = dim;
        }
        InitAnimHandle();
        return 0;
    case kMsgInitAudio:
        InitAudioHandle();
        return 0;
    case kMsgInitVFX:
        InitVFXHandle();
        return 0;
    case kMsgGetStickDirection: {
        // The record works both ways: it brings the dead zones in and takes the direction out,
        // scaled by the stick's strength. It must not be null.
        auto* stick = static_cast<StickDirection_MsgData*>(data);
        float magnitude = 0.0f;
        const BXVector3 dir =
            GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, stick->mfDeadX, stick->mfDeadY);
        stick->mDirection = dir * magnitude;
        return 1;
    }
    case kMsgDisabled:
        // Only an active module ends its ropes here; the base class gets the message in both
        // cases.
        if (HasFlags(kFlagActive))
            KillWebRopes();
        return VantorBaseModule::HandleMessage(id, data);
    default:
        return VantorBaseModule::HandleMessage(id, data);
    }
}

// Animation events this module leaves alone come back later as posted
// events, with the whole record so the parameter pointer survives.
uint32_t VantorModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAnimEnd:
        return HandleAnimEnd(static_cast<AnimCueEnd_MsgData*>(data));
    case kMsgAnimEvent: {
        auto* event = static_cast<AnimEvent_MsgData*>(data);
        const uint32_t result = HandleAnimEvent(event);
        // Only events answered with 0 are posted again. The 0 is returned as well, so the sender
        // still sees the event as unused.
        if (result == 0 && event != nullptr && gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgPostAnimEvent, event, sizeof(AnimEvent_MsgData),
                                    ENGINE_STATE_CURRENT_PHASE);
        return result;
    }
    case kMsgDamper:
        return HandleDamper(static_cast<PSDamper_Update_MsgData*>(data));
    case kMsgPostAnimEvent:
        return HandlePostAnimEvent(static_cast<AnimEvent_MsgData*>(data));
    default:
        return 0;
    }
}

uint32_t VantorModule::HandleDamper(PSDamper_Update_MsgData*)
{
    return 0;
}

uint32_t VantorModule::HandleAnimEnd(AnimCueEnd_MsgData*)
{
    return 0;
}

// The default 0 leaves the event alone, so it comes back as kMsgPostAnimEvent, which is how rope
// events get to HandlePostAnimEvent. A module that answers non-zero for a rope event keeps it from
// starting or stopping a rope.
uint32_t VantorModule::HandleAnimEvent(AnimEvent_MsgData*)
{
    return 0;
}

uint32_t VantorModule::HandlePostAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr || (event->muiId != kEventWebRopeStart && event->muiId != kEventWebRopeStop))
        return 0;
    // Rope events in the hero's animations have no effect during a cutscene.
    if (GetVantor() != nullptr && GetVantor()->IsInCutscene())
        return 0;
    return HandleWebRopeAnimEvent(event);
}

// Carrying by moving ground: a downward platform velocity is deepened by
// the gap to the ground so the hero stays on it.
uint32_t VantorModule::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    // Only states that carry the ground flag are moved along; a jumping or hanging hero keeps its
    // own velocity.
    if ((GetStateFlag() & kStateFlagOnGround) == 0)
        return 0;
    GroundDetectionResult ground;
    UpdateGroundDetection(ground, 1.0f);
    if (ground.mhGroundObj == kNoGameObjHandle || gpAPILogic == nullptr)
        return 0;
    BXVector3 platform;
    gpAPILogic->SendMessage(ground.mhGroundObj, nullptr, kMsgGetVelocity, &platform);
    const float speedSq = platform.SquaredLength();
    // A resting ground needs no correction, and above a speed of 5 (25 squared) the ground no
    // longer takes the hero along.
    if (speedSq == 0.0f || speedSq > kfMaxCarrySpeedSq)
        return 0;
    const float dt = data != nullptr ? data->step : 0.0f;
    if (platform.y < 0.0f && dt > 0.0f)
        platform.y -= ground.mfDistance / dt;
    // Added to the velocity the hero already has, so calling this twice in one step would count
    // the platform twice.
    SetVelocity(Velocity() + platform);
    return 0;
}

uint32_t VantorModule::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    // Cleared before the early returns, so a step without contacts leaves 0 and not the surface of
    // an earlier step.
    muiContactSurface = 0;
    if (data == nullptr || data->manifold == nullptr || gpAPIPhysic == nullptr)
        return 0;
    const uint32_t count = gpAPIPhysic->ManifoldGetNbContactPoints(data->manifold);
    if (count == 0)
        return 0;
    // Sized for all the contacts beforehand, because the call below fills the array through a bare
    // pointer.
    std::vector<PSContactPoint_Info> contacts(count);
    gpAPIPhysic->ManifoldGetContactPointInfo(data->manifold, contacts.data());
    for (const PSContactPoint_Info& contact : contacts) {
        // The first contact with the surface flag decides; contacts without it are passed over,
        // and the ones after it are not looked at.
        if ((contact.material[kMaterialFlagsWord] & kSurfaceContactFlag) == 0)
            continue;
        muiContactSurface = contact.material[kMaterialSurfaceWord] >> kMaterialSurfaceShift;
        break;
    }
    return 0;
}

uint32_t VantorModule::HandlePhysicPostUpdate(PSRedirector_Base_MsgData*)
{
    return 0;
}

uint32_t VantorModule::HandlePhysicFinalUpdate(PSRedirector_Base_MsgData*)
{
    return 0;
}

// Turns the stick into a direction in the world and writes its strength to magnitude, which must
// not be null. The strength is set to 0 first, so the early returns give no direction and no
// strength. With ori the caller fixes the reference; without it the hero's reference is used and
// the active camera may change it.
BXVector3 VantorModule::GetInputDirectionRelativeToCam(float* magnitude, const BXVector3* up, const BXMatrix3* ori,
                                                       float deadX, float deadY)
{
    Vantor* hero = GetVantor();
    *magnitude = 0.0f;
    if (hero == nullptr)
        return BXVector3();
    const float* input = hero->GetMoveInput();
    float x = input[0];
    float y = input[1];
    const float r = x * x + y * y;
    // A nearly centred stick lets the reference go, so the next push is read against a fresh one.
    // The small deflection itself still counts as input further down.
    if (r < kfReleaseInputRef)
        hero->ReleaseInputReference();
    if (IsSmall(r, kfNoInput))
        return BXVector3();
    // Corners of the stick's range are brought back to the unit circle: (1, 1) becomes about
    // (0.71, 0.71) with strength 1. Inside the circle the length itself is the strength, so (0.3,
    // 0.4) gives 0.5.
    if (r > 1.0f) {
        const float length = std::sqrt(r);
        x /= length;
        y /= length;
        *magnitude = 1.0f;
    } else {
        *magnitude = std::sqrt(r);
    }
    BXMatrix3 reference;
    if (ori != nullptr) {
        reference = *ori;
    } else {
        hero->GetInputReferenceOri(reference);
        OfferReferenceToCamera(reference);
    }
    const BXVector3 normal = up != nullptr ? *up : BXVector3(0.0f, 1.0f, 0.0f);
    // The dead zones act on each axis separately and after the strength was measured. With deadX
    // 0.2 the stick at (0.1, 0.8) loses its x but keeps the strength of about 0.81.
    if (deadX != 0.0f && std::fabs(x) < deadX)
        x = 0.0f;
    if (deadY != 0.0f && std::fabs(y) < deadY)
        y = 0.0f;
    // If the dead zones have removed both axes, the strength has to go as well, or callers would
    // move without a direction.
    if (IsSmall(x * x + y * y, kfNoInput))
        *magnitude = 0.0f;
    return MathUtil::GetDirectionFromCamera(reference, normal, x, -y);
}

// The active camera may rewrite the reference.
void VantorModule::OfferReferenceToCamera(BXMatrix3& reference)
{
    const GameObjHandle manager = PlayerData::smPlayerInfo.mhCameraManager;
    if (gpAPILogic == nullptr || manager == kNoGameObjHandle)
        return;
    // Stays unchanged if the manager has no active camera to report, and then nobody is asked.
    // Both messages are sent, not posted, because their answers are used at once.
    uint32_t camera = kNoCamera;
    gpAPILogic->SendMessage(manager, nullptr, CameraMsg::kGetActiveCamHandle, &camera);
    if (camera != kNoCamera)
        gpAPILogic->SendMessage(camera, nullptr, kMsgOfferInputRef, &reference);
}

// Moves the hero along a heading that turns towards the input at a limited rate, so a change of
// direction becomes an arc. The heading starts anew from the hero's facing in every call. With
// orient the facing follows the velocity here; without it the caller has to turn the hero, or the
// turn does not build up.
void VantorModule::UpdateMovement(PSRedirector_Base_MsgData* data, bool orient)
{
    const float dt = data != nullptr ? data->step : 0.0f;
    float magnitude = 0.0f;
    const BXVector3 dir = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    BXVector3 at = HeroAt();
    if (magnitude > 0.0f) {
        const float angle = MathUtil::GetHorizontalAngle(at, dir);
        // The turn rate is in degrees per second. At the default of 360 and a step of 1/60 the
        // heading turns by at most 6 degrees, about 0.105 radians.
        const float limit = dt * GetModuleParam(kTurnRateWord, kfDefaultTurnRate) * kfDegToRad;
        at.RotateY(std::clamp(angle, -limit, limit));
    }
    // The factor eases towards the stick's strength and is not set to it. After the stick is
    // released it runs down to 0, and the hero slows along the present facing.
    mfSpeedFactor = MathUtil::DoLinearInterpolation(dt, mfSpeedFactor, magnitude, kfSpeedFactorRate);
    const float speed = mfSpeedFactor * kfRunSpeed * GetModuleParam(kSpeedScaleWord, kfDefaultSpeedScale);
    const BXVector3 v = Velocity();
    // Only the horizontal part is replaced; the vertical velocity stays with gravity and jumps.
    SetVelocity(BXVector3(at.x * speed, v.y, at.z * speed));
    if (orient)
        UpdateOriByVel(dt);
}

void VantorModule::UpdateOriByVel(float)
{
    const BXVector3 v = Velocity();
    const BXVector3 h(v.x, 0.0f, v.z);
    // At almost no speed the direction of the velocity is chance, and at zero the normalising
    // below would divide by zero.
    if (h.SquaredLength() <= kfTurnSpeedSq)
        return;
    const BUVector3 at = h * (1.0f / std::sqrt(h.SquaredLength()));
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, nullptr);
}

void VantorModule::UpdateOriByVelWithMoveHelper(float dt, MoveHelper& move, const BXVector3* pos, BXMatrix3* ori,
                                                float minSpeed)
{
    const BXVector3 v = Velocity();
    const BXVector3 h(v.x, 0.0f, v.z);
    BXVector3 at;
    // The look direction has three sources in order: the horizontal velocity if it is above
    // minSpeed, else the forward axis of the orientation passed in, else the hero's own. A
    // standing hero thus keeps looking where it did.
    if (h.SquaredLength() > minSpeed * minSpeed)
        at = h;
    else if (ori != nullptr)
        at = ori->GetAt();
    else
        at = HeroAt();
    BXMatrix3 look;
    look.FromAtAndWantedUp(at, BXVector3(0.0f, 1.0f, 0.0f));
    move.SetLookOri(look);
    // With both an orientation and a position the turn is worked out in the caller's matrix. If
    // one of them is missing the hero object itself is turned.
    if (ori != nullptr && pos != nullptr)
        move.UpdateLook(dt, *ori, pos);
    else
        move.UpdateLook(dt, kSelf, false, false);
}

// Keeps one result per frame for the normal radius. Later calls in that frame get the same result,
// even if the hero has moved in between. Probes with another radius scale neither read nor replace
// it, so they cannot hand a wider or narrower probe to the others.
void VantorModule::UpdateGroundDetection(GroundDetectionResult& result, float radiusScale)
{
    const bool cached = radiusScale == 1.0f;
    const uint32_t frame = gpAPIEngine != nullptr ? gpAPIEngine->GetFrameCount() : 0;
    if (cached && smuiCachedGroundDetectFrame == frame) {
        result = smCachedGroundDetection;
        return;
    }
    DetectGround(result, radiusScale);
    if (!cached)
        return;
    smCachedGroundDetection = result;
    smuiCachedGroundDetectFrame = frame;
}

void VantorModule::DetectGround(GroundDetectionResult& result, float radiusScale)
{
    Vantor* hero = GetVantor();
    const uint32_t prim = hero != nullptr ? hero->GetMainColPrim() : Vantor::kNoIndex;
    const float radius = mColPrimDim.x;
    BUVector3 start(0.0f, 0.0f, 0.0f);
    // The probe starts from the main collision primitive if its flag is set, otherwise from the
    // hero's position.
    if (gpAPIPhysic != nullptr && (gpAPIPhysic->ColPrimGetFlags(kSelf, nullptr, prim) & kMainPrimOnBody) != 0)
        gpAPIPhysic->ColPrimGetWorldPos(kSelf, nullptr, prim, start);
    else
        GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &start);
    BUVector3 boneUp(0.0f, 1.0f, 0.0f);
    // These values hold if the bone cannot be read: the probe's own start, with up pointing
    // upwards.
    BUVector3 bonePos = start;
    if (gpAPI3dObj != nullptr && hero != nullptr)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kReferenceBone), nullptr, &boneUp, nullptr, &bonePos);
    // When the bone is upside down the reference point lies below it, and the longer reach is
    // used. With a radius of 0.3 and a y size of 0.5, a bone pointing straight down puts the
    // reference 0.8 below itself; an upright one puts it 0.3 above.
    const float reach = boneUp.y < 0.0f ? radius + mColPrimDim.y : radius;
    const BXVector3 reference = BXVector3(bonePos) + BXVector3(boneUp) * reach;

    PSRayIntersectionOut hit;
    // The height between start and reference is added, so the cast ends equally far below the
    // reference wherever it began. A start at 2.0 and a reference at 1.5 give a length of 10.54.
    uint32_t kind = RayDown(start, (start.y - reference.y) + kfGroundRayExtra, radius * radiusScale - kfMargin, hit);
    // The sphere may touch a wall or an edge beside the hero before the floor below. For a steep
    // environment hit a plain ray looks straight down instead, and its result replaces the first
    // one, also when it finds nothing. Hits on objects are kept as they are.
    if (kind == PSRayIntersectionOut::kResultEnvironment && hit.normal.y <= kfWalkable)
        kind = RayDown(start, kfGroundReach - radius, 0.0f, hit);
    result = GroundDetectionResult();
    if (kind == PSRayIntersectionOut::kResultNone) {
        // No ground is reported as a distance of 10 with no ground object, so callers can compare
        // distances without a special case.
        result.mfDistance = kfGroundReach;
        return;
    }
    BXVector3 com;
    PhysicUtil::GetPhysicPos(kSelf, nullptr, com);
    // The lower of two estimates is taken as the feet: the reference less the radius, and the
    // physics position.
    const float feet = std::min(reference.y - radius, com.y);
    // Feet at 1.02 above ground at 1.00 give 0.02; feet sunk below the hit give 0 and never a
    // negative gap.
    result.mfDistance = std::max(0.0f, feet - hit.point.y);
    result.mbWalkable = hit.normal.y > kfWalkable ? 1 : 0;
    // Ground too steep to walk on reports straight up as its normal, while hit point and object
    // stay the real ones. Use mbWalkable, not the normal, to recognise a steep slope.
    result.mNormal = result.mbWalkable != 0 ? BXVector3(hit.normal) : BXVector3(0.0f, 1.0f, 0.0f);
    result.mHitPos = hit.point;
    result.mhGroundObj = hit.object;
}

// Tests the straight line between two points and names what it meets: 0 nothing, 1 floor, 2 wall,
// 3 ceiling. A segment under about 0.32 is not tested and also gives 0. Point and normal are
// written only on a hit, so callers must look at the result first.
uint32_t VantorModule::CheckPotentialCol(const BXVector3& from, const BXVector3& to, BXVector3* hitPos,
                                         BXVector3* hitNormal)
{
    const BXVector3 segment = to - from;
    if (segment.SquaredLength() < kfMinPotentialColSq || gpAPIPhysic == nullptr)
        return 0;
    PSRayIntersectionOut hit;
    PhysicUtil::Raycast(from, segment, 0.0f, kPotentialColMask, kPotentialColMask, kSelf, hit, 0);
    if (hit.result == PSRayIntersectionOut::kResultNone)
        return 0;
    if (hitPos != nullptr)
        *hitPos = hit.point;
    if (hitNormal != nullptr)
        *hitNormal = hit.normal;
    if (PhysicUtil::IsFloor(hit.normal, nullptr))
        return 1;
    return hit.normal.y < kfCeilingY ? 3 : 2;
}

// Follows the hero's flight ahead in straight pieces and returns the kind of the first hit, as
// CheckPotentialCol numbers it. The pieces must be long enough to be tested: a speed of 10 with a
// step of 0.02 makes pieces of 0.2, which that method passes over.
uint32_t VantorModule::CheckColOnTrajectory(const BXVector3& pos, const BXVector3& vel,
                                            const AirControlHelper& airControl, const BXVector3& inputDir,
                                            float inputMag, float step, float duration, BXVector3* hitPos,
                                            BXVector3* hitNormal, BXVector3* hitVel)
{
    // Without a positive step the loop below would never reach duration. Written this way round,
    // the test also refuses a step that is not a number.
    if (!(step > 0.0f))
        return 0;
    BXVector3 position = pos;
    BXVector3 velocity = vel;
    for (float time = 0.0f; time < duration; time += step) {
        // The piece uses the velocity from before this step's changes. After that the steering
        // acts, then the vertical speed is drawn towards -30. On a hit, hitVel therefore holds the
        // velocity at the end of the step.
        const BXVector3 next = position + velocity * step;
        airControl.AdjustInAirVelocity(step, inputDir, inputMag, &velocity);
        velocity.y = MathUtil::DoLinearInterpolation(step, velocity.y, kfFallSpeed, kfFallAccel);
        const uint32_t kind = CheckPotentialCol(position, next, hitPos, hitNormal);
        if (kind != 0) {
            if (hitVel != nullptr)
                *hitVel = velocity;
            return kind;
        }
        position = next;
    }
    return 0;
}

// Decides whether a contact that blocks the hero is just a low step. The first contact that is low
// enough, steep and moved against settles it: if the space above it at step height is free, its
// bit is set in data->result and the answer is true. If not, the answer is false and no further
// contact is tried.
bool VantorModule::HandleSmallStepEnvCollision(PSRedirector_Update_MsgData* data, float stepHeight, const BXVector3* up)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || data->manifold == nullptr || gpAPIPhysic == nullptr || hero == nullptr)
        return false;
    const uint32_t count = gpAPIPhysic->ManifoldGetNbContactPoints(data->manifold);
    if (count == 0)
        return false;
    std::vector<PSContactPoint_Info> contacts(count);
    gpAPIPhysic->ManifoldGetContactPointInfo(data->manifold, contacts.data());
    const BXVector3 axis = up != nullptr ? *up : BXVector3(0.0f, 1.0f, 0.0f);
    BUVector3 bone(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kReferenceBone), nullptr, nullptr, nullptr, &bone);
    const BXVector3 velocity = Velocity();
    for (uint32_t i = 0; i < count; ++i) {
        const BXVector3 point = contacts[i].worldPointB;
        const BXVector3 normal = contacts[i].normal;
        // Passed over are contacts higher than stepHeight above the bone, contacts flat enough to
        // be floor, and contacts the hero is not moving into. Height and slope are measured along
        // axis, so this also works on a wall.
        if ((point - BXVector3(bone)) * axis > stepHeight || normal * axis > kfWalkable || velocity * normal >= 0.0f)
            continue;
        BXVector3 sweep = -normal;
        // Without an up axis of its own the probe stays level, so a slanted normal does not steer
        // it into the ground or upwards.
        if (up == nullptr)
            sweep.y = 0.0f;
        const float radius = mColPrimDim.x + kfStepSphereExtra;
        // Brings the probe to the length of the radius. If flattening has left nothing of the
        // direction there is nothing to scale, and the probe goes along axis instead.
        sweep = sweep.SquaredLength() > kfNoInput ? sweep * (radius / std::sqrt(sweep.SquaredLength())) : axis * radius;
        PSRayIntersectionOut hit;
        const BXVector3 from = BXVector3(bone) + axis * stepHeight;
        PhysicUtil::Raycast(from, sweep, radius, kGroundObjMask, kGroundEnvMask, kSelf, hit, 0);
        if (hit.result != PSRayIntersectionOut::kResultNone)
            return false;
        // Contact i has bit i, so contact 2 sets the value 4. Contacts from kPointCount on have no
        // bit in the result, though the step is still reported as true.
        if (i < PSRedirector_Update_MsgData::kPointCount)
            data->result |= static_cast<uint8_t>(1u << i);
        return true;
    }
    return false;
}

// The record is cleared whole: a reader taking the last field as a word
// finds 0.
void VantorModule::ReOrientHeroCam(const BXVector3* pitchDir, const BXVector3* yawDir, float speed,
                                   Enums::CamContext_e context)
{
    ReOrientHeroCam_MsgData record;
    std::memset(&record, 0, sizeof(record));
    record.muiContext = context;
    record.muiCamera = kNoCamera;
    record.mfPitch = kfNoAngle;
    record.mfYaw = kfNoAngle;
    // Straight up gives pi, level gives pi / 2 and straight down gives 0. The quotient is limited
    // to -1..1 because rounding can push it just past 1, where acos has no value. A null or zero
    // direction leaves the pitch unset.
    if (pitchDir != nullptr && pitchDir->SquaredLength() > 0.0f)
        record.mfPitch = skfPi - std::acos(std::clamp(pitchDir->y / std::sqrt(pitchDir->SquaredLength()), -1.0f, 1.0f));
    // The angle is measured from the negative z axis, so a direction along that axis gives a yaw
    // of pi.
    if (yawDir != nullptr)
        record.mfYaw = skfPi - MathUtil::GetHorizontalAngle(BXVector3(0.0f, 0.0f, -1.0f), *yawDir);
    record.mfSpeed = speed;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgReOrientHeroCam, &record, sizeof(record),
                                ENGINE_STATE_CURRENT_PHASE);
}

void VantorModule::StopOrientHeroCam(bool a, bool b)
{
    // The receiver reads these bytes by position: b comes first, then a, and the third is always
    // 1.
    const uint8_t record[] = {static_cast<uint8_t>(b ? 1 : 0), static_cast<uint8_t>(a ? 1 : 0), 1};
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgStopOrientHeroCam, record, sizeof(record),
                                ENGINE_STATE_CURRENT_PHASE);
}

const void* VantorModule::GetHeroAnimArgs(ResourceHandle anim)
{
    if (gpAPIResource == nullptr)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(anim, 0);
    return block != nullptr ? block->GetData() : nullptr;
}

// Expects an event that is not null, which HandlePostAnimEvent has checked. Arguments too short
// for their kind, two words for a stop and three for a start, are passed over, but the event still
// counts as used.
uint32_t VantorModule::HandleWebRopeAnimEvent(AnimEvent_MsgData* event)
{
    const BaseArgs* args = event->mpValue != nullptr ? event->mpValue->GetData() : nullptr;
    if (event->muiId == kEventWebRopeStop) {
        if (args != nullptr && args->Covers(BaseArgs::kHeaderSize, 2 * sizeof(uint32_t)))
            DestroyWebRope(reinterpret_cast<const ParamDescBlocks::StopWebRopeArgs*>(args));
        return 1;
    }
    if (args == nullptr || !args->Covers(BaseArgs::kHeaderSize, kStartRopeWords * sizeof(uint32_t)))
        return 1;
    const auto* start = reinterpret_cast<const ParamDescBlocks::StartWebRopeArgs*>(args);
    WebRopeData data;
    // Fills the rope data from the event first; CreateWebRope then sets the end points and the
    // fade time over it.
    WebRope::PrepareData(mHandle, 0, start, data);
    CreateWebRope(start, data);
    return 1;
}

void VantorModule::CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data)
{
    // The index comes from animation data and selects a slot in mauiWebRopes, so one out of range
    // must end here.
    if (args == nullptr || args->muiRopeIndex >= kRopeCount || GetVantor() == nullptr)
        return;
    Vantor* hero = GetVantor();
    hero->GetFX().StartWebSlingInFX();
    data.muiFlags |= WebRopeData::kFlagFollowStartVelocity;
    data.mStartPt.Init(mHandle, hero->GetBone(args->muiHand != 0 ? kRopeRightHandBone : kRopeLeftHandBone), nullptr,
                       static_cast<Enums::PositionOffsetType_e>(kRopeHandOffsetKind), nullptr);
    // The end block is package data: one outside the event's record is refused.
    if (!args->HasEndBlock())
        return;
    data.mEndPt = PositionHelper(args->GetEnd());
    data.mfFadeTime = kfRopeEndValue;
    uint32_t& rope = mauiWebRopes[args->muiRopeIndex];
    // The rope that was in the slot is ended before its handle is overwritten; otherwise nothing
    // here could reach it any more.
    WebRope::KillRope(rope, kRopeReplacedMode);
    rope = WebRope::CreateRope(&data, args->muiHand != 0);
}

// Like CreateWebRope, but the rope ends at the given object. An end given in the arguments goes
// before the object.
void VantorModule::CreateWebRopeEndingAt(GameObjHandle object, const ParamDescBlocks::StartWebRopeArgs* args,
                                         WebRopeData& data)
{
    if (args == nullptr || args->muiRopeIndex >= kRopeCount || GetVantor() == nullptr)
        return;
    if (args->muiHasEnd != 0) {
        // Named with the class so that the version above runs, even if a derived module has its
        // own CreateWebRope.
        VantorModule::CreateWebRope(args, data);
        return;
    }
    Vantor* hero = GetVantor();
    hero->GetFX().StartWebSlingInFX();
    data.muiFlags |= WebRopeData::kFlagFollowStartVelocity;
    data.mStartPt.Init(mHandle, hero->GetBone(args->muiHand != 0 ? kRopeRightHandBone : kRopeLeftHandBone), nullptr,
                       static_cast<Enums::PositionOffsetType_e>(kRopeHandOffsetKind), nullptr);
    data.mEndPt.Init(object, AnimTreeHelper::kNoId, nullptr, Enums::POSITIONOFFSET_OBJECT, nullptr);
    data.mfFadeTime = kfObjectRopeFadeTime;
    uint32_t& rope = mauiWebRopes[args->muiRopeIndex];
    WebRope::KillRope(rope, kRopeReplacedMode);
    rope = WebRope::CreateRope(&data, args->muiHand != 0);
}

// Takes ropes over from another owner's array. The handles are cleared there, so a rope has one
// owner and is not ended twice. An empty entry also replaces what the slot held here, and entries
// from kRopeCount on stay with the old owner.
void VantorModule::TakeWebRopes(GameObjHandle* ropes, uint32_t count)
{
    if (ropes == nullptr)
        return;
    for (uint32_t i = 0; i < std::min(count, kRopeCount); ++i) {
        WebRope::KillRope(mauiWebRopes[i], kRopeReplacedMode);
        mauiWebRopes[i] = ropes[i];
        ropes[i] = kNoGameObjHandle;
    }
}

void VantorModule::DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args)
{
    if (args == nullptr || args->muiRopeIndex >= kRopeCount || GetVantor() == nullptr)
        return;
    GetVantor()->GetFX().StartWebSlingOutFX();
    uint32_t& rope = mauiWebRopes[args->muiRopeIndex];
    WebRope::KillRope(rope, kRopeReplacedMode);
    // Emptied so that a later KillWebRopes does not act on a rope that has already been ended.
    rope = kNoRope;
}

// Reads a value at a byte offset from the start of the record, header included. A missing record,
// or one that does not reach far enough, gives the fallback, so shorter records still work. The
// copy avoids a read from an address that is not aligned.
float VantorModule::ReadParamFloat(const BaseArgs* record, uint32_t offset, float fallback)
{
    float value = fallback;
    if (record != nullptr && record->Covers(offset, sizeof(value)))
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(record) + offset, sizeof(value));
    return value;
}

uint32_t VantorModule::ReadParamWord(const BaseArgs* record, uint32_t offset, uint32_t fallback)
{
    uint32_t value = fallback;
    if (record != nullptr && record->Covers(offset, sizeof(value)))
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(record) + offset, sizeof(value));
    return value;
}

void VantorModule::SetHeroVelocity(const BXVector3& velocity)
{
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(velocity.x, velocity.y, velocity.z));
}

// Stores the three axes as they are given; making them unit length and perpendicular is up to the
// caller.
BXMatrix3 VantorModule::AxesOf(const BUVector3& right, const BUVector3& up, const BUVector3& at)
{
    BXMatrix3 ori;
    ori.SetRow(BXMatrix3::kRightRow, right);
    ori.SetRow(BXMatrix3::kUpRow, up);
    ori.SetRow(BXMatrix3::kAtRow, at);
    return ori;
}

float VantorModule::GetModuleParam(uint32_t word, float fallback) const
{
    return ReadParamFloat(mpModuleParams, word * sizeof(uint32_t), fallback);
}

void VantorModule::KillWebRopes()
{
    for (uint32_t& rope : mauiWebRopes) {
        // Uses another end mode than the replacing of a rope does. The slot is emptied right
        // after, so the same handle is not passed on again.
        WebRope::KillRope(rope, 1);
        rope = kNoRope;
    }
}

// A pointer and a handle may outlast the object. The hero counts as present only if the engine,
// asked for the handle, gives the same one back.
bool VantorModule::IsHeroInPlay(const Vantor* hero, GameObjHandle handle)
{
    return hero != nullptr && handle != kNoGameObjHandle && gpAPIGameObj != nullptr &&
           gpAPIGameObj->GetGameObj(handle, nullptr) == handle;
}

// Removes this module from the hero's slots, current as well as next, so that no slot points to it
// once it is gone. The result is true only if it was current somewhere; a module that was merely
// queued gives false. The pointers are just cleared, and no leaving step of the module is run
// here.
bool VantorModule::LeaveHeroSlots(Vantor& hero)
{
    bool current = false;
    for (uint32_t slot = 0; slot < Vantor::kSlotCount; ++slot) {
        BaseObjectStateInfo* info = hero.GetStateInfo(slot);
        BU_ASSERT(info != nullptr, "every slot of the hero has its state");
        if (info->mpNextModule == this)
            info->mpNextModule = nullptr;
        if (info->mpCurrentModule != this)
            continue;
        info->mpCurrentModule = nullptr;
        current = true;
    }
    return current;
}
