/*
 * Carries a projectile from launch through flight and impact to its end. Launch stores the shot's
 * data and enters one of two flight states: STATE_SHOT, stepped by UpdateShot, or
 * STATE_SHOT_PHYSIC, which has no step and relies on physics contacts and a lifetime timer. Hits
 * come from contact messages, a predicted wall time or a swept ray, and they meet in
 * ManageCollisionCommon, which applies the effect at once or through the delay state. Messages the
 * projectile posts to itself then play wall effects, resume the flight past an off-target object
 * or end the shot. Launch must come first, since it resets the per-shot fields the rest reads.
 */
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectile.h"

#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/Shadow3dObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/KeyPhysicsHitMsg.h"
#include "Engine/Physic/PSColMaterialParams.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kGroupId = 24;
constexpr uint32_t kLaunchedGroupBit = 0x4000;
constexpr uint32_t kObjectCollisionBit = 0x800000;
constexpr uint32_t kDisabledCollisionFlags = 0x401;
constexpr uint32_t kCollisionFlag2 = 0x2;
constexpr uint32_t kEnvCollisionFlag1 = 0x1;
constexpr uint32_t kNoResponseEnvFlags = 0x81;
constexpr uint32_t kBodyFlag4 = 0x4;
constexpr uint32_t kPrimFlagsInFlight = 0x51;
constexpr uint32_t kFirstPrim = 0;
constexpr uint32_t kEnvContactIgnored = 0x80;
constexpr uint32_t kCategoryBits = 32;
constexpr uint32_t kAllEnvironment = 0xFFFFFFFFu;
constexpr uint32_t kWholeObject = AudioUtil::kWholeObjectKey;
constexpr uint32_t kNoBone = 255;
constexpr uint32_t kRayTag = 0x4E3F0003;
// Takes the place of a mass of 0, so the body keeps a non-zero mass while gravity is switched off
// separately.
constexpr float kfWeightlessMass = 0.001f;
constexpr float kfTiny = 1e-6f;
constexpr float kfTinySquared = 1e-12f;
// A kArgRayReach above this makes Launch resolve the whole shot at once.
constexpr float kfResolveReach = 20.0f;
constexpr float kfResolveStep = 1.0f;
// Added to kArgRayReach for the sweep, so a reach of 5 looks 105 ahead of the distance already
// moved.
constexpr float kfSweepExtra = 100.0f;
// In seconds, added to the predicted wall time.
constexpr float kfPredictMargin = 0.1f;
constexpr float kfDegToRad = 3.14159265358979f / 180.0f;
// Hit flags from the record and the launch flags.
constexpr uint32_t kHitFlag10 = 0x10;
constexpr uint32_t kHitFlag80000 = 0x80000;
constexpr uint32_t kHitFlagStrong = 0x20000;
constexpr uint32_t kHitFlagLevelHigh = 0x400000;
constexpr uint32_t kHitFlagLevelLow = 0x800000;
constexpr uint32_t kHitFlagReachHigh = 0x1000000;
constexpr uint32_t kHitFlagReachLow = 0x2000000;
// A hit whose damage record carries its own flag goes out with this flag
// alone.
constexpr uint32_t kHitFlagDamageRecord = 0x40000;
constexpr uint32_t kAreaKindFlag10 = 9;
constexpr uint32_t kAreaKindPlain = 1;
constexpr uint32_t kAreaFlag = 0x1;
constexpr uint32_t kAreaFlag2 = 0x2;
constexpr uint32_t kAoeCastTag = 0x4E3F0005;
// The area-hit record's skip byte.
constexpr size_t kAoeSkipByte = 24;
// Slow-motion material: fields of the geometry's first parameter block.
constexpr size_t kSlowMotionMaterial = 12;
constexpr size_t kSlowMotionThreshold = 16;

BXVector3 ToBX(const BUVector3& v)
{
    return BXVector3(v.x, v.y, v.z);
}

// Used where the answer is needed at once: EnterShotImp reads the vector it passed right after the
// call. Gives 0 when there is no logic API.
uint32_t Send(GameObjHandle target, uint32_t id, void* data)
{
    return gpAPILogic != nullptr ? gpAPILogic->SendMessage(target, nullptr, id, data) : 0;
}

// The collision paths use this for follow-ups to kSelf, whose handlers allow for a state change
// that is asked for but not yet made.
void Post(GameObjHandle target, uint32_t id, const void* data, uint32_t size)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(target, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

AudioHandle PlayAt(uint32_t eventName, const BXVector3& position, const BXVector3& orientation)
{
    if (eventName == SimpleProjectile::kNoName)
        return kInvalidAudioHandle;
    const ResourceHandle event = GLAPIResource::FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, eventName);
    return AudioUtil::TriggerAudioEvent(event, &position, &orientation, kNoGameObjHandle, 0);
}

// Looks among emitters only, and an absent name gives no handle, so callers just test the result
// before starting an effect.
GameObjHandle Emitter(uint32_t name)
{
    return name == SimpleProjectile::kNoName ? kNoGameObjHandle
                                             : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, name);
}

} // namespace

BaseObject* GLInstanciateSimpleProjectile(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SimpleProjectile>(args, first, second);
}

SimpleProjectile::SimpleProjectile(const BaseArgs* args) : BaseLogic(STATE_COUNT, args, 1)
{
    Construct();
}

// For a class that needs its own state or slot counts. Construct registers this class's states
// here as well, so stateCount has to cover them.
SimpleProjectile::SimpleProjectile(uint32_t stateCount, const BaseArgs* args, uint32_t slotCount)
    : BaseLogic(stateCount, args, slotCount)
{
    Construct();
}

SimpleProjectile::~SimpleProjectile()
{
    // The timer targets this object, so it must not outlive it. With no timer running this does
    // nothing.
    KillLifeTimer();
}

// A shared record of header size takes the place of a missing one, so callers can hold a
// reference. Fields reached by a raw offset are tested with Covers before they are read.
const BaseArgs& SimpleProjectile::Args() const
{
    static const BaseArgs kEmpty{BaseArgs::kHeaderSize, 0, 0};
    return GetArgs() != nullptr ? *GetArgs() : kEmpty;
}

void SimpleProjectile::Construct()
{
    mhNotifyObject = kNoGameObjHandle;
    mhTrail = kNoGameObjHandle;
    muiFirstContactFrame = kNoFrame;
    mfNearestObj = kfFar;
    mfNearestEnv = kfFar;
    mbHitFound = false;
    muiLifeTimer = kNoTimer;
    muiFlightLoopSound = kInvalidAudioHandle;
    for (uint32_t i = 0; i < kSurfaceSlotCount; ++i) {
        mahSurfaceSounds[i] = kNoResourceHandle;
        mahSurfaceFX[i] = kNoGameObjHandle;
    }
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kGroupId);
    RegisterStates();
    mfMass = Arg<float>(kArgMass, 0.0f);
    mfSpeed = Arg<float>(kArgSpeed, 0.0f);
    mfAreaRadius = Arg<float>(kArgAreaRadius, 0.0f);
    mfEffectDelay = Arg<float>(kArgEffectDelay, 0.0f);
    mfPredictedHitTime = Arg<float>(kArgLifeTime, 0.0f);
    // The prediction is a single ray along the front axis at launch. A homing shot leaves that
    // line, so homing rules the prediction out.
    mbPredictEnvCollision = Arg<uint32_t>(kArgPredictEnvCollision, 0) != 0 && Arg<uint32_t>(kArgHoming, 0) == 0;
    InitSlowMotionMaterial();
}

void SimpleProjectile::RegisterStates()
{
    SetStateFn(STATE_SHOT, static_cast<StepFn>(&SimpleProjectile::UpdateShot),
               static_cast<TransitionFn>(&SimpleProjectile::EnterShot), nullptr, nullptr, nullptr, nullptr, kNoState);
    // There is no step here: physics moves the body and reports contacts, and the timer started in
    // RunFlightEntry bounds the lifetime. STATE_SHOT above counts its own elapsed time instead.
    SetStateFn(STATE_SHOT_PHYSIC, nullptr, static_cast<TransitionFn>(&SimpleProjectile::EnterShot), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(STATE_DELAY_BEFORE_EFFECT, static_cast<StepFn>(&SimpleProjectile::UpdateDelayBeforeEffect),
               static_cast<TransitionFn>(&SimpleProjectile::EnterDelayBeforeEffect), nullptr, nullptr, nullptr, nullptr,
               kNoState);
}

// The geometry's first parameter block names a material shown only in slow
// motion; it starts switched off.
void SimpleProjectile::InitSlowMotionMaterial()
{
    // Stays kNoName unless every lookup below succeeds, and UpdateSlowMotionMaterial takes that as
    // nothing to do.
    muiSlowMotionMaterial = kNoName;
    if (gpAPI3dObj == nullptr || GLAPIGameObj::GetType(kSelf, nullptr) != GAMEOBJ_3DOBJ)
        return;
    const ResourceHandle geometry = gpAPI3dObj->GeometryGet(kSelf, nullptr);
    const GLParamBlock* block = geometry != kNoResourceHandle && gpAPIResource != nullptr
                                    ? gpAPIResource->GetParamBlock(geometry, 0)
                                    : nullptr;
    const BaseArgs* fields = block != nullptr ? block->GetData() : nullptr;
    if (fields == nullptr)
        return;
    const uint32_t material = fields->ReadField<uint32_t>(kSlowMotionMaterial, kNoName);
    if (material == kNoName)
        return;
    const uint32_t index = gpAPI3dObj->FindMaterialIndexFromCRC(kSelf, nullptr, material);
    if (index == kNoName)
        return;
    // Holds the material's index from here on, not the name read from the block.
    muiSlowMotionMaterial = index;
    mfSlowMotionThreshold = fields->ReadField<float>(kSlowMotionThreshold, 0.0f);
    gpAPI3dObj->MaterialSetEnable(kSelf, nullptr, index, false);
}

// A projectile casts no shadow of any kind.
void SimpleProjectile::InitShadow()
{
    if (gpAPI3dObj == nullptr || GLAPIGameObj::GetType(kSelf, nullptr) != GAMEOBJ_3DOBJ)
        return;
    // Each parameter set is read, changed in one field and written back, so the other shadow
    // settings keep their values.
    Shadow3dObjParams shadow;
    gpAPI3dObj->Shadow3dObjParamsGet(kSelf, nullptr, shadow);
    shadow.on = 0;
    gpAPI3dObj->Shadow3dObjParamsSet(kSelf, nullptr, shadow);
    LightShadowParams light;
    gpAPI3dObj->LightShadowParamsGet(kSelf, nullptr, light);
    light.casts = 0;
    gpAPI3dObj->LightShadowParamsSet(kSelf, nullptr, light);
    ShadowMapShadowParams map;
    gpAPI3dObj->ShadowMapShadowParamsGet(kSelf, nullptr, map);
    map.casts = 0;
    gpAPI3dObj->ShadowMapShadowParamsSet(kSelf, nullptr, map);
}

void SimpleProjectile::Init()
{
    BaseLogic::Init();
    InitShadow();
    InitPhysic();
    // Clears the launched, reusable and slow-motion bits together. A kMsgMakeReusable therefore
    // has to arrive after Init to last. The cleared slow-motion bit matches the material, which
    // the constructor left switched off.
    mucFlags = 0;
    const uint32_t notify = Arg<uint32_t>(kArgNotifyObject, kNoName);
    // The name is resolved once, here; kMsgSetNotifyObject can replace the handle later.
    mhNotifyObject = notify == kNoName ? kNoGameObjHandle : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, notify);
    InitSlots();
}

// Surface-kind tables: entries whose slot is out of the table are ignored.
void SimpleProjectile::InitSlots()
{
    const BaseArgs& args = Args();
    // A record that does not reach the effects field leaves both tables as Construct set them,
    // with no sounds and no effects.
    if (!args.Covers(kArgSurfaceFX, sizeof(uint32_t)))
        return;
    const auto* sounds =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&args) + kArgSurfaceSounds);
    for (unsigned i = 0; i < sounds->GetCount(args); ++i) {
        const BaseArgs* entry = sounds->Get(args, i);
        // The default is one past the last slot, so an entry without a slot field fails the range
        // test and is dropped.
        const uint32_t slot = entry->ReadField<uint32_t>(kSlotEntrySlot, kSurfaceSlotCount);
        const uint32_t name = entry->ReadField<uint32_t>(kSlotEntryName, kNoName);
        if (slot < kSurfaceSlotCount && name != kNoName)
            mahSurfaceSounds[slot] = GLAPIResource::FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, name);
    }
    const auto* effects =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&args) + kArgSurfaceFX);
    for (unsigned i = 0; i < effects->GetCount(args); ++i) {
        const BaseArgs* entry = effects->Get(args, i);
        const uint32_t slot = entry->ReadField<uint32_t>(kSlotEntrySlot, kSurfaceSlotCount);
        // Unlike the sounds above, an entry without a name still writes: Emitter gives no handle,
        // which clears what an earlier entry put in the same slot.
        if (slot < kSurfaceSlotCount)
            mahSurfaceFX[slot] = Emitter(entry->ReadField<uint32_t>(kSlotEntryName, kNoName));
    }
}

// The same mask serves the body's contacts, the ray before a predicted wall, the sweep ray and the
// area cast, so they agree on which objects count. A record without the category list leaves just
// the base bit.
uint32_t SimpleProjectile::ObjectMask() const
{
    uint32_t mask = kObjectCollisionBit;
    const BaseArgs& args = Args();
    if (!args.Covers(kArgCollisionCategories, sizeof(uint32_t)))
        return mask;
    const auto* categories = reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(&args) +
                                                                           kArgCollisionCategories);
    for (unsigned i = 0; i < categories->GetCount(args); ++i) {
        const uint32_t category = categories->Get(args, i);
        // Categories are bit numbers: 3 and 5 add 0x8 and 0x20, giving 0x800028 with the base bit.
        // Shifting a 32-bit value by 32 or more is undefined, so larger numbers are dropped.
        if (category < kCategoryBits)
            mask |= 1u << category;
    }
    return mask;
}

void SimpleProjectile::InitPhysic()
{
    if (gpAPIPhysic == nullptr)
        return;
    // Has to be tested before the mass is replaced, because the gravity step further down still
    // depends on it.
    const bool weightless = mfMass == 0.0f;
    if (weightless)
        mfMass = kfWeightlessMass;
    gpAPIPhysic->SetMass(kSelf, nullptr, mfMass);
    const uint32_t objectMask = ObjectMask();
    const bool noResponse = Arg<uint32_t>(kArgNoCollisionResponse, 0) != 0;
    const bool noFlag2 = Arg<uint32_t>(kArgDisableCollisionFlag2, 0) != 0;
    const uint32_t prims = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
    for (uint32_t prim = 0; prim < prims; ++prim) {
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, prim, objectMask);
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, prim,
                                                     kDisabledCollisionFlags | (noFlag2 ? kCollisionFlag2 : 0));
        // With prediction on, the wall hit comes from the ray cast in EnvCollisionTimeDectection,
        // so the primitives are not set to meet walls too.
        if (!mbPredictEnvCollision)
            gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(kSelf, nullptr, prim, kEnvCollisionFlag1);
        if (noResponse) {
            // The collision flags added above stay set; this marks the same objects, and walls, as
            // meeting without a response.
            gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, prim, objectMask);
            gpAPIPhysic->ColPrimNoCRFlagsEnvAdd(kSelf, nullptr, prim, kNoResponseEnvFlags);
        }
    }
    // Prediction assumes a straight flight at constant speed, and gravity would bend the body off
    // the ray. The parameters are read first so that gravity alone changes.
    if (mbPredictEnvCollision || weightless) {
        PSPhysicParams params{};
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
        params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
        gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    }
    gpAPIPhysic->AddFlags(kSelf, nullptr, kBodyFlag4);
    // AreaEffect takes this as the radius an area starts from; it stays 0 for a body without
    // primitives. Only the first primitive is measured.
    mfCollisionRadius = 0.0f;
    if (prims == 0)
        return;
    BUVector3 dim(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->ColPrimGetDim(kSelf, nullptr, kFirstPrim, dim);
    switch (gpAPIPhysic->ColPrimGetShape(kSelf, nullptr, kFirstPrim)) {
    case COLPRIM_SWEPT_SPHERE:
        // The radius plus half the length: dimensions of 2 and 6 give 2 + 3 = 5, the distance from
        // the middle to the tip.
        mfCollisionRadius = dim.x + 0.5f * dim.y;
        break;
    case COLPRIM_BOX:
        // Half of the first side counts, whatever the other two are.
        mfCollisionRadius = 0.5f * dim.x;
        break;
    default:
        mfCollisionRadius = dim.x;
        break;
    }
}

// --- Placement ------------------------------------------------------------------------------

BXVector3 SimpleProjectile::Position() const
{
    BUVector3 position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    return ToBX(position);
}

// GetPos gets null for the parts that are not wanted; the axis is not normalized here, so callers
// that need a given length set it themselves.
BXVector3 SimpleProjectile::FrontAxis() const
{
    BUVector3 at;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, &at, nullptr);
    return ToBX(at);
}

BXVector3 SimpleProjectile::UpAxis() const
{
    BUVector3 up;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &up, nullptr, nullptr);
    return ToBX(up);
}

// Zero without a physics API. Callers that need a direction normalize it and treat a failure as
// not moving.
BXVector3 SimpleProjectile::Velocity() const
{
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    return ToBX(velocity);
}

// Homing, the sweep ray, the predicted wall and the slow-motion material are all served by
// UpdateShotImp, which STATE_SHOT_PHYSIC does not step.
uint32_t SimpleProjectile::FlightState() const
{
    return Arg<uint32_t>(kArgUpdateEachFrame, 0) != 0 ? STATE_SHOT : STATE_SHOT_PHYSIC;
}

// Without a target nothing is off target. With one, any other object is, and so is a wall, which
// is passed as kNoGameObjHandle.
bool SimpleProjectile::IsOffTarget(GameObjHandle hit) const
{
    return mData.mhTarget != kNoGameObjHandle && hit != mData.mhTarget;
}

// Slot 0 is also the fallback PlayWallFX uses for empty slots, so an unknown surface kind gets the
// general wall effect.
uint32_t SimpleProjectile::ClampSurface(uint32_t kind)
{
    return kind < kSurfaceSlotCount ? kind : 0;
}

// This is a request, not a switch, and a later SetNextState replaces it. The hit paths rely on
// that: they call this first, and ManageCollisionCommon may then ask for the delay state instead.
void SimpleProjectile::LeaveState()
{
    SetNextState(kFirstSpecialState, kExecutingSlot);
}

// --- Messages -------------------------------------------------------------------------------

uint32_t SimpleProjectile::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgLaunchProjectile:
        if (data != nullptr)
            Launch(*static_cast<const SimpleProjectileData*>(data));
        return 1;
    case kMsgTimer:
        HandleTimer(data);
        return 1;
    case kMsgObjContact:
        if (data != nullptr)
            ManageObjCollision(*static_cast<const PhysicPrimCollision_MsgData*>(data));
        return 1;
    case kMsgEnvContact:
        if (data != nullptr)
            ManageEnvCollision(*static_cast<const PhysicPrimCollisionWithEnv_MsgData*>(data));
        return 1;
    case kMsgFellOutOfWorld:
        Post(kSelf, kMsgKillSelf, nullptr, 0);
        return 1;
    // Claimed without any action, so the base does not get to see it.
    case kMsgSphereCastHit:
        return 1;
    case kMsgKeyPhysicsHit:
        if (data != nullptr)
            HandleKeyPhysicsHit(*static_cast<const KeyPhysicsHitMsg*>(data));
        return 1;
    case kMsgPostPhysicCollision:
        HandlePostPhysicCollision();
        return 1;
    case kMsgFXPostCollision:
        if (data != nullptr)
            HandleFXPostCollisionMsg(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgFxPostEnvCollision:
        if (data != nullptr)
            HandleFxPostEnvCollisionMsg(*static_cast<const uint32_t*>(data));
        return 1;
    // The one case handled here that also goes on to the base.
    case kMsgAoeHit:
        HandleAoeHit(data);
        return BaseLogic::HandleMessage(id, data);
    // UpdateDelayBeforeEffect posts the second message when its delay has already run out, so both
    // end the shot straight away.
    case kMsgKill:
    case kMsgKillAfterDelay:
        KillProjectile();
        return 1;
    case kMsgSetNotifyObject:
        if (data != nullptr)
            mhNotifyObject = *static_cast<const GameObjHandle*>(data);
        return 1;
    // Changes the stored speed alone. A body in flight keeps its velocity until SeekTarget or the
    // next flight entry applies the new value.
    case kMsgSetSpeed:
        if (data != nullptr)
            mfSpeed = *static_cast<const float*>(data);
        return 1;
    case kMsgSetAreaRadius:
        if (data != nullptr)
            mfAreaRadius = *static_cast<const float*>(data);
        return 1;
    // Does after Init what InitPhysic does for a mass of 0: a tiny mass and no gravity, with the
    // other physics parameters kept.
    case kMsgMakeWeightless:
        mfMass = kfWeightlessMass;
        if (gpAPIPhysic != nullptr) {
            gpAPIPhysic->SetMass(kSelf, nullptr, mfMass);
            PSPhysicParams params{};
            gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
            params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
            gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
        }
        return 1;
    case kMsgEnvCollisionFlag:
        if (data != nullptr && gpAPIPhysic != nullptr) {
            const uint32_t prims = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
            for (uint32_t prim = 0; prim < prims; ++prim) {
                // The first byte of data decides: non-zero lets every primitive meet walls, 0
                // stops it. InitPhysic sets the same flag unless walls are predicted.
                if (*static_cast<const uint8_t*>(data) != 0)
                    gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(kSelf, nullptr, prim, kEnvCollisionFlag1);
                else
                    gpAPIPhysic->ColPrimCollisionFlagsEnvRemove(kSelf, nullptr, prim, kEnvCollisionFlag1);
            }
        }
        return 1;
    case kMsgActivatePhysic:
        if (gpAPIPhysic != nullptr)
            gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
        return 1;
    case kMsgDeactivatePhysic:
        if (gpAPIPhysic != nullptr)
            gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateOutside);
        return 1;
    case kMsgGetShooter:
        if (data != nullptr)
            *static_cast<GameObjHandle*>(data) = mData.mhShooter;
        return 1;
    // From now on KillProjectile switches the object off instead of killing it, so it can be
    // launched again.
    case kMsgMakeReusable:
        mucFlags |= kReusable;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// --- Launch and flight ----------------------------------------------------------------------

void SimpleProjectile::Launch(const SimpleProjectileData& data)
{
    mData = data;
    // A reused projectile still carries the marks of its last shot. With mbEnded left set
    // KillProjectile would return early, and with mbHitFound left set AcceptContact would refuse
    // every contact.
    mbEnded = false;
    mbFlightStopped = false;
    mfEffectDelay += mData.mfExtraEffectDelay;
    muiFirstContactFrame = kNoFrame;
    mfNearestObj = kfFar;
    mfNearestEnv = kfFar;
    mbHitFound = false;
    // Starts out equal to the lifetime, so without a predicted wall the hit time never comes
    // before the end of the flight.
    mfPredictedHitTime = Arg<float>(kArgLifeTime, 0.0f);
    PlayAt(Arg<uint32_t>(kArgLaunchSound, kNoName), Position(), FrontAxis());
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kLaunchedGroupBit);
    const bool sweep = (mData.muiFlags & SimpleProjectileData::kFlagSweepRay) != 0;
    if (mbPredictEnvCollision || sweep) {
        // The sweep ray starts here, so the first sweep covers everything from the launch point
        // on.
        mPreviousPos = Position();
        if (Arg<float>(kArgRayReach, 0.0f) > kfResolveReach) {
            // Resolved inside the launch: one long update, then the end.
            Reset();
            EnterShotImp();
            if (GetCurrentState(kExecutingSlot) == STATE_SHOT_PHYSIC)
                StartLifeTimer();
            // With a step of 1, a lifetime of 3 and a wall predicted at 0.35, the elapsed time of
            // 1 passes the hit time but not the lifetime, so the wall hit is handled inside this
            // call.
            UpdateShotImp(kfResolveStep);
            KillProjectile();
            return;
        }
    } else if ((mData.muiFlags & SimpleProjectileData::kFlagNoCollisionFlag2) != 0 && gpAPIPhysic != nullptr) {
        // Flag 2 is taken out here for this launch's data; InitPhysic does the same when the
        // argument record asks for it. A sweeping shot leaves it to the exclusion mask of its ray.
        const uint32_t prims = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
        for (uint32_t prim = 0; prim < prims; ++prim)
            gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, prim, kCollisionFlag2);
    }
    // A reusable projectile was switched off when its last shot ended and has to be switched on
    // again before it flies.
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    if (Arg<uint32_t>(kArgHoming, 0) != 0 && gpAPIPhysic != nullptr)
        gpAPIPhysic->AddFlags(kSelf, nullptr, kBodyFlag4);
    const uint32_t current = GetCurrentState(kExecutingSlot);
    SetNextState(FlightState(), kExecutingSlot);
    // Already flying: the state does not change, so the entry runs here.
    if (current == STATE_SHOT || current == STATE_SHOT_PHYSIC)
        RunFlightEntry();
}

// Shared by the state entry and by Launch on a shot already flying. Only STATE_SHOT_PHYSIC needs
// the timer, because UpdateShotImp compares mfElapsed with the lifetime itself.
void SimpleProjectile::RunFlightEntry()
{
    Reset();
    EnterShotImp();
    if (FlightState() == STATE_SHOT_PHYSIC)
        StartLifeTimer();
}

void SimpleProjectile::EnterShot(uint32_t)
{
    RunFlightEntry();
}

void SimpleProjectile::Reset()
{
    mucFlags |= kLaunched;
}

// One lifetime timer per flight: an earlier one is killed so that it can
// never end a later flight of a reused projectile.
void SimpleProjectile::StartLifeTimer()
{
    KillLifeTimer();
    if (gpAPIGameObj != nullptr)
        muiLifeTimer =
            gpAPIGameObj->TimerSingleShot(kSelf, nullptr, kLifeTimerId, Arg<float>(kArgLifeTime, 0.0f), true);
}

void SimpleProjectile::KillLifeTimer()
{
    if (muiLifeTimer != kNoTimer && gpAPIGameObj != nullptr)
        gpAPIGameObj->TimerKill(muiLifeTimer);
    muiLifeTimer = kNoTimer;
}

void SimpleProjectile::HandleTimer(void* data)
{
    if (data == nullptr)
        return;
    const auto* timer = static_cast<const GOTimer::Message*>(data);
    if (timer->id == kLifeTimerId) {
        // Only the timer now running may end the flight. A message from an earlier, killed timer
        // carries another handle and is dropped.
        if (timer->handle != muiLifeTimer || muiLifeTimer == kNoTimer)
            return;
        // The timer has fired, so its handle is forgotten before KillProjectile, which would
        // otherwise try to kill it.
        muiLifeTimer = kNoTimer;
        // A shot that has already moved on, for example into the delay state, is not cut short by
        // its lifetime.
        if (GetCurrentState(kExecutingSlot) != STATE_SHOT_PHYSIC)
            return;
        LeaveState();
        KillProjectile();
        return;
    }
    if (timer->id == kEndDelayTimerId)
        KillProjectile();
}

void SimpleProjectile::EnterShotImp()
{
    if (gpAPIPhysic != nullptr) {
        gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, kFirstPrim, kPrimFlagsInFlight);
        // Without the keep flag the body's velocity is replaced by the front axis scaled to
        // mfSpeed; with it, the velocity the body already has stands.
        if ((mData.muiFlags & SimpleProjectileData::kFlagKeepVelocity) == 0) {
            BXVector3 velocity = FrontAxis();
            // An axis shorter than 1e-6 has no usable direction to scale, so the shot flies along
            // z instead.
            if (velocity.SquaredLength() < kfTiny * kfTiny)
                velocity = BXVector3(0.0f, 0.0f, mfSpeed);
            else
                velocity.SetLength(mfSpeed);
            if ((mData.muiFlags & SimpleProjectileData::kFlagAddShooterVector) != 0) {
                // The shooter writes its vector into extra during the call. It is added after the
                // scaling, so the launch speed can differ from mfSpeed: 10 along z plus 3 along z
                // gives 13.
                BXVector3 extra;
                Send(mData.mhShooter, kMsgShooterLaunchVector, &extra);
                velocity = velocity + extra;
            }
            gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
        }
    }
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // The launch effect gets a fixed place and axes but no object, while the trail below is given
    // the projectile itself.
    AnimEventFXUtil::FXUtilStartFXParams launch;
    launch.muiEffect = Emitter(Arg<uint32_t>(kArgLaunchFX, kNoName));
    launch.mOffset = Position();
    launch.mFront = FrontAxis();
    launch.mUp = UpAxis();
    if (launch.muiEffect != kNoGameObjHandle)
        AnimEventFXUtil::StartFxEventThreadSafe(launch);
    AnimEventFXUtil::FXUtilStartFXParams trail;
    trail.muiEffect = Emitter(Arg<uint32_t>(kArgTrailFX, kNoName));
    trail.muiObject = self;
    // The result goes into the member, so StopFlightEffects can find the trail and switch it off
    // later.
    trail.mphResult = &mhTrail;
    trail.mucFirst = 1;
    if (trail.muiEffect != kNoGameObjHandle)
        AnimEventFXUtil::StartFxEventThreadSafe(trail);
    // A launch in mid-flight comes through here with the old loop still playing. It is stopped
    // before the handle is overwritten, since nothing could stop it afterwards.
    if (muiFlightLoopSound != kInvalidAudioHandle && gpAPIAudio2 != nullptr)
        gpAPIAudio2->StopHandle(AD_STOP_HANDLE_BREAK, muiFlightLoopSound, 0.0f, AD_CURVE_LOG3);
    muiFlightLoopSound = kInvalidAudioHandle;
    const uint32_t loop = Arg<uint32_t>(kArgFlightLoopSound, kNoName);
    if (loop != kNoName && !GLAPIGameObj::IsKilled(kSelf, nullptr))
        muiFlightLoopSound = AudioUtil::TriggerAudioEventByName(loop, kSelf, kWholeObject);
    mfDelayTimer = 0.0f;
    // Has to be 0 before the first UpdateShotImp, which Launch may call right after this method.
    mfElapsed = 0.0f;
    if (mbPredictEnvCollision)
        EnvCollisionTimeDectection();
}

// Casts one ray along the front axis against walls only, as the object mask is 0. On a hit it
// stores the time, the surface, the normal and the point for CheckPredictedHit and PlayWallFX to
// use later. When nothing is hit the hit time keeps its value from Launch.
void SimpleProjectile::EnvCollisionTimeDectection()
{
    // The ray is as long as the speed, so a speed of 0 would leave it without length or direction.
    if (gpAPIPhysic == nullptr || mfSpeed <= 0.0f)
        return;
    BXVector3 ray = FrontAxis();
    ray.SetLength(mfSpeed);
    PSRayIntersectionIn in;
    in.start = Position();
    in.rayVector = ray;
    in.flags = PSRayIntersectionIn::kFlagFirstContact;
    in.objectMask = 0;
    in.environmentMask = kAllEnvironment;
    in.ignoredObject = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    PSRayIntersectionOut out;
    gpAPIPhysic->RayIntersect(in, out);
    if (out.result == PSRayIntersectionOut::kResultNone)
        return;
    // The ray spans one second of flight.
    mfPredictedHitTime = out.fraction + kfPredictMargin;
    PSColMaterialParams material{};
    // A negative index means no material; the zeroed parameters then give surface 0.
    if (out.materialIndex >= 0)
        gpAPIPhysic->ColMaterialGetParams(out.environment, static_cast<unsigned>(out.materialIndex), material);
    muiPredictedSurface = material.surface;
    mEnvNormal = ToBX(out.normal);
    mContactPoint = ToBX(out.point);
}

void SimpleProjectile::UpdateShot(float dt)
{
    UpdateShotImp(dt);
}

// Time is counted first, then the shot is steered, and the hit tests come last, so they see the
// new elapsed time. A swept shot is tested by ray only while its hit time has not passed.
void SimpleProjectile::UpdateShotImp(float dt)
{
    mfElapsed += dt;
    SeekTarget(dt);
    UpdateSlowMotionMaterial();
    if (mfElapsed > mfPredictedHitTime) {
        // Without prediction both limits are equal, so passing the first one means the lifetime is
        // over and the shot ends with no effect. With a hit time of 0.35 and a lifetime of 3, an
        // elapsed 0.36 goes on to CheckPredictedHit.
        if (mfElapsed > Arg<float>(kArgLifeTime, 0.0f)) {
            LeaveState();
            KillProjectile();
            return;
        }
        CheckPredictedHit(dt);
        return;
    }
    if ((mData.muiFlags & SimpleProjectileData::kFlagSweepRay) != 0)
        CheckRaycastCollision();
}

// The predicted wall is close: an object in the last stretch wins, else
// the wall is hit.
void SimpleProjectile::CheckPredictedHit(float dt)
{
    if (gpAPIPhysic != nullptr) {
        BXVector3 ray = FrontAxis();
        // Looks one step ahead: at speed 20 and a step of 0.05 the ray is 1 long.
        ray.SetLength(mfSpeed * dt);
        PSRayIntersectionIn in;
        in.start = Position();
        in.rayVector = ray;
        in.flags = PSRayIntersectionIn::kFlagFirstContact;
        in.objectMask = ObjectMask();
        in.environmentMask = 0;
        in.ignoredObject = GLAPIGameObj::GetGameObj(kSelf, nullptr);
        PSRayIntersectionOut out;
        gpAPIPhysic->RayIntersect(in, out);
        if (out.result == PSRayIntersectionOut::kResultObject) {
            // Rebuilt as a contact, so the object passes the same tests as one reported by
            // physics. The hit is then settled in HandlePostPhysicCollision, which is why
            // mbHitFound is not set on this path.
            PhysicPrimCollision_MsgData contact{};
            contact.normal = out.normal;
            contact.otherObject = out.object;
            contact.pointOnOther = out.point;
            ManageObjCollision(contact);
            return;
        }
    }
    mbHitFound = true;
    LeaveState();
    // The prediction has already filled mContactPoint and mEnvNormal. No point is passed, so the
    // projectile itself is not moved.
    ManageCollisionCommon(kNoGameObjHandle, nullptr, nullptr, nullptr);
    const uint32_t kind = ClampSurface(muiPredictedSurface);
    Post(kSelf, kMsgFxPostEnvCollision, &kind, sizeof(kind));
}

// Turns the velocity towards the aim point by at most the turn rate for this step and sets its
// length back to mfSpeed. It does nothing without the homing argument, an aim object or physics.
void SimpleProjectile::SeekTarget(float dt)
{
    const GameObjHandle aim = mData.mAimPoint.GetObjHandle();
    if (Arg<uint32_t>(kArgHoming, 0) == 0 || aim == kNoGameObjHandle || gpAPIPhysic == nullptr)
        return;
    BXVector3 wanted = mData.mAimPoint.GetPos();
    // An aim at a whole 3D object, with no bone named, goes for the centre of its bounding sphere
    // instead of the aim point's own position.
    if (GLAPIGameObj::GetType(aim, nullptr) == GAMEOBJ_3DOBJ && mData.mAimPoint.GetBone() == kNoBone &&
        gpAPI3dObj != nullptr) {
        BUVector3 centre;
        float radius = 0.0f;
        gpAPI3dObj->GetBSphere(aim, nullptr, &centre, &radius);
        wanted = ToBX(centre);
    }
    BXVector3 v = Velocity();
    BXVector3 w = wanted - Position();
    // With no velocity, or when already at the aim point, there is no direction to turn from or
    // to.
    if (v.TryNormalize() <= 0.0f || w.TryNormalize() <= 0.0f)
        return;
    // Rounding can push the product of two unit vectors just past 1, where acos gives no number.
    const float cosine = std::fmax(-1.0f, std::fmin(1.0f, v * w));
    const float angle = std::acos(cosine);
    // The turn rate is in degrees per second: 90 with a step of 0.1 allows 9 degrees.
    const float limit = std::fabs(Arg<float>(kArgHomingTurnRate, 0.0f) * kfDegToRad) * dt;
    // Turned from v by the limit towards w, in the plane of the two; an aim
    // point straight behind gives no plane and stays as it is.
    if (angle > limit) {
        // Taking out the part of w that lies along v leaves the part at right angles to it. Once
        // that is a unit vector, cos and sin of the limit combine the two into a unit vector
        // turned by exactly the limit.
        BXVector3 towards = w - v * cosine;
        if (towards.TryNormalize() > 0.0f)
            w = v * std::cos(limit) + towards * std::sin(limit);
    }
    // Steers only while the new direction points ahead of the object, so an aim point that has
    // fallen behind no longer pulls the shot round.
    if (w * FrontAxis() > 0.0f)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, w * mfSpeed);
}

void SimpleProjectile::UpdateSlowMotionMaterial()
{
    if (muiSlowMotionMaterial == kNoName || gpAPI3dObj == nullptr || gpAPIEngine == nullptr)
        return;
    // Shown while time runs slower than the threshold: 0.5 shows it at a time scale of 0.3 but not
    // at 0.5. The flag bit remembers the last choice, so the engine is called on a change only.
    const bool show = mfSlowMotionThreshold > gpAPIEngine->GetTimeScale();
    if (show == ((mucFlags & kSlowMotionShown) != 0))
        return;
    mucFlags = show ? (mucFlags | kSlowMotionShown) : (mucFlags & ~kSlowMotionShown);
    gpAPI3dObj->MaterialSetEnable(kSelf, nullptr, muiSlowMotionMaterial, show);
}

void SimpleProjectile::CheckRaycastCollision()
{
    if (mbHitFound || gpAPIPhysic == nullptr)
        return;
    const BXVector3 position = Position();
    const BXVector3 d = position - mPreviousPos;
    const float reach = Arg<float>(kArgRayReach, 0.0f) + kfSweepExtra;
    BXVector3 ray;
    // Without movement since the last position there is no line to follow, so the front axis gives
    // the direction and the ray is just the reach long.
    if (d.SquaredLength() <= kfTiny) {
        ray = FrontAxis();
        ray.SetLength(reach);
    } else {
        ray = d;
        // Covers the way already flown and the reach beyond it: 2 moved with an argument reach of
        // 5 gives 2 + 105 = 107.
        ray.SetLength(std::sqrt(d.SquaredLength()) + reach);
    }
    if (ray.SquaredLength() >= kfTiny) {
        PSRayIntersectionIn in;
        in.start = mPreviousPos;
        in.rayVector = ray;
        in.radius = Arg<float>(kArgRayRadius, 0.0f);
        // The nearest hit: a first-contact ray stops at the wall behind an
        // object the shot passes through.
        in.flags = 0;
        in.objectMask = ObjectMask();
        in.environmentMask = kAllEnvironment;
        // The one ignored object is the shooter, so the projectile can find itself; that result is
        // filtered out below by comparing with the requester.
        in.ignoredObject = mData.mhShooter;
        in.requester = GLAPIGameObj::GetGameObj(kSelf, nullptr);
        // Gives the ray the exclusion that the contact primitives get from InitPhysic or Launch.
        if (Arg<uint32_t>(kArgDisableCollisionFlag2, 0) != 0 ||
            (mData.muiFlags & SimpleProjectileData::kFlagNoCollisionFlag2) != 0)
            in.objectExclusionMask = kCollisionFlag2;
        PSRayIntersectionOut out;
        gpAPIPhysic->RayIntersect(in, out);
        const bool self = out.result == PSRayIntersectionOut::kResultObject && out.object == in.requester;
        if (out.result != PSRayIntersectionOut::kResultNone && !self)
            ManageRayCollision(out, mPreviousPos, ray);
        else
            mPreviousPos = position;
    }
    LeaveState();
    KillProjectile();
}

void SimpleProjectile::ManageRayCollision(const PSRayIntersectionOut& hit, const BXVector3& start, const BXVector3& ray)
{
    mbHitFound = true;
    LeaveState();
    // The fraction is a share of the whole ray: 0.5 on a ray of 107 puts the point 53.5 from the
    // start.
    mContactPoint = start + ray * hit.fraction;
    if (hit.result == PSRayIntersectionOut::kResultObject) {
        GameObjHandle other = hit.object;
        Post(kSelf, kMsgFXPostCollision, &other, sizeof(other));
        BXVector3 direction = Velocity();
        const bool moving = direction.TryNormalize() > 0.0f;
        // The direction goes in as the first vector, which is kept for a delayed effect. A body
        // that is not moving passes null.
        ManageCollisionCommon(other, moving ? &direction : nullptr, nullptr, nullptr);
    } else {
        PSColMaterialParams material{};
        if (gpAPIPhysic != nullptr && hit.materialIndex >= 0)
            gpAPIPhysic->ColMaterialGetParams(hit.environment, static_cast<unsigned>(hit.materialIndex), material);
        const uint32_t kind = ClampSurface(material.surface);
        // PlayWallFX reads the normal and mContactPoint when the message posted below is handled,
        // so both are set before it.
        mEnvNormal = ToBX(hit.normal);
        ManageCollisionCommon(kNoGameObjHandle, nullptr, nullptr, nullptr);
        Post(kSelf, kMsgFxPostEnvCollision, &kind, sizeof(kind));
    }
    // The listener gets a copy, because hit is const and Send takes a pointer that can be written
    // through.
    PSRayIntersectionOut copy = hit;
    Send(mhNotifyObject, kMsgNotifyRayImpact, &copy);
}

// --- Contacts -------------------------------------------------------------------------------

// Contacts count only in the physics frame of the first one, never with the
// shooter, and not once a hit is found.
bool SimpleProjectile::AcceptContact(bool object, GameObjHandle other)
{
    if (mbHitFound)
        return false;
    if (object && other == mData.mhShooter)
        return false;
    // With the first contact in frame 100, others from frame 100 still compete, and those from
    // frame 101 on are refused.
    if (muiFirstContactFrame != kNoFrame && gpAPIPhysic != nullptr &&
        gpAPIPhysic->GetPhysicFrameCount() > muiFirstContactFrame)
        return false;
    return true;
}

void SimpleProjectile::FirstContact()
{
    if (muiFirstContactFrame != kNoFrame)
        return;
    muiFirstContactFrame = gpAPIPhysic != nullptr ? gpAPIPhysic->GetPhysicFrameCount() : 0;
    // Posted once per launch, on the first contact, so that the remaining contacts of that physics
    // step can still come in before HandlePostPhysicCollision chooses among them.
    Post(kSelf, kMsgPostPhysicCollision, nullptr, 0);
}

void SimpleProjectile::ManageObjCollision(const PhysicPrimCollision_MsgData& contact)
{
    if (!AcceptContact(true, contact.otherObject))
        return;
    // The distance is measured along the front axis and has a sign, so a point behind the centre
    // is negative and beats one ahead. Of contacts at 3 and 5 the one at 3 is kept, in whichever
    // order they come; at equal distance the later one replaces the earlier.
    const float distance = (ToBX(contact.pointOnOther) - Position()) * FrontAxis();
    if (distance > mfNearestObj)
        return;
    mfNearestObj = distance;
    mObjContact = contact;
    mContactPoint = ToBX(contact.pointOnOther);
    FirstContact();
}

void SimpleProjectile::ManageEnvCollision(const PhysicPrimCollisionWithEnv_MsgData& contact)
{
    // Walls have no object to compare with the shooter. Contacts with the ignored flag are dropped
    // before they can become the first contact.
    if (!AcceptContact(false, kNoGameObjHandle) || (contact.collisionFlags & kEnvContactIgnored) != 0)
        return;
    const float distance = (ToBX(contact.contactPos) - Position()) * FrontAxis();
    if (distance > mfNearestEnv)
        return;
    // Kept apart from the nearest object, since the two are compared only once the step is over.
    mfNearestEnv = distance;
    mEnvContact = contact;
    FirstContact();
}

// Turns a ray result into the matching contact record and hands it to the ordinary contact
// methods, so the rules on shooter, frame and distance hold for it too. A result that is neither
// object nor wall is ignored.
void SimpleProjectile::HandleKeyPhysicsHit(const KeyPhysicsHitMsg& message)
{
    if (message.hit == nullptr)
        return;
    const PSRayIntersectionOut& hit = *message.hit;
    if (hit.result == PSRayIntersectionOut::kResultObject) {
        PhysicPrimCollision_MsgData contact{};
        contact.normal = hit.normal;
        contact.otherObject = hit.object;
        contact.pointOnOther = hit.point;
        ManageObjCollision(contact);
        return;
    }
    if (hit.result != PSRayIntersectionOut::kResultEnvironment)
        return;
    PSColMaterialParams material{};
    if (gpAPIPhysic != nullptr && hit.materialIndex >= 0)
        gpAPIPhysic->ColMaterialGetParams(hit.environment, static_cast<unsigned>(hit.materialIndex), material);
    PhysicPrimCollisionWithEnv_MsgData contact{};
    contact.normal = hit.normal;
    contact.collisionFlags = hit.collisionFlags;
    contact.material = material.surface;
    contact.surfaceNormal = hit.normal;
    contact.contactPos = hit.point;
    ManageEnvCollision(contact);
}

// After the physics step: the nearest contact along the flight wins; the
// wall wins a tie.
void SimpleProjectile::HandlePostPhysicCollision()
{
    if (mbHitFound)
        return;
    // Set before anything else, so contacts and repeated messages during the handling below are
    // refused.
    mbHitFound = true;
    LeaveState();
    if (mfNearestObj < mfNearestEnv) {
        GameObjHandle other = mObjContact.otherObject;
        const BXVector3 first = ToBX(mObjContact.normal);
        BXVector3 velocity = Velocity();
        const bool moving = velocity.SquaredLength() > kfTinySquared;
        if (moving)
            velocity.TryNormalize();
        const BXVector3 point = ToBX(mObjContact.pointOnOther);
        // An immediate effect gets the flight direction, a delayed one the contact normal. The two
        // vectors are passed separately because only ManageCollisionCommon knows which case
        // applies.
        ManageCollisionCommon(other, &first, moving ? &velocity : nullptr, &point);
        PhysicPrimCollision_MsgData copy = mObjContact;
        Send(mhNotifyObject, kMsgProjNotifyObjImpact, &copy);
        Post(kSelf, kMsgFXPostCollision, &other, sizeof(other));
        return;
    }
    const BXVector3 normal = ToBX(mEnvContact.normal);
    mContactPoint = ToBX(mEnvContact.contactPos);
    ManageCollisionCommon(kNoGameObjHandle, &normal, nullptr, &mContactPoint);
    PhysicPrimCollisionWithEnv_MsgData copy = mEnvContact;
    Send(mhNotifyObject, kMsgNotifyEnvImpact, &copy);
    // Stored before the message below is handled, since PlayWallFX turns its effect by this
    // normal.
    mEnvNormal = normal;
    const uint32_t kind = ClampSurface(mEnvContact.material);
    Post(kSelf, kMsgFxPostEnvCollision, &kind, sizeof(kind));
}

// The common end of the hit paths. The first vector is kept for a delayed effect and the second is
// used for an immediate one; either may be null. A null point leaves the projectile where it is.
void SimpleProjectile::ManageCollisionCommon(GameObjHandle hit, const BXVector3* first, const BXVector3* second,
                                             const BXVector3* point)
{
    if (point != nullptr) {
        // Moved onto the impact first, because the area cast and the hit record take their place
        // from Position().
        const BUVector3 at = *point;
        GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &at);
    }
    const uint32_t immediate = Arg<uint32_t>(kArgImmediateEffectGroupId, kNoGroup);
    // With a delay of 0.5 an ordinary object or a wall waits, while an object of the immediate
    // group gets the effect now. The kNoGroup test keeps an absent argument from matching an
    // object.
    const bool now = mfEffectDelay == 0.0f || (immediate != kNoGroup && hit != kNoGameObjHandle &&
                                               GLAPIGameObj::GetGroupId(hit, nullptr) == immediate);
    if (now) {
        DoEffect(hit, second, point);
    } else {
        mhDelayedHit = hit;
        mDelayedVector = first != nullptr ? *first : BXVector3();
        // Replaces the state the caller asked for through LeaveState.
        SetNextState(STATE_DELAY_BEFORE_EFFECT, kExecutingSlot);
    }
    // An off-target hit keeps its velocity, so the shot can fly on when the follow-up puts it back
    // into its flight state.
    if (!IsOffTarget(hit) && gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
}

void SimpleProjectile::EnterDelayBeforeEffect(uint32_t)
{
    mfDelayTimer = 0.0f;
}

void SimpleProjectile::UpdateDelayBeforeEffect(float dt)
{
    mfDelayTimer += dt;
    if (mfDelayTimer < mfEffectDelay)
        return;
    // No point was kept, so the impact effect appears where the projectile is when the delay runs
    // out.
    DoEffect(mhDelayedHit, &mDelayedVector, nullptr);
    LeaveState();
    // The hit's own follow-up does not end a shot in the delay state, so the end is asked for
    // here.
    Post(kSelf, kMsgKillAfterDelay, nullptr, 0);
}

// --- Effects --------------------------------------------------------------------------------

void SimpleProjectile::DoEffect(GameObjHandle hit, const BXVector3* direction, const BXVector3* point)
{
    if (mfAreaRadius > 0.0f) {
        // An area that grows over time starts without an impact effect on the object struck.
        if (!(Arg<float>(kArgAreaExpandTime, 0.0f) > kfTiny) && hit != kNoGameObjHandle)
            StartImpactFX(hit, direction, nullptr);
        AreaEffect(mfAreaRadius);
        return;
    }
    if (hit == kNoGameObjHandle)
        return;
    StartImpactFX(hit, direction, point);
    DirectEffect(hit, direction);
}

// The hero gets an effect and a sound of their own. Without a point the effect sits at the
// projectile.
void SimpleProjectile::StartImpactFX(GameObjHandle hit, const BXVector3* direction, const BXVector3* point)
{
    const bool hero = hit == PlayerData::smPlayerInfo.mhHero;
    AnimEventFXUtil::FXUtilStartFXParams params;
    params.muiEffect = Emitter(Arg<uint32_t>(hero ? kArgHeroHitFX : kArgImpactFX, kNoName));
    params.mOffset = point != nullptr ? *point : Position();
    params.mUp = UpAxis();
    // A given direction is reversed, so the effect faces back to where the shot came from; the
    // front axis is used as it is.
    params.mFront = direction != nullptr ? -*direction : FrontAxis();
    if (params.muiEffect != kNoGameObjHandle)
        AnimEventFXUtil::StartFxEventThreadSafe(params);
    if (hero)
        PlayAt(Arg<uint32_t>(kArgHeroHitSound, kNoName), Position(), FrontAxis());
}

void SimpleProjectile::DirectEffect(GameObjHandle hit, const BXVector3* direction)
{
    const bool canBeHit = (GLAPIGameObj::GetGroupMask(hit, nullptr) & HitData::kGroupCanBeHit) != 0;
    // What cannot be hit, is the shooter or is inactive gets no damage record, only the deflection
    // effect unless the launch data switches that off.
    if (!canBeHit || hit == mData.mhShooter || !GLAPIGameObj::IsActive(hit, nullptr)) {
        if ((mData.muiFlags & SimpleProjectileData::kFlagNoDeflectFX) == 0)
            PlayFX(hit);
        return;
    }
    const uint32_t friendly = Arg<uint32_t>(kArgFriendlyGroupId, kNoGroup);
    // A friendly object takes neither damage nor a deflection. The kNoGroup test comes first so
    // that an absent argument spares no one.
    if (friendly != kNoGroup && GLAPIGameObj::GetGroupId(hit, nullptr) == friendly)
        return;
    GameObjHandle victim = hit;
    Send(mData.mhShooter, kMsgShooterHit, &victim);
    HitData record = BuildHitRecord(direction);
    uint32_t flags = direction != nullptr ? HitData::kFlagDirectionValid : 0;
    if (Arg<uint32_t>(kArgDirectHitFlag10, 0) != 0)
        flags |= kHitFlag10;
    if (Arg<uint32_t>(kArgDirectHitFlag80000, 0) != 0)
        flags |= kHitFlag80000;
    const uint32_t launch = mData.muiFlags;
    if ((launch & SimpleProjectileData::kFlagHitStrong) != 0)
        flags |= kHitFlagStrong;
    // High wins over low when the launch data sets both, here and for the reach below.
    if ((launch & SimpleProjectileData::kFlagHitLevelHigh) != 0)
        flags |= kHitFlagLevelHigh;
    else if ((launch & SimpleProjectileData::kFlagHitLevelLow) != 0)
        flags |= kHitFlagLevelLow;
    if ((launch & SimpleProjectileData::kFlagHitReachHigh) != 0)
        flags |= kHitFlagReachHigh;
    else if ((launch & SimpleProjectileData::kFlagHitReachLow) != 0)
        flags |= kHitFlagReachLow;
    if (record.setting3)
        flags = kHitFlagDamageRecord;
    // When setting3 is set, every flag collected above has been replaced by that single one, the
    // direction flag included.
    record.flags = flags;
    HitData::PostHit(hit, record);
}

HitData SimpleProjectile::BuildHitRecord(const BXVector3* direction) const
{
    HitData record;
    const auto* damageLink = reinterpret_cast<const GLArgPtr<ParamDescBlocks::HitDamageArgs>*>(
        reinterpret_cast<const uint8_t*>(&Args()) + kArgHitDamage);
    // The link is resolved against the record itself. A record too short to hold it gives no
    // damage block, and the hit goes out with its default damage fields.
    const ParamDescBlocks::HitDamageArgs* damage =
        Args().Covers(kArgHitDamage, sizeof(uint16_t)) ? damageLink->Get(Args()) : nullptr;
    if (damage != nullptr) {
        HitDamageData filled;
        filled.FillFrom(*damage);
        filled.CopyTo(record);
    }
    // Written after the damage block was copied, so the type and the parties to the hit come from
    // this shot. Only the low byte of the type is kept: 0x105 becomes 0x05.
    record.type = mData.muiHitType & 0xFF;
    record.attacker = mData.mhShooter;
    record.source = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    record.origin = Position();
    record.direction = direction != nullptr ? *direction : FrontAxis();
    return record;
}

// Fills one request with where the area is, how it grows and what each hit carries, then hands it
// to AoeManager. The centre is the projectile's place at this moment, so any move onto the contact
// point must come before.
void SimpleProjectile::AreaEffect(float radius)
{
    AoeDataIn request{};
    request.mCast.tag = kAoeCastTag;
    request.mCast.size = sizeof(request.mCast);
    request.mCast.requester = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    request.mCast.centre = Position();
    request.mCast.radius = radius;
    request.mCast.ignoredObject = kNoGameObjHandle;
    // The area reaches what the projectile itself collides with; physics
    // tests nothing for a cast without an object mask.
    request.mCast.objectMask = ObjectMask();
    request.muiAreaFlags = kAreaFlag | (Arg<uint32_t>(kArgAreaFlag2, 0) != 0 ? kAreaFlag2 : 0);
    const float expand = Arg<float>(kArgAreaExpandTime, 0.0f);
    // A negative time counts as 0, meaning no growth over time.
    request.mfGrowthTime = expand > 0.0f ? expand : 0.0f;
    request.muiSkippedGroupId = AoeDataIn::kNoSkippedGroup;
    request.mfStartRadius = mfCollisionRadius;
    AoeHitSettings& settings = request.mHit;
    const auto* damageLink = reinterpret_cast<const GLArgPtr<ParamDescBlocks::HitDamageArgs>*>(
        reinterpret_cast<const uint8_t*>(&Args()) + kArgHitDamage);
    const ParamDescBlocks::HitDamageArgs* damage =
        Args().Covers(kArgHitDamage, sizeof(uint16_t)) ? damageLink->Get(Args()) : nullptr;
    if (damage != nullptr) {
        HitDamageData filled;
        filled.FillFrom(*damage);
        // The type comes from the damage block here, whereas BuildHitRecord takes it from the
        // launch data.
        settings.muiType = filled.type;
        settings.muiElement = filled.element;
        settings.muiSetting1 = filled.setting1;
        settings.mfSetting2 = filled.setting2;
        settings.muiSetting3 = filled.setting3 ? 1 : 0;
        // An area hit takes the damage of the difficulty level as it is,
        // not the difficulty factor's blend.
        const uint32_t level = gpAPILogic->GetMultiValueState(GameManager::kDifficultyState);
        // A level outside the table, or a table that does not lie inside its block, falls back to
        // the damage FillFrom worked out.
        const int32_t levelDamage =
            damage->mDamage.IsInside(*damage) && level < GLArgMultiValue<int, 1>::kuiValueCount
                ? damage->mDamage.GetValue(level)
                : filled.damage;
        // Equal bounds leave no spread: a level damage of 40 is 40 for every hit.
        settings.miMinDamage = levelDamage;
        settings.miMaxDamage = levelDamage;
    }
    settings.muiCode = Arg<uint32_t>(kArgDirectHitFlag10, 0) != 0 ? kAreaKindFlag10 : kAreaKindPlain;
    settings.mhAttacker = mData.mhShooter;
    // The shooter is both attacker and source, while a direct hit names the projectile as its
    // source.
    settings.mhSource = mData.mhShooter;
    AoeManager::ExecuteAoe(request);
}

void SimpleProjectile::HandleAoeHit(void* data)
{
    if (data == nullptr)
        return;
    auto* hit = static_cast<AoeHitData*>(data);
    const uint32_t skip = Arg<uint32_t>(kArgAoeSkipGroupId, kNoGroup);
    if (GLAPIGameObj::GetGroupId(hit->mhTarget, nullptr) == skip) {
        static_assert(offsetof(AoeHitData, mbCancel) == kAoeSkipByte);
        // Marks this hit as cancelled for the sender of the record; the shooter is not told of it.
        hit->mbCancel = 1;
        return;
    }
    Send(mData.mhShooter, kMsgShooterHit, hit);
}

// The object that marks a deflection is left out for the hero, but the sound is played either way.
// Both use mContactPoint, which the hit path sets beforehand.
void SimpleProjectile::PlayFX(GameObjHandle hit)
{
    const GameObjHandle effect =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, Arg<uint32_t>(kArgDeflectObject, kNoName));
    if (effect != kNoGameObjHandle && hit != PlayerData::smPlayerInfo.mhHero) {
        const BXVector3 up = UpAxis();
        const BXVector3 front = FrontAxis();
        mhDeflectObject = AnimEventFXUtil::StartFxEventPosInWorld(effect, &mContactPoint, &up, &front);
    }
    PlayAt(Arg<uint32_t>(kArgDeflectSound, kNoName), mContactPoint, FrontAxis());
}

void SimpleProjectile::PlayWallFX(uint32_t kind)
{
    const uint32_t slot = ClampSurface(kind);
    AnimEventFXUtil::FXUtilStartFXParams params;
    // Effect and sound fall back to slot 0 separately: a slot with an effect but no sound plays
    // its own effect with the sound of slot 0.
    params.muiEffect = mahSurfaceFX[slot] != kNoGameObjHandle ? mahSurfaceFX[slot] : mahSurfaceFX[0];
    params.mOffset = mContactPoint;
    params.mFront = mEnvNormal;
    params.mUp = UpAxis();
    if (params.muiEffect != kNoGameObjHandle)
        AnimEventFXUtil::StartFxEvent(params);
    const ResourceHandle sound =
        mahSurfaceSounds[slot] != kNoResourceHandle ? mahSurfaceSounds[slot] : mahSurfaceSounds[0];
    if (sound != kNoResourceHandle) {
        const BXVector3 position = Position();
        const BXVector3 front = FrontAxis();
        AudioUtil::TriggerAudioEvent(sound, &position, &front, kNoGameObjHandle, 0);
    }
    PlayWallObject();
}

// Places a copy of the named object on the wall and leaves the source untouched. The handle is not
// kept, so nothing here removes the copy later.
void SimpleProjectile::PlayWallObject()
{
    const uint32_t name = Arg<uint32_t>(kArgWallObject, kNoName);
    if (name == kNoName)
        return;
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
    if (source == kNoGameObjHandle)
        return;
    const GameObjHandle copy = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    if (copy == kNoGameObjHandle)
        return;
    GLAPIGameObj::SetEnableRenderPosOverride(copy, nullptr, Arg<uint32_t>(kArgWallObjectRenderOverride, 0) != 0);
    GLAPIGameObj::Activate(copy, nullptr, GLAPIGameObj::kActivateOn);
    const BUVector3 up = UpAxis();
    // Turned to face back along the flight, away from the wall.
    const BUVector3 at = -FrontAxis();
    const BUVector3 position = mContactPoint;
    GLAPIGameObj::SetPos(copy, nullptr, &up, &at, &position);
    // Sent last, when the copy already stands at the contact point.
    Send(copy, kMsgActivate, nullptr);
}

// --- Follow-up and end ----------------------------------------------------------------------

// The collision record stays as it is: only a launch resets it.
void SimpleProjectile::ReenterFlight()
{
    // Takes the place of the pending LeaveState request. Since mbHitFound stays set, AcceptContact
    // takes no further contact during the rest of this flight.
    SetNextState(FlightState(), kExecutingSlot);
}

// The delay state counts from the moment it is asked for: the follow-up of a
// hit arrives before the state machine has switched.
bool SimpleProjectile::IsInDelayState() const
{
    const uint32_t next = GetNextState(kExecutingSlot);
    if (next != kNoState)
        return next == STATE_DELAY_BEFORE_EFFECT;
    return GetCurrentState(kExecutingSlot) == STATE_DELAY_BEFORE_EFFECT;
}

void SimpleProjectile::HandleFXPostCollisionMsg(GameObjHandle hit)
{
    const bool offTarget = IsOffTarget(hit);
    if (IsInDelayState()) {
        // Going back to flight also drops the pending delay, so no delayed effect comes for an
        // off-target object. For the target nothing is done, because the delay state ends the shot
        // itself.
        if (offTarget)
            ReenterFlight();
        return;
    }
    if (offTarget)
        ReenterFlight();
    else
        HandleFXPostCollision();
}

// Wall effects play at once, even when the hit's effect is still waiting. There is no target test
// here, so a wall ends the shot whether or not it had a target.
void SimpleProjectile::HandleFxPostEnvCollisionMsg(uint32_t kind)
{
    if ((mData.muiFlags & SimpleProjectileData::kFlagNoWallFX) == 0)
        PlayWallFX(kind);
    if (!IsInDelayState())
        HandleFxPostEnvCollision();
}

void SimpleProjectile::HandleFXPostCollision()
{
    FollowUp();
}

void SimpleProjectile::HandleFxPostEnvCollision()
{
    FollowUp();
}

void SimpleProjectile::FollowUp()
{
    const float delay = Arg<float>(kArgEndDelay, 0.0f);
    // Without a delay, or without an API to run the timer, the shot ends now. Otherwise
    // HandleTimer ends it when the end-delay timer fires, and until then the object stays.
    if (delay == 0.0f || gpAPIGameObj == nullptr) {
        KillProjectile();
        return;
    }
    gpAPIGameObj->TimerSingleShot(kSelf, nullptr, kEndDelayTimerId, delay, true);
}

// Once per launch: a shot resolved inside its launch and the follow-up posted
// by its hit would otherwise end it again and tell the listener twice.
void SimpleProjectile::KillProjectile()
{
    // Comes before the early return, so a timer started after the shot had ended is stopped as
    // well.
    KillLifeTimer();
    if (mbEnded)
        return;
    mbEnded = true;
    // Runs while the object still exists, whether it is then switched off for reuse or killed.
    StopFlightEffects();
    if ((mucFlags & kReusable) != 0)
        GLAPIGameObj::Activate(kSelf, nullptr, 0);
    else
        GLAPIGameObj::Kill(kSelf, nullptr);
}

void SimpleProjectile::StopFlightEffects()
{
    // Lets this run once per launch, so the loop, the trail and the listener are each dealt with a
    // single time.
    if (mbFlightStopped)
        return;
    mbFlightStopped = true;
    if (muiFlightLoopSound != kInvalidAudioHandle && gpAPIAudio2 != nullptr)
        gpAPIAudio2->StopHandle(AD_STOP_HANDLE_BREAK, muiFlightLoopSound, 0.0f, AD_CURVE_LOG3);
    muiFlightLoopSound = kInvalidAudioHandle;
    // The trail may have ended on its own, so it is checked first. It is asked to switch off
    // rather than killed.
    if (mhTrail != kNoGameObjHandle && !GLAPIGameObj::IsKilled(mhTrail, nullptr))
        Send(mhTrail, kMsgDeActivate, nullptr);
    mhTrail = kNoGameObjHandle;
    // Told last, when the sound and the trail have already been stopped.
    if (mData.mhEndNotify != kNoGameObjHandle)
        Send(mData.mhEndNotify, kMsgEnded, nullptr);
}
