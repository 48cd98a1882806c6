/*
 * Runs a random countdown in its one state and throws copies of objects when it runs out. The step
 * posts a burst message to its own spawner, and the handler makes a random number of copies, each
 * from one record picked at random. The alive count rises with each copy and falls with each
 * unregister message; with the total count it decides whether another copy is made. A single-shot
 * timer, started on entering the state, ends the spawner through a kill message.
 */
#include "Gamelogic/Common/FX/Spawner/FXPhysicObjectSpawner.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

FXPhysicObjectSpawner::FXPhysicObjectSpawner(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_SPAWNING, static_cast<StepFn>(&FXPhysicObjectSpawner::UpdateSpawning),
               static_cast<TransitionFn>(&FXPhysicObjectSpawner::EnterSpawning), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    mfNextBurst = DrawInterval();
}

FXPhysicObjectSpawner::~FXPhysicObjectSpawner()
{
    KillLifeTimer();
}

float FXPhysicObjectSpawner::DrawInterval() const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return 0.0f;
    return MathUtil::smRandGen.Randf(args->ReadField<float>(kArgIntervalMin, 0.0f),
                                     args->ReadField<float>(kArgIntervalMax, 0.0f));
}

// Clearing the handle makes a second call do nothing, so callers need not ask whether a timer
// runs.
void FXPhysicObjectSpawner::KillLifeTimer()
{
    if (muiLifeTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiLifeTimer);
    muiLifeTimer = kNoTimer;
}

void FXPhysicObjectSpawner::Init()
{
    if (gpAPIPhysic != nullptr && GLAPIGameObj::HasPhysic(kSelf, nullptr)) {
        const unsigned count = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
        for (unsigned i = 0; i < count; ++i) {
            gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(kSelf, nullptr, i, kEnvironmentFlags);
            gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, i, kPrimitiveFlag);
        }
    }
    SetNextState(STATE_SPAWNING, 0);
}

// A largest life of zero means no time limit. The old timer is killed before its handle is
// overwritten; afterwards nothing here could kill it and its firing would not match muiLifeTimer.
void FXPhysicObjectSpawner::EnterSpawning(uint32_t)
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || args->ReadField<float>(kArgLifeMax, 0.0f) == 0.0f)
        return;
    KillLifeTimer();
    muiLifeTimer = GLAPIGameObj::TimerSingleShot(
        kSelf, nullptr, 0,
        MathUtil::smRandGen.Randf(args->ReadField<float>(kArgLifeMin, 0.0f), args->ReadField<float>(kArgLifeMax, 0.0f)),
        true);
}

void FXPhysicObjectSpawner::UpdateSpawning(float dt)
{
    mfNextBurst -= dt;
    // The overrun is dropped, not carried over: 0.01 left and a step of 0.05 give -0.04, which a
    // whole new interval replaces, so even a long step gives one burst at most.
    if (mfNextBurst >= 0.0f)
        return;
    mfNextBurst = DrawInterval();
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgBurst, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void FXPhysicObjectSpawner::Burst()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const int32_t lo = args->ReadField<int32_t>(kArgBurstMin, 0);
    const int32_t hi = args->ReadField<int32_t>(kArgBurstMax, 0);
    // Both ends count: 2 and 5 give a span of 4, and a random 7 makes 2 + 7 % 4 = 5 copies. 64
    // bits keep hi - lo + 1 from overflowing.
    const int64_t span = int64_t{hi} - lo + 1;
    // Limits in the wrong order give a span of zero or less; dividing by 1 instead makes the count
    // lo.
    const int64_t divisor = span > 0 ? span : 1;
    const int64_t count = lo + int64_t{MathUtil::smRandGen.Rand()} % divisor;
    for (int64_t i = 0; i < count; ++i)
        SpawnObject();
}

void FXPhysicObjectSpawner::Reset()
{
    KillLifeTimer();
    mfNextBurst = DrawInterval();
    muiSpawned = 0;
    muiAlive = 0;
}

uint32_t FXPhysicObjectSpawner::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgBurst:
        Burst();
        return 1;
    case kMsgUnregisterObject:
        // Reset clears the count while older copies may still exist, so a message can come when it
        // is already zero. The unsigned count would then wrap to its largest value and hold back
        // further copies.
        if (muiAlive > 0)
            --muiAlive;
        return 1;
    case GOTimer::kMsgTimerFired: {
        const auto* timer = static_cast<const GOTimer::Message*>(data);
        if (timer == nullptr || timer->handle != muiLifeTimer)
            return BaseLogic::HandleMessage(id, data);
        // The single shot is spent, so its handle is dropped and KillLifeTimer will not act on it
        // later.
        muiLifeTimer = kNoTimer;
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgKill, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    case kMsgKill:
        GLAPIGameObj::Kill(kSelf, nullptr);
        return 1;
    case kMsgReset:
    case kMsgLevelRespawn:
        Reset();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t FXPhysicObjectSpawner::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr) {
        if (context->mpAction->muiTypeId == kActionActivate) {
            GLAPIGameObj::Activate(kSelf, nullptr, 1);
            SetNextState(STATE_SPAWNING, 0);
            return 1;
        }
        if (context->mpAction->muiTypeId == kActionDeactivate) {
            SetNextState(kFirstSpecialState, 0);
            GLAPIGameObj::Activate(kSelf, nullptr, 0);
            return 1;
        }
    }
    return BaseLogic::HandleAction(context);
}

// Makes one copy if the limits allow. The alive limit is tested first, so a call it refuses does
// not use up the total; an alive limit of zero lets nothing through, while a total limit of zero
// means none.
void FXPhysicObjectSpawner::SpawnObject()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || muiAlive >= args->ReadField<uint32_t>(kArgMostAlive, 0))
        return;
    // Counted before the copy exists, so an attempt that finds an empty list or fails to copy is
    // counted too. With a limit of 3 the fourth attempt raises the count to 4, makes nothing and
    // leaves the spawning state.
    ++muiSpawned;
    const uint32_t limit = args->ReadField<uint32_t>(kArgTotalLimit, 0);
    if (limit != 0 && muiSpawned > limit) {
        SetNextState(kFirstSpecialState, 0);
        return;
    }
    // Empty record or name lists make nothing.
    const auto& records = GLArgBlockArray<BaseArgs>::At(*args, kArgRecords);
    const unsigned recordCount = records.GetCount(*args, kRecMinSize);
    if (recordCount == 0)
        return;
    const BaseArgs& record = *records.Get(MathUtil::smRandGen.Rand() % recordCount);
    const auto& names = GLArgArray<uint32_t>::At(record, kRecNames);
    const unsigned nameCount = names.GetCount(*args);
    if (nameCount == 0)
        return;
    const uint32_t name = names.Get(*args, MathUtil::smRandGen.Rand() % nameCount, kNone);
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
    const GameObjHandle copy = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    if (copy == kNoGameObjHandle)
        return;
    ++muiAlive;
    GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    if (gpAPILogic != nullptr) {
        gpAPILogic->SendMessage(copy, nullptr, kMsgActivate, nullptr);
        // The message carries the address of a local variable, so the receiver has to take the
        // handle and not keep the pointer.
        gpAPILogic->SendMessage(copy, nullptr, kMsgSetOwner, &self);
    }
    GLAPIGameObj::Activate(copy, nullptr, 1);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetBodyActivationState(copy, nullptr, static_cast<PSBody::ActivationState>(0));
    GLAPIGameObj::SetPackage(copy, nullptr, GLAPIGameObj::GetPackage(source, nullptr));

    BXVector3 position;
    BXVector3 up;
    BXVector3 at;
    BXVector3 right;
    SpawnFrame(record, position, up, at, right);
    const float yaw =
        MathUtil::SafeRandNbrf(record.ReadField<float>(kRecYaw1, 0.0f), record.ReadField<float>(kRecYaw2, 0.0f)) *
        kDegreesToRadians;
    // Yaw turns forward and right about up; elevation then turns up and forward about the right
    // axis already yawed. Each turn moves two axes together about the third, so the frame stays
    // square.
    at.Rotate(up, yaw);
    right.Rotate(up, yaw);
    // The record's elevation is taken away from 90 degrees: 90 gives no turn and leaves forward as
    // yaw set it, 60 gives 30 degrees and 0 a full quarter turn.
    const float elevation = MathUtil::SafeRandNbrf(kRightAngleDegrees - record.ReadField<float>(kRecElevation1, 0.0f),
                                                   kRightAngleDegrees - record.ReadField<float>(kRecElevation2, 0.0f)) *
                            kDegreesToRadians;
    up.Rotate(right, elevation);
    at.Rotate(right, elevation);
    GLAPIGameObj::SetPos(copy, nullptr, &up, &at, &position);
    if (gpAPIPhysic != nullptr) {
        // An impulse divided by mass is a change of speed, so multiplying by the mass lets heavy
        // and light copies leave equally fast: mass 4 and a value of 3 give 12, and 12 / 4 is 3.
        const float strength =
            gpAPIPhysic->GetMass(copy, nullptr) * MathUtil::SafeRandNbrf(record.ReadField<float>(kRecImpulse1, 0.0f),
                                                                         record.ReadField<float>(kRecImpulse2, 0.0f));
        gpAPIPhysic->ApplyImpulse(copy, nullptr, at * strength, kImpulseMode, nullptr, 0);
        BXVector3 spin(MathUtil::smRandGen.Randf(0.0f, 1.0f), MathUtil::smRandGen.Randf(0.0f, 1.0f),
                       MathUtil::smRandGen.Randf(0.0f, 1.0f));
        spin.SetLength(
            MathUtil::SafeRandNbrf(record.ReadField<float>(kRecSpin1, 0.0f), record.ReadField<float>(kRecSpin2, 0.0f)));
        gpAPIPhysic->SetAngularVelocity(copy, nullptr, spin);
    }
    StartEffects(position);
}

// Gives a point about the origin, which SpawnFrame then turns and moves. Kinds other than box and
// sphere are treated as a circle in the XZ plane. The flag puts the point on the rim, surface or a
// face instead of inside.
BXVector3 FXPhysicObjectSpawner::ShapeOffset(const BaseArgs& record) const
{
    const uint32_t kind = record.ReadField<uint32_t>(kRecKind, KIND_OWN);
    const bool flag = record.ReadField<uint32_t>(kRecFixedOrSurface, 0) != 0;
    const float radius = record.ReadField<float>(kRecRadius, 0.0f);
    if (kind == KIND_BOX) {
        const BXVector3 size(record.ReadField<float>(kRecBox, 0.0f), record.ReadField<float>(kRecBox + 4, 0.0f),
                             record.ReadField<float>(kRecBox + 8, 0.0f));
        BXVector3 offset(MathUtil::smRandGen.Randf(0.0f, size.x) - size.x * 0.5f,
                         MathUtil::smRandGen.Randf(0.0f, size.y) - size.y * 0.5f,
                         MathUtil::smRandGen.Randf(0.0f, size.z) - size.z * 0.5f);
        if (flag) {
            // One coordinate is moved onto a face and the other two keep their draw. The choice
            // ignores the area of the faces, so points lie denser on small ones.
            switch (MathUtil::smRandGen.Rand() % kBoxFaces) {
            case 0:
                offset.y = size.y * 0.5f;
                break;
            case 1:
                offset.y = -size.y * 0.5f;
                break;
            case 2:
                offset.x = -size.x * 0.5f;
                break;
            case 3:
                offset.x = size.x * 0.5f;
                break;
            case 4:
                offset.z = -size.z * 0.5f;
                break;
            default:
                offset.z = size.z * 0.5f;
                break;
            }
        }
        return offset;
    }
    BXVector3 offset(1.0f, 0.0f, 0.0f);
    // A sphere first tilts the X axis by up to 90 degrees either way; without this the turn about
    // Y would keep the point in the flat circle.
    if (kind == KIND_SPHERE)
        offset.RotateZ(MathUtil::smRandGen.Randf(-kHalfPi, kHalfPi));
    offset.RotateY(MathUtil::smRandGen.Randf(0.0f, kTwoPi));
    // The distance is drawn evenly, so points crowd towards the centre: with radius 4 about half
    // fall within 2, which is a quarter of the disc's area.
    offset.SetLength(flag ? radius : MathUtil::smRandGen.Randf(0.0f, radius));
    return offset;
}

// Fills in the spawner's own frame first, so a missing spline falls back to it. Circle, sphere and
// box kinds change only the position and keep the spawner's axes.
void FXPhysicObjectSpawner::SpawnFrame(const BaseArgs& record, BXVector3& position, BXVector3& up, BXVector3& at,
                                       BXVector3& right) const
{
    BUVector3 r;
    BUVector3 u;
    BUVector3 a;
    BUVector3 p;
    GLAPIGameObj::GetPos(kSelf, nullptr, &r, &u, &a, &p);
    right = r;
    up = u;
    at = a;
    position = p;
    const uint32_t kind = record.ReadField<uint32_t>(kRecKind, KIND_OWN);
    if (kind == KIND_OWN)
        return;
    if (kind == KIND_BONE) {
        const GameObjHandle object =
            GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, record.ReadField<uint32_t>(kRecObject, kNone));
        const unsigned bone =
            GLAPI3dObj::FindBoneIndexFromCRC(object, nullptr, record.ReadField<uint32_t>(kRecBone, kNone));
        GLAPI3dObj::BoneGetWorldPos(object, nullptr, bone, &r, &u, &a, &p);
        right = r;
        up = u;
        at = a;
        position = p;
        return;
    }
    if (kind == KIND_SPLINE) {
        const GameObjHandle spline =
            GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_SPLINE, record.ReadField<uint32_t>(kRecSpline, kNone));
        if (gpAPIBSpline == nullptr || spline == kNoGameObjHandle)
            return;
        const float distance = MathUtil::smRandGen.Randf(0.0f, gpAPIBSpline->GetLength(spline, nullptr));
        gpAPIBSpline->GetPosAtDistance(spline, nullptr, distance, &p, &a, nullptr);
        position = p;
        at = a;
        up = BXVector3(0.0f, 1.0f, 0.0f);
        right = up.UnitCross(at);
        return;
    }
    BXVector3 offset = ShapeOffset(record);
    // Into the own frame: world Y onto the up axis, world Z onto forward.
    const BXVector3 worldY(0.0f, 1.0f, 0.0f);
    const BXVector3 worldZ(0.0f, 0.0f, 1.0f);
    const float upDot = up * worldY;
    // At 1 or -1 the axes are parallel and their cross product gives no axis to turn about; past
    // that, through rounding, acos has no result. The turn is skipped then. With up along world X
    // the dot is 0 and the angle 90 degrees.
    if (upDot > -1.0f && upDot < 1.0f)
        offset.Rotate(up.UnitCross(worldY), std::acos(upDot));
    const float atDot = at * worldZ;
    if (atDot > -1.0f && atDot < 1.0f)
        offset.Rotate(at.UnitCross(worldZ), std::acos(atDot));
    position = position + offset;
}

// Needs the arguments to be present, which SpawnObject has checked. Each effect is given the
// position alone, neither the copy nor its direction.
void FXPhysicObjectSpawner::StartEffects(const BXVector3& position) const
{
    const BaseArgs* args = GetArgs();
    const auto& effects = GLArgBlockArray<BaseArgs>::At(*args, kArgEffects);
    const unsigned count = effects.GetCount(*args, kEffectMinSize);
    for (unsigned i = 0; i < count; ++i) {
        AnimEventFXUtil::FXUtilStartFXParams params;
        params.muiEffect = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER,
                                                            effects.Get(i)->ReadField<uint32_t>(kEffectEmitter, kNone));
        params.mOffset = position;
        AnimEventFXUtil::StartFxEventThreadSafe(params);
    }
}

BaseObject* GLInstanciateFXPhysicObjectSpawner(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXPhysicObjectSpawner>(args, first, second);
}
