/*
 * Moves a copied emitter along the bones of a 3D object, either gliding or teleporting. SetParams
 * resolves the argument block into a bone table, EnterActive makes and places the copy, and
 * PostUpdateActive then advances it each step, with circling applied last. At the end of the chain
 * PassesLeft decides between another pass and DeactivateObj. A gliding pass may be followed by a
 * pause, whose timer message posts kMsgNewPass to this object, and that message starts the next
 * pass. The members muiIndex, mPosition and mucPaused carry the progress from one step to the
 * next.
 */
#include "Gamelogic/Common/FX/MovingObject/FXBoneToBoneMoveModule.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

FXBoneToBoneMoveModule::FXBoneToBoneMoveModule() : FXModule(STATE_COUNT)
{
    SetStateFn(STATE_ACTIVE, nullptr, static_cast<TransitionFn>(&FXBoneToBoneMoveModule::EnterActive),
               static_cast<TransitionFn>(&FXBoneToBoneMoveModule::ExitActive), nullptr, nullptr,
               static_cast<StepFn>(&FXBoneToBoneMoveModule::PostUpdateActive), BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kMaskEffect);
}

FXBoneToBoneMoveModule::~FXBoneToBoneMoveModule()
{
    if (muiTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiTimer);
    if (mhCopy != kNoGameObjHandle && !GLAPIGameObj::IsKilled(mhCopy, nullptr))
        GLAPIGameObj::Kill(mhCopy, nullptr);
    FreeBones();
}

uint32_t FXBoneToBoneMoveModule::Field(size_t offset, uint32_t fallback) const
{
    return mpBlock != nullptr ? mpBlock->ReadField<uint32_t>(offset, fallback) : fallback;
}

float FXBoneToBoneMoveModule::FieldF(size_t offset) const
{
    return mpBlock != nullptr ? mpBlock->ReadField<float>(offset, 0.0f) : 0.0f;
}

void FXBoneToBoneMoveModule::FreeBones()
{
    AllocUtil::MemFree(mpBones, 1);
    mpBones = nullptr;
    muiBoneCount = 0;
}

void FXBoneToBoneMoveModule::SetParams(const BaseArgs* block)
{
    mpBlock = block;
    mhSource = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, Field(kArgEmitter, kNoName));
    const uint32_t object = Field(kArgObject, kNoName);
    mhObject = object != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, object) : kNoGameObjHandle;
    ResolveBones();
}

void FXBoneToBoneMoveModule::ResolveBones()
{
    FreeBones();
    if (mpBlock == nullptr)
        return;
    const auto& bones = GLArgBlockArray<BaseArgs>::At(*mpBlock, kArgBones);
    const unsigned count = bones.GetCount(*mpBlock, kBoneMinSize);
    mpBones = count != 0 ? AllocUtil::NewTable<Bone>(count, MEMALLOCTYPE_OBJECT) : nullptr;
    if (mpBones == nullptr)
        return;
    // The count is stored only after the table exists, so a nonzero muiBoneCount means mpBones can
    // be indexed.
    muiBoneCount = count;
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs& entry = *bones.Get(i);
        mpBones[i].muiBone =
            GLAPI3dObj::FindBoneIndexFromCRC(mhObject, nullptr, entry.ReadField<uint32_t>(kBoneName, kNoName));
        mpBones[i].muiTowardPrevious = entry.ReadField<uint32_t>(kBoneTowardPrevious, 0);
    }
}

void FXBoneToBoneMoveModule::Activate(LogicModuleEnabled_MsgData&)
{
    SetNextState(STATE_ACTIVE, 0);
}

BXVector3 FXBoneToBoneMoveModule::BonePos(uint32_t i) const
{
    BUVector3 position;
    GLAPI3dObj::BoneGetWorldPos(mhObject, nullptr, mpBones[i].muiBone, nullptr, nullptr, nullptr, &position);
    return BXVector3(position);
}

void FXBoneToBoneMoveModule::DrawSpeed()
{
    mfSpeed = MathUtil::smRandGen.Randf(FieldF(kArgSpeedMin), FieldF(kArgSpeedMax));
}

void FXBoneToBoneMoveModule::SendPause() const
{
    uint8_t paused = mucPaused;
    if (gpAPILogic != nullptr && mhCopy != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhCopy, nullptr, kMsgPause, &paused);
}

void FXBoneToBoneMoveModule::StartPause()
{
    mucPaused = 1;
    if (muiTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiTimer);
    muiTimer = GLAPIGameObj::TimerSingleShot(
        kSelf, nullptr, kTimerPause, MathUtil::smRandGen.Randf(FieldF(kArgPauseMin), FieldF(kArgPauseMax)), true);
}

void FXBoneToBoneMoveModule::EnterActive(uint32_t)
{
    if (mhCopy == kNoGameObjHandle || GLAPIGameObj::IsKilled(mhCopy, nullptr)) {
        mhCopy = GLAPIGameObj::Copy(mhSource, nullptr, nullptr, 0);
        if (mhCopy != kNoGameObjHandle) {
            GLAPIGameObj::Activate(mhCopy, nullptr, 1);
            if (gpAPILogic != nullptr)
                gpAPILogic->SendMessage(mhCopy, nullptr, kMsgActivate, nullptr);
        }
    }
    muiIndex = 0;
    muiPasses = 0;
    mfMoveTimer = 0.0f;
    mfLastDistanceSq = kFar;
    mucPaused = 0;
    // The copy starts at a random point between bone 0 and its neighbour, because Teleport picks a
    // spot along that stretch.
    if (muiBoneCount != 0)
        Teleport(0);
    DrawSpeed();
    if (Field(kArgStartPaused, 0) != 0)
        StartPause();
}

void FXBoneToBoneMoveModule::ExitActive(uint32_t)
{
    // A pause left pending would otherwise fire after the state has ended.
    if (muiTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiTimer);
    muiTimer = kNoTimer;
}

void FXBoneToBoneMoveModule::PostUpdateActive(float dt)
{
    if (mucPaused != 0 || muiBoneCount == 0)
        return;
    if (Field(kArgTeleport, 0) != 0)
        UpdateTeleport(dt);
    else
        Move(dt);
    // Circling runs after the move because it writes the copy's position last; mPosition keeps
    // following the path underneath.
    if (Field(kArgCircle, 0) != 0 && muiBoneCount != 0)
        UpdateCircle(dt);
}

bool FXBoneToBoneMoveModule::PassesLeft() const
{
    const uint32_t most = Field(kArgMostPasses, 0);
    // With a limit of 3 another pass is allowed at muiPasses 0 and 1 and refused at 2; a limit of
    // 0 means no limit.
    return Field(kArgRepeat, 0) != 0 && (most == 0 || muiPasses + 1 < most);
}

void FXBoneToBoneMoveModule::Move(float dt)
{
    BU_ASSERT(muiIndex < muiBoneCount, "bone index beyond the chain");
    const bool last = muiIndex + 1 >= muiBoneCount;
    // On the last bone the target is that bone itself. With three bones standing still, reaching
    // bone 2 from index 1 makes the index 2, and the next step finds the distance near zero and
    // calls ArriveAtLastBone.
    const BXVector3 target = BonePos(last ? muiIndex : muiIndex + 1);
    const BXVector3 toTarget = target - mPosition;
    const float distanceSq = toTarget.SquaredLength();
    // A distance that has grown also counts as arrival, so a bone moving away faster than the copy
    // follows is not chased for ever. Resetting to kFar keeps the first step toward the next bone
    // from being taken as growth.
    if (distanceSq < kArrivedSq || distanceSq > mfLastDistanceSq) {
        mfLastDistanceSq = kFar;
        if (!last) {
            if (Field(kArgSpeedPerBone, 0) != 0)
                DrawSpeed();
            ++muiIndex;
        } else {
            ArriveAtLastBone();
        }
        return;
    }
    mfLastDistanceSq = distanceSq;
    const float step = mfSpeed * dt;
    // A step that would reach or pass the target lands on it: at speed 10 and a step time of 0.1
    // the reach is 1, so a target 0.8 away is met exactly.
    if (step * step >= distanceSq) {
        mPosition = target;
    } else {
        BXVector3 direction = toTarget;
        direction.Normalize();
        mPosition = mPosition + direction * step;
    }
    if (mPosition.x != 0.0f || mPosition.y != 0.0f || mPosition.z != 0.0f)
        GLAPIGameObj::SetPos(mhCopy, nullptr, nullptr, nullptr, &mPosition);
}

void FXBoneToBoneMoveModule::ArriveAtLastBone()
{
    if (!PassesLeft()) {
        DeactivateObj();
        return;
    }
    if (FieldF(kArgPauseMax) > 0.0f) {
        // StartPause sets mucPaused before SendPause passes it on. The index stays on the last
        // bone until kMsgNewPass calls ReInitIndexBone.
        StartPause();
        SendPause();
        return;
    }
    ReInitIndexBone();
    DrawSpeed();
}

void FXBoneToBoneMoveModule::ReInitIndexBone()
{
    muiIndex = 0;
    ++muiPasses;
    if (Field(kArgRestart, 0) != 0) {
        mPosition = BonePos(0);
        GLAPIGameObj::SetPos(mhCopy, nullptr, nullptr, nullptr, &mPosition);
        return;
    }
    mfCircleSign = -mfCircleSign;
    // Reverses the chain in place so that the last bone becomes index 0. Four bones swap 0 with 3
    // and 1 with 2; with five the middle one stays.
    for (uint32_t i = 0, j = muiBoneCount; i + 1 < j; ++i, --j) {
        const Bone swap = mpBones[i];
        mpBones[i] = mpBones[j - 1];
        mpBones[j - 1] = swap;
    }
}

void FXBoneToBoneMoveModule::FireEndActions() const
{
    TriggerUtil::SendActions(*mpBlock, GLArgBlockArray<GLActionArgs>::At(*mpBlock, kArgEndActions), nullptr,
                             TriggerDebugInfo{});
}

void FXBoneToBoneMoveModule::UpdateTeleport(float dt)
{
    mfMoveTimer += dt;
    if (mfMoveTimer <= FieldF(kArgTeleportInterval))
        return;
    mfMoveTimer = 0.0f;
    // Random jumps return before the pass bookkeeping, so they neither count passes nor fire the
    // end actions.
    if (Field(kArgRandomTeleport, 0) != 0) {
        Teleport(MathUtil::smRandGen.Rand() % muiBoneCount);
        return;
    }
    if (++muiIndex < muiBoneCount) {
        Teleport(muiIndex);
        return;
    }
    if (!PassesLeft()) {
        DeactivateObj();
    } else {
        muiIndex = 0;
        ++muiPasses;
        Teleport(0);
    }
    FireEndActions();
}

void FXBoneToBoneMoveModule::Teleport(uint32_t i)
{
    BU_ASSERT(i < muiBoneCount, "teleport to a bone beyond the chain");
    // Adding the count before subtracting 1 keeps the unsigned index from wrapping: with four
    // bones, bone 0 toward the previous gives (0 + 4 - 1) % 4 = 3.
    const uint32_t neighbour =
        mpBones[i].muiTowardPrevious != 0 ? (i + muiBoneCount - 1) % muiBoneCount : (i + 1) % muiBoneCount;
    BUVector3 up;
    BUVector3 at;
    BUVector3 position;
    GLAPI3dObj::BoneGetWorldPos(mhObject, nullptr, mpBones[i].muiBone, nullptr, &up, &at, &position);
    const BXVector3 from(position);
    const float r = MathUtil::smRandGen.Randf(0.0f, 1.0f);
    mPosition = from + (BonePos(neighbour) - from) * r;
    GLAPIGameObj::SetPos(mhCopy, nullptr, &up, &at, &mPosition);
}

void FXBoneToBoneMoveModule::UpdateCircle(float dt)
{
    const float period = FieldF(kArgCirclePeriod);
    BXVector3 axis;
    switch (Field(kArgCircleAxis, AXIS_CHAIN)) {
    case AXIS_X:
        axis = BXVector3(1.0f, 0.0f, 0.0f);
        break;
    case AXIS_Y:
        axis = BXVector3(0.0f, 1.0f, 0.0f);
        break;
    case AXIS_Z:
        axis = BXVector3(0.0f, 0.0f, 1.0f);
        break;
    default: {
        const uint32_t next = (muiIndex + 1) % muiBoneCount;
        axis = BonePos(next) - BonePos(muiIndex);
        axis.SetLength(mfCircleSign);
        break;
    }
    }
    // Only the chain axis can be zero, as with a single bone, whose next bone is itself; there is
    // then nothing to circle around.
    if (axis.SquaredLength() <= 0.0f)
        return;
    BUVector3 currentUp;
    BUVector3 at;
    // The angle is kept in the copy itself: its up vector is read back, turned a little and
    // written again each step.
    GLAPIGameObj::GetPos(mhCopy, nullptr, nullptr, &currentUp, &at, nullptr);
    BXVector3 up(currentUp);
    BXVector3 unit = axis;
    unit.Normalize();
    // A period of 2 and a step of 0.05 turn it by 9 degrees; a period of 0 skips the turn and the
    // division.
    if (period != 0.0f)
        up.Rotate(unit, kFullTurnDegrees / period * dt * kDegreesToRadians);
    BXVector3 offset = up ^ unit;
    offset.SetLength(FieldF(kArgCircleRadius));
    const BXVector3 position = BonePos(muiIndex) + offset;
    GLAPIGameObj::SetPos(mhCopy, nullptr, &up, &at, &position);
}

void FXBoneToBoneMoveModule::DeactivateObj()
{
    if (muiTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiTimer);
    muiTimer = kNoTimer;
    if (gpAPILogic != nullptr && mhCopy != kNoGameObjHandle)
        gpAPILogic->PostMessage(mhCopy, nullptr, kMsgDeActivate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    // An object without a name is killed, while a named one is only switched off and can be
    // activated again.
    if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kNoName)
        GLAPIGameObj::Kill(kSelf, nullptr);
    else
        GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

uint32_t FXBoneToBoneMoveModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
    case kMsgRestart:
        // Data is taken as an object handle only when the block names no object, and the bone
        // indices must then be looked up on the new object.
        if (data != nullptr && Field(kArgObject, kNoName) == kNoName) {
            mhObject = *static_cast<const GameObjHandle*>(data);
            ResolveBones();
        }
        SetNextState(STATE_ACTIVE, 0);
        return 1;
    case GOTimer::kMsgTimerFired: {
        const auto* timer = static_cast<const GOTimer::Message*>(data);
        // A message from another or replaced timer is refused, so only the current pause starts a
        // pass.
        if (timer == nullptr || timer->handle != muiTimer)
            return 0;
        muiTimer = kNoTimer;
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgNewPass, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    case kMsgNewPass:
        ReInitIndexBone();
        DrawSpeed();
        mucPaused = 0;
        SendPause();
        return 1;
    case kMsgDeActivate:
        DeactivateObj();
        return 1;
    default:
        return FXModule::HandleMessageWhenActive(id, data);
    }
}
