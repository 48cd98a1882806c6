/*
 * Copies the lights named in the object's record, switches the originals off and drives the
 * copies' intensity and two distances from a state machine. PostInit builds the copies and
 * registers the optional zone; the wait state runs out its delay, then picks the rise and fall
 * cycle or the fire state. In both, the update functions change three tracked values and
 * WriteToCopies sends them to the copies through one shared LightInfo block. Messages start, stop
 * or respawn the animation by choosing the next state, and entering the zone is a start that works
 * once per registration.
 */
#include "Gamelogic/Common/FX/Legacy/FXLightAnimated.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

// Stands for "no name" in three places: a zone field that is unset, an effect field that is
// missing, and an object that has no name of its own in Respawn.
constexpr uint32_t kLightAnimatedNoName = 0xFFFFFFFFu;
// The allocation tag NewTable gives the copy table.
constexpr unsigned short kLightAnimatedTableTag = 1;

// Moves value toward target by at most step.
float LightAnimatedToward(float value, float target, float step)
{
    // Stops at target instead of passing it: from 1.0 toward 3.0 with step 0.5 gives 1.5, while
    // toward 1.2 it gives 1.2. This needs a step of 0 or more.
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

} // namespace

BaseObject* GLInstanciateFXLightAnimated(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXLightAnimated>(args, first, second);
}

FXLightAnimated::FXLightAnimated(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // All six states share this function, so mfTime and mTemplate are kept up in whichever state
    // runs. A new state needs it too, or its time tests would never pass.
    const StepFn pre = static_cast<StepFn>(&FXLightAnimated::PreUpdate);
    SetStateFn(STATE_WAIT, static_cast<StepFn>(&FXLightAnimated::UpdateWait),
               static_cast<TransitionFn>(&FXLightAnimated::EnterWait), nullptr, nullptr, pre, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_RISE, static_cast<StepFn>(&FXLightAnimated::UpdateLightIn),
               static_cast<TransitionFn>(&FXLightAnimated::EnterLightIn), nullptr, nullptr, pre, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_HOLD_ON, static_cast<StepFn>(&FXLightAnimated::UpdateLightPendingOn),
               static_cast<TransitionFn>(&FXLightAnimated::EnterLightPendingOn), nullptr, nullptr, pre, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FALL, static_cast<StepFn>(&FXLightAnimated::UpdateLightOut),
               static_cast<TransitionFn>(&FXLightAnimated::EnterLightOut), nullptr, nullptr, pre, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_HOLD_OFF, static_cast<StepFn>(&FXLightAnimated::UpdateLightPendingOff),
               static_cast<TransitionFn>(&FXLightAnimated::EnterLightPendingOff), nullptr, nullptr, pre, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FIRE, static_cast<StepFn>(&FXLightAnimated::UpdateFireLight),
               static_cast<TransitionFn>(&FXLightAnimated::EnterFireLight), nullptr, nullptr, pre, nullptr,
               BaseObjectStateEntry::kNoParent);
}

FXLightAnimated::~FXLightAnimated()
{
    // The zone listener refers to this object, so it is withdrawn before the object goes away.
    RemoveZone();
    AllocUtil::MemFree(mphCopies, kLightAnimatedTableTag);
}

float FXLightAnimated::Read(size_t field) const
{
    // A missing record reads as 0 here, and so does a field that falls back to the default, so
    // callers need no check of their own.
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(field, 0.0f) : 0.0f;
}

void FXLightAnimated::Init()
{
    BaseLogic::Init();
    // The field is compared with 1 and is not used as a mask itself; other values select the plain
    // mask.
    const bool variant = GetArgs() != nullptr && GetArgs()->ReadField<uint32_t>(kArgGroupMask, 0) == 1;
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, variant ? kGroupMaskVariant : kGroupMask);
}

void FXLightAnimated::PostInit()
{
    // The copies have to exist before a state is chosen, because the states write to them.
    InitLight();
    if (GLAPIGameObj::IsActive(kSelf, nullptr)) {
        // The start condition is remembered because Respawn has to return to it after messages
        // have changed the active state.
        muiAnimFlags |= kFlagActiveAtStart;
        SetNextState(STATE_WAIT, kExecutingSlot);
    } else {
        muiAnimFlags &= ~kFlagActiveAtStart;
        SetNextState(kNoState, kExecutingSlot);
    }
    RegisterZone();
}

// Each listed light is replaced by a copy of it, dark, that this object
// animates.
void FXLightAnimated::InitLight()
{
    const BaseArgs* args = GetArgs();
    // An existing table means the copies were already made, so a second call cannot copy the
    // lights again or leak the table.
    if (args == nullptr || mphCopies != nullptr)
        return;
    const auto& names = GLArgArray<uint32_t>::At(*args, kArgLights);
    const uint32_t count = names.GetCount(*args);
    mphCopies = AllocUtil::NewTable<GameObjHandle>(count, MEMALLOCTYPE_OBJECT);
    if (mphCopies == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        const GameObjHandle light = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, names.Get(*args, i));
        // The original goes dark for good as far as this object is concerned; from here on only
        // its copy is lit.
        GLAPIGameObj::Activate(light, nullptr, 0);
        const GameObjHandle copy = GLAPIGameObj::Copy(light, nullptr, nullptr, 0);
        mphCopies[muiCopyCount++] = copy;
        GLAPIGameObj::Activate(copy, nullptr, 1);
        // Reading the copy's own settings first keeps all its other fields, since LightInfoSet
        // takes the whole block and only the intensity is to change.
        gpAPILight->LightInfoGet(copy, nullptr, mTemplate);
        mTemplate.intensity = Read(kArgIntensityOff);
        gpAPILight->LightInfoSet(copy, nullptr, mTemplate);
        // Sent after each LightInfoSet in this class, so the light object is told that its
        // settings changed.
        gpAPILogic->SendMessage(copy, nullptr, kMsgReInit, nullptr);
    }
    BU_ASSERT(muiCopyCount <= count, "more copies than listed lights");
}

void FXLightAnimated::RegisterZone()
{
    const uint32_t zone =
        GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgZone, kLightAnimatedNoName) : kLightAnimatedNoName;
    // An existing handle means the zone is still registered, which lets Respawn call this whether
    // or not the zone was entered.
    if (zone == kLightAnimatedNoName || mhZone != kNoGameObjHandle)
        return;
    mhZone = ZoneManager::RegisterZone(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zone),
                                       PlayerData::smPlayerInfo.mhHero, nullptr, false);
    // The listener is added only for a registration that succeeded; otherwise mhZone stays empty
    // and RemoveZone has nothing to undo.
    if (mhZone != kNoGameObjHandle)
        ZoneManager::AddZoneListener(mhZone, GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr, kZoneListenInterval);
}

void FXLightAnimated::RemoveZone()
{
    if (mhZone == kNoGameObjHandle)
        return;
    // Undoes RegisterZone in reverse order, listener first and then the zone. Clearing the handle
    // makes further calls do nothing, as when the destructor runs after the zone was already
    // entered, and allows a new registration.
    ZoneManager::RemoveZoneListener(mhZone, GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr);
    ZoneManager::RemoveZone(mhZone);
    mhZone = kNoGameObjHandle;
}

void FXLightAnimated::WriteToCopies(bool deactivate)
{
    // Only these three fields come from the trackers. The rest of the block is what was last read
    // into mTemplate, and because one block goes to all the copies, they end up sharing those
    // fields as well.
    mTemplate.intensity = mfIntensity;
    mTemplate.secondRange = mfAttEnd;
    mTemplate.startDistance = mfAttStart;
    for (uint32_t i = 0; i < muiCopyCount; ++i) {
        if (deactivate)
            GLAPIGameObj::Activate(mphCopies[i], nullptr, 0);
        gpAPILight->LightInfoSet(mphCopies[i], nullptr, mTemplate);
        gpAPILogic->SendMessage(mphCopies[i], nullptr, kMsgReInit, nullptr);
    }
}

void FXLightAnimated::StartEffect(size_t field)
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    // Takes the first entry of the block array. The size passed is 16 + 4 = 20 bytes, enough to
    // cover the bone name, the last field read below.
    const BaseArgs* effect = GLArgBlockArray<BaseArgs>::At(*args, field).Get(*args, 0, kEffectBone + sizeof(uint32_t));
    if (effect == nullptr)
        return;
    AnimEventFXUtil::FXUtilStartFXParams params;
    params.muiEffect = GLAPIGameObj::FindGameObjFromCRC(
        GAMEOBJ_EMITTER, effect->ReadField<uint32_t>(kEffectEmitter, kLightAnimatedNoName));
    params.muiObject = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    params.muiBone = GLAPI3dObj::FindBoneIndexFromCRC(kSelf, nullptr,
                                                      effect->ReadField<uint32_t>(kEffectBone, kLightAnimatedNoName));
    AnimEventFXUtil::StartFxEventThreadSafe(params);
}

void FXLightAnimated::SetTrackers(bool on)
{
    // Loads exact end values from the record, which also clears whatever error the frame steps of
    // a ramp have added up.
    mfIntensity = Read(on ? kArgIntensityOn : kArgIntensityOff);
    mfAttEnd = Read(on ? kArgEndOn : kArgEndOff);
    mfAttStart = Read(on ? kArgStartOn : kArgStartOff);
}

// direction +1 rises from the off values, -1 falls from the on values. A
// ramp of no time jumps to its end rather than dividing by 0.
void FXLightAnimated::Ramp(float dt, float direction)
{
    if (GetArgs() == nullptr || GetArgs()->ReadField<uint32_t>(kArgKind, 0) == kKindFire)
        return;
    // Covers a negative duration as well as 0, since the test is "at most kMinRamp".
    if (mfDuration <= kMinRamp) {
        SetTrackers(direction > 0.0f);
    } else {
        // The share of the whole ramp covered by this frame. With a duration of 2, dt 0.5 and
        // intensity going from 0 to 4, the share is 0.25 and the intensity gains 1; falling, the
        // share is -0.25 and it loses 1. Nothing is clamped here, so the last step may pass the
        // end; the next state loads the exact values.
        const float share = direction * dt / mfDuration;
        mfIntensity += share * (Read(kArgIntensityOn) - Read(kArgIntensityOff));
        mfAttEnd += share * (Read(kArgEndOn) - Read(kArgEndOff));
        mfAttStart += share * (Read(kArgStartOn) - Read(kArgStartOff));
    }
    WriteToCopies();
}

void FXLightAnimated::PreUpdate(float dt)
{
    // Refreshes the block from the first copy, so the fields that are not animated follow that
    // light's current settings. With no copies there is no entry 0 to read.
    if (muiCopyCount != 0)
        gpAPILight->LightInfoGet(mphCopies[0], nullptr, mTemplate);
    mfTime += dt;
}

void FXLightAnimated::EnterWait(uint32_t)
{
    mfTime = 0.0f;
}

void FXLightAnimated::EnterRiseOrFire()
{
    // Without a record, or with a kind other than kKindFire, the linear cycle is chosen.
    const bool fire = GetArgs() != nullptr && GetArgs()->ReadField<uint32_t>(kArgKind, 0) == kKindFire;
    SetNextState(fire ? STATE_FIRE : STATE_RISE, kExecutingSlot);
}

void FXLightAnimated::UpdateWait(float)
{
    if (mfTime < Read(kArgDelay))
        return;
    // Needed on a restart, because StopLightAnimated leaves the copies inactive. They come on only
    // after the delay has passed.
    for (uint32_t i = 0; i < muiCopyCount; ++i)
        GLAPIGameObj::Activate(mphCopies[i], nullptr, 1);
    EnterRiseOrFire();
}

void FXLightAnimated::EnterLightIn(uint32_t)
{
    // mfTime counts from the entry into the state, so each state that compares it with a record
    // time resets it first.
    mfTime = 0.0f;
    SetTrackers(false);
    mfDuration = Read(kArgRise);
    muiAnimFlags |= kFlagRising;
    StartEffect(kArgRiseEffect);
}

void FXLightAnimated::UpdateLightIn(float dt)
{
    Ramp(dt, 1.0f);
    if (mfTime < Read(kArgRise))
        return;
    // A hold of exactly 0 is passed over, which avoids spending a frame in it. Only that next
    // state is tested: fall is entered even if its own time is 0, and then ends on its first
    // update.
    SetNextState(Read(kArgHoldOn) == 0.0f ? STATE_FALL : STATE_HOLD_ON, kExecutingSlot);
}

void FXLightAnimated::EnterLightPendingOn(uint32_t)
{
    mfTime = 0.0f;
}

void FXLightAnimated::UpdateLightPendingOn(float)
{
    // Repeated each update; the first pass replaces the ramp's last value, which may lie short of
    // or beyond the on values.
    SetTrackers(true);
    WriteToCopies();
    if (mfTime < Read(kArgHoldOn))
        return;
    // Going past the fall state also leaves out its effect, because EnterLightOut is what starts
    // it.
    SetNextState(Read(kArgFall) == 0.0f ? STATE_HOLD_OFF : STATE_FALL, kExecutingSlot);
}

void FXLightAnimated::EnterLightOut(uint32_t)
{
    mfTime = 0.0f;
    // The fall starts from the exact on values even when the hold was skipped and the rise ended
    // off target.
    SetTrackers(true);
    mfDuration = Read(kArgFall);
    muiAnimFlags &= ~kFlagRising;
    StartEffect(kArgFallEffect);
}

void FXLightAnimated::UpdateLightOut(float dt)
{
    Ramp(dt, -1.0f);
    if (mfTime < Read(kArgFall))
        return;
    // Closes the loop: the cycle repeats until a message selects another state.
    SetNextState(Read(kArgHoldOff) == 0.0f ? STATE_RISE : STATE_HOLD_OFF, kExecutingSlot);
}

void FXLightAnimated::EnterLightPendingOff(uint32_t)
{
    mfTime = 0.0f;
}

void FXLightAnimated::UpdateLightPendingOff(float)
{
    SetTrackers(false);
    WriteToCopies();
    if (mfTime < Read(kArgHoldOff))
        return;
    // A rise time of 0 switches straight from the off values to the on values and starts no rise
    // effect.
    SetNextState(Read(kArgRise) == 0.0f ? STATE_HOLD_ON : STATE_RISE, kExecutingSlot);
}

void FXLightAnimated::EnterFireLight(uint32_t)
{
    // The trackers are left alone, so the fire moves from their present values toward the off
    // values during its first period.
    mfFireClock = 0.0f;
    mfIntensityTarget = Read(kArgIntensityOff);
    mfAttEndTarget = Read(kArgEndOff);
    mfAttStartTarget = Read(kArgStartOff);
}

void FXLightAnimated::UpdateFireLight(float dt)
{
    // One step serves all three values, so they move at the same rate in their own units: speed 2
    // with dt 0.1 allows a change of 0.2 in each. A value that reaches its target early waits
    // there for the next draw.
    const float step = Read(kArgFireSpeed) * dt;
    mfIntensity = LightAnimatedToward(mfIntensity, mfIntensityTarget, step);
    mfAttEnd = LightAnimatedToward(mfAttEnd, mfAttEndTarget, step);
    mfAttStart = LightAnimatedToward(mfAttStart, mfAttStartTarget, step);
    WriteToCopies();
    mfFireClock += dt;
    if (mfFireClock < Read(kArgFirePeriod))
        return;
    // Time beyond the period is dropped, not carried over, so one update draws targets at most
    // once, however long the frame was.
    mfFireClock = 0.0f;
    // Each value gets its own draw between its off and on settings, so the three wander
    // independently. The new targets take effect from the next update.
    mfIntensityTarget = MathUtil::smRandGen.Randf(Read(kArgIntensityOff), Read(kArgIntensityOn));
    mfAttEndTarget = MathUtil::smRandGen.Randf(Read(kArgEndOff), Read(kArgEndOn));
    mfAttStartTarget = MathUtil::smRandGen.Randf(Read(kArgStartOff), Read(kArgStartOn));
}

void FXLightAnimated::StopLightAnimated()
{
    // Only the intensity is zeroed; the distances go out with their last values. A later start
    // sets the trackers again in EnterLightIn or, for fire, climbs from this 0.
    mfIntensity = 0.0f;
    WriteToCopies(true);
    SetNextState(kNoState, kExecutingSlot);
}

void FXLightAnimated::Respawn()
{
    // An object without a name is not restarted on respawn but removed along with its copies.
    if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kLightAnimatedNoName) {
        for (uint32_t i = 0; i < muiCopyCount; ++i)
            GLAPIGameObj::Kill(mphCopies[i], nullptr);
        // With the count at 0, later writes and GetCopy no longer reach the killed handles. The
        // table itself stays until the destructor.
        muiCopyCount = 0;
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    // Entering the zone removed its registration, so it has to be set up again for the next visit.
    RegisterZone();
    SetNextState((muiAnimFlags & kFlagActiveAtStart) != 0 ? STATE_WAIT : kNoState, kExecutingSlot);
}

uint32_t FXLightAnimated::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgLevelRespawn:
    case kMsgRespawnIfInactive:
        Respawn();
        return 1;
    case kMsgZoneEntered:
        SetNextState(STATE_WAIT, kExecutingSlot);
        // The zone starts the animation once; without this, each later entry would restart it from
        // the delay.
        RemoveZone();
        return 1;
    case kMsgActivate:
    case kMsgRestart:
        // The object itself may be inactive, as when it was placed that way, so it is switched on
        // before its next state is set.
        GLAPIGameObj::Activate(kSelf, nullptr, 1);
        SetNextState(STATE_WAIT, kExecutingSlot);
        return 1;
    case kMsgDeActivate:
        StopLightAnimated();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
