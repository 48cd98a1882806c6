/*
 * Drives an engine emitter through an optional start delay, emission, repeats with pauses, a death
 * delay and a fade-out. One timer serves all these waits, and muiPhase tells OnTimer which of them
 * has ended. Messages, actions and zones start, pause or end the emission; Emit is the common
 * point where an emission begins, and Die handles its end. On post-update messages, OnPostUpdate
 * moves marked fields to a reference object, shifts particles along a path and posts the work on
 * their motion trails. Timer, paths, trails and zones are held by handle, so set-up and teardown
 * must keep to their order.
 */
#include "Gamelogic/Common/FX/Legacy/FXEmitter_deprecated.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/APIEmitterField_Base.h"
#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Engine/GameObj/GOEmitterBC.h"
#include "Engine/GameObj/GOEmitterMessages.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/FX/FXEmitter.h"
#include "Gamelogic/Common/FX/FXEmitterModuleSplineParticleUpdate.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

using Emitter = FXEmitter_deprecated;
using SplineModule = FXEmitterModuleSplineParticleUpdate;

constexpr ADAPICurveInterpolation kLegacyBreakCurve = static_cast<ADAPICurveInterpolation>(9);
constexpr float kLegacyNoFade = 0.0f;
// Sounds play on the whole object with no owner; the stop event also on
// the whole object.
constexpr uint32_t kLegacySoundKey = AudioUtil::kWholeObjectKey;
constexpr uint32_t kLegacySoundFlags = 0;
// Far distances outside this range are refused.
constexpr float kLegacyMinClipDist = 0.001f;
constexpr float kLegacyMaxClipDist = 9999.999f;
constexpr float kLegacyFarFadeShare = 0.9f;
// Lies below the smallest accepted distance, so SetClipDist refuses it and leaves the emissions as
// they are.
constexpr float kLegacyNoClipDist = -1.0f;
constexpr uint8_t kLegacyFieldUsePosition = 1;
constexpr uint8_t kLegacyFieldFrameDefault = 0;
// The tag NewTable gives its blocks.
constexpr unsigned short kLegacyTrailTag = 1;
// Flags.
constexpr uint8_t kLegacyFlagRepeat = 0x1;
// Set in Init, while the object's active state is still the initial one; Respawn uses it to choose
// between starting and deactivating.
constexpr uint8_t kLegacyFlagActiveAtInit = 0x2;
// A pause asked for before the first emission. PostInit applies it after StartEmission, because
// Emit clears the emitter's stopped flag and would undo an earlier pause.
constexpr uint8_t kLegacyFlagPauseAsked = 0x4;

// The next emitter's first sound countdown.
int32_t suiLegacySoundCounter = 0;

ResourceHandle LegacySoundEvent(uint32_t name)
{
    if (name == Emitter::kNone || gpAPIResource == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, name);
}

// v scaled to unit length; (0, 0, 1) when too short to have a direction.
BXVector3 LegacyUnit(const BXVector3& v)
{
    BXVector3 unit = v;
    unit.Normalize();
    return unit;
}

BSplinePoint LegacyPoint(const BXVector3& position, const BXVector3& incoming, const BXVector3& outgoing)
{
    BSplinePoint point;
    point.position = position;
    point.incoming = incoming;
    point.outgoing = outgoing;
    return point;
}

// The world frame of a path end: the bone when one is named on a 3D
// object, else the object's own. False when the object does not exist.
bool LegacyPathEnd(uint32_t objectName, uint32_t boneName, BXVector3& up, BXVector3& at, BXVector3& position)
{
    const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, objectName);
    if (object == kNoGameObjHandle)
        return false;
    // Without a named bone, on an object that is not a 3D object, or when the lookup yields no
    // bone, this value stays and the object's own frame is used.
    unsigned int bone = GLAPI3dObj::kNoBone;
    if (boneName != Emitter::kNone && GLAPIGameObj::GetType(object, nullptr) == GAMEOBJ_3DOBJ)
        bone = GLAPI3dObj::FindBoneIndexFromCRC(object, nullptr, boneName);
    if (bone != GLAPI3dObj::kNoBone)
        GLAPI3dObj::BoneGetWorldPos(object, nullptr, bone, nullptr, &up, &at, &position);
    else
        GLAPIGameObj::GetPos(object, nullptr, nullptr, &up, &at, &position);
    return true;
}

uint32_t LegacyEmissionCount()
{
    // Capped at kMaxEmissions, the bound that the trail tables use too, and 0 without an emitter
    // interface. The callbacks run through ForEachEmission can therefore use gpAPIEmitter without
    // a test of their own.
    return gpAPIEmitter != nullptr ? std::min(gpAPIEmitter->GetEmissionCount(kSelf, nullptr), Emitter::kMaxEmissions)
                                   : 0;
}

void LegacyAddEmissionFlag(uint32_t emission, float)
{
    // The parameters are read, changed and written back whole, so the other settings of the
    // emission survive; LegacyScaleEmission and LegacySetFarDistance work the same way.
    EmissionParams params;
    if (!gpAPIEmitter->GetEmissionParams(kSelf, nullptr, emission, params))
        return;
    params.flags |= Emitter::kEmissionFlagUserUpdate;
    gpAPIEmitter->SetEmissionParams(kSelf, nullptr, emission, params);
}

void LegacyScaleEmission(uint32_t emission, float factor)
{
    EmissionParams params;
    if (!gpAPIEmitter->GetEmissionParams(kSelf, nullptr, emission, params))
        return;
    // Multiplies the scale in place, so calls compound: 0.5 applied twice leaves a quarter.
    params.scale *= factor;
    gpAPIEmitter->SetEmissionParams(kSelf, nullptr, emission, params);
}

void LegacySetFarDistance(uint32_t emission, float distance)
{
    EmissionParams params;
    if (!gpAPIEmitter->GetEmissionParams(kSelf, nullptr, emission, params))
        return;
    params.farDistance = distance;
    params.farFade = kLegacyFarFadeShare * distance;
    gpAPIEmitter->SetEmissionParams(kSelf, nullptr, emission, params);
}

void LegacyResetEmission(uint32_t emission, float)
{
    gpAPIEmitter->Reset(kSelf, nullptr, emission);
}

void LegacySetOpacity(uint32_t emission, float opacity)
{
    gpAPIEmitter->SetEmissionOpacity(kSelf, nullptr, emission, opacity);
}

bool LegacyFollowableField(uint32_t kind)
{
    // Relies on the order of the field kinds: whatever the enumeration places from gravity to
    // vortex counts as having a position to move.
    return kind >= EMITTER_FIELD_GRAVITY && kind <= EMITTER_FIELD_VORTEX;
}

} // namespace

BaseObject* GLInstanciateFXEmitter_deprecated(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXEmitter_deprecated>(args, first, second);
}

FXEmitter_deprecated::FXEmitter_deprecated(const BaseArgs* args) : BaseLogic(STATE_COUNT, args, SLOT_COUNT)
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // Cleared only here and not in Construct, because InitFields, when ReInit runs it again, first
    // works on the marks of the previous set-up.
    mucFieldBits = 0;
    Construct();
}

FXEmitter_deprecated::~FXEmitter_deprecated()
{
    KillTimer();
    StopAudio(true);
    RemoveZone(mhStartZone);
    RemoveZone(mhStopZone);
    // A path built here is killed with the emitter, while one named by the level is merely looked
    // up and must stay. After emission 0's update the old handle is also the new one, so killing
    // the old one is enough.
    if (ReadWord(kArgPathStart, kNone) != kNone && mhOldPath != kNoGameObjHandle)
        GLAPIGameObj::Kill(mhOldPath, nullptr);
    mhOldPath = kNoGameObjHandle;
    FreeTrails();
}

float FXEmitter_deprecated::ReadFloat(size_t field) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(field, 0.0f) : 0.0f;
}

uint32_t FXEmitter_deprecated::ReadWord(size_t field, uint32_t fallback) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(field, fallback) : fallback;
}

// Emissions past the end of the list are on.
bool FXEmitter_deprecated::EmissionListed(size_t field, uint32_t emission) const
{
    if (GetArgs() == nullptr)
        return true;
    return GLArgArray<uint32_t>::At(*GetArgs(), field).Get(*GetArgs(), emission, 1) != 0;
}

void FXEmitter_deprecated::Construct()
{
    const uint32_t reference = ReadWord(kArgReference, kNone);
    mhReference = reference != kNone ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, reference) : kNoGameObjHandle;
    SetStateFn(STATE_FADE_OUT, static_cast<StepFn>(&FXEmitter_deprecated::UpdateFadeOut),
               static_cast<TransitionFn>(&FXEmitter_deprecated::EnterFadeOut), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SOUND, static_cast<StepFn>(&FXEmitter_deprecated::UpdateSound), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    // The handles are overwritten, not released. ReInit therefore kills the timer and removes both
    // zones before it calls Construct.
    mhSound = kInvalidAudioHandle;
    muiTimer = kNone;
    mhNewPath = kNoGameObjHandle;
    mhOldPath = kNoGameObjHandle;
    mhStartZone = kNoGameObjHandle;
    mhStopZone = kNoGameObjHandle;
    muiRepeatCount = 1;
    mucFlags = ReadFlag(kArgRepeat) ? kLegacyFlagRepeat : 0;
    mfRepeatPauseMin = ReadFloat(kArgRepeatPauseMin);
    mfRepeatPauseMax = ReadFloat(kArgRepeatPauseMax);
    muiRepeatLimit = ReadWord(kArgRepeatLimit, 0);
    mfOpacity = 1.0f;
    muiFieldFlagCount =
        GetArgs() != nullptr ? GLArgArray<uint32_t>::At(*GetArgs(), kArgFieldFlags).GetCount(*GetArgs()) : 0;
    const uint32_t sound = ReadWord(kArgSound, kNone);
    if (sound == kNone)
        return;
    // The shared counter gives emitters made one after another different first countdowns, so
    // their sound checks do not all start from the same value.
    miSoundCountdown = suiLegacySoundCounter++ % FXEmitter::kSoundCheckSpread;
    const ResourceHandle event = LegacySoundEvent(sound);
    if (gpAPIAudio2 != nullptr && event != kNoResourceHandle) {
        const float distance = gpAPIAudio2->GetMaxDistanceByEvent(event);
        mfSoundCutOffSq = distance * distance;
    }
}

void FXEmitter_deprecated::Init()
{
    BaseLogic::Init();
    muiPhase = PHASE_INITIAL;
    GLAPIGameObj::SetScaleWithEngine(kSelf, nullptr, ReadFlag(kArgScaleWithEngine));
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, ReadFlag(kArgVariantMask) ? kMaskEffectVariant : kMaskEffect);
    mucFlags = static_cast<uint8_t>(mucFlags & ~(kLegacyFlagActiveAtInit | kLegacyFlagPauseAsked));
    if (GLAPIGameObj::IsActive(kSelf, nullptr))
        mucFlags |= kLegacyFlagActiveAtInit;
}

void FXEmitter_deprecated::PostInit()
{
    InitFields();
    const bool instance =
        gpAPIEmitter != nullptr && (gpAPIEmitter->GetFlags(kSelf, nullptr) & GOEmitterBC::kFlagInstance) != 0;
    // Instances keep the scale they have; SetClipDist leaves them alone in the same way.
    if (!instance && gpAPIEmitter != nullptr)
        ForEachEmission(&LegacyScaleEmission, ReadFloat(kArgEmissionScale));
    StopAudio(true);
    RegisterStopZone();
    if (mhStartZone == kNoGameObjHandle && ReadWord(kArgStartZone, kNone) != kNone)
        RegisterStartZone();
    // An emitter with a start zone waits for OnZoneEntered even when it is already active.
    if (!GLAPIGameObj::IsActive(kSelf, nullptr) || ReadWord(kArgStartZone, kNone) != kNone)
        return;
    StartEmission();
    Pause((mucFlags & kLegacyFlagPauseAsked) != 0);
    mucFlags = static_cast<uint8_t>(mucFlags & ~kLegacyFlagPauseAsked);
}

void FXEmitter_deprecated::ForEachEmission(void (*fn)(uint32_t emission, float value), float value) const
{
    const uint32_t count = LegacyEmissionCount();
    for (uint32_t i = 0; i < count; ++i)
        fn(i, value);
}

void FXEmitter_deprecated::StartTimer(uint32_t id, float duration)
{
    // An emitter holds at most one timer: a new one replaces the old, whatever that was waiting
    // for. Callers must set muiPhase to match, since OnTimer goes by the phase and not by the
    // timer's id.
    KillTimer();
    muiTimer =
        GLAPIGameObj::TimerSingleShot(kSelf, nullptr, id, duration, GLAPIGameObj::GetScaleWithEngine(kSelf, nullptr));
}

void FXEmitter_deprecated::KillTimer()
{
    if (muiTimer != kNone)
        GLAPIGameObj::TimerKill(muiTimer);
    muiTimer = kNone;
}

// With a start delay the emitter waits paused and silent; else it emits.
void FXEmitter_deprecated::StartEmission()
{
    // The upper bound decides whether there is a delay at all. With bounds of 1 and 3 the wait is
    // a random value between them, and OnTimer calls Emit when it ends.
    if (ReadFloat(kArgStartDelayMax) > 0.0f) {
        muiPhase = PHASE_DELAY;
        Pause(true);
        StopAudio(false);
        StartTimer(TIMER_START_DELAY,
                   MathUtil::smRandGen.Randf(ReadFloat(kArgStartDelayMin), ReadFloat(kArgStartDelayMax)));
        return;
    }
    Emit();
}

void FXEmitter_deprecated::Start()
{
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
    StartEmission();
}

void FXEmitter_deprecated::Emit()
{
    // Every emission, whether first, delayed or repeated, passes through here, so the random turn,
    // pre-simulation, duration, sound, templates and actions are gone through each time.
    muiPhase = PHASE_EMITTING;
    Pause(false);
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    BXVector3 position;
    // All three axes are read before the first rotation, so each turn uses the axes of the
    // starting orientation and not those left by the turn before.
    GLAPIGameObj::GetPos(kSelf, nullptr, &right, &up, &at, &position);
    const float a = MathUtil::smRandGen.Randf(ReadFloat(kArgRotRightMin), ReadFloat(kArgRotRightMax));
    const float b = MathUtil::smRandGen.Randf(ReadFloat(kArgRotUpMin), ReadFloat(kArgRotUpMax));
    const float c = MathUtil::smRandGen.Randf(ReadFloat(kArgRotAtMin), ReadFloat(kArgRotAtMax));
    GLAPIGameObj::Rotate(kSelf, nullptr, right, a * skfDegToRad);
    GLAPIGameObj::Rotate(kSelf, nullptr, up, b * skfDegToRad);
    GLAPIGameObj::Rotate(kSelf, nullptr, at, c * skfDegToRad);
    // With a parent the offset alone becomes the new position; without one it is added to the
    // current world position: an offset of (0, 1, 0) at (5, 0, 0) gives (5, 1, 0).
    BXVector3 place(ReadFloat(kArgOffset), ReadFloat(kArgOffset + 4), ReadFloat(kArgOffset + 8));
    if (GLAPIGameObj::GetParent(kSelf, nullptr) == kNoGameObjHandle)
        place = place + position;
    GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &place);
    const uint32_t steps = ReadWord(kArgPreSimulation, 0);
    if (steps > 0 && gpAPIEmitter != nullptr)
        gpAPIEmitter->SimulateUpdate(kSelf, nullptr, steps, FXEmitter::kPreSimulationStep);
    // With an upper bound of 0 no duration timer is started, and the emission runs until a
    // message, an action or a zone ends it.
    if (ReadFloat(kArgDurationMax) > 0.0f)
        StartTimer(TIMER_DURATION, MathUtil::smRandGen.Randf(ReadFloat(kArgDurationMin), ReadFloat(kArgDurationMax)));
    // The sound and the template copies are posted to the emitter itself instead of being called,
    // so they run from HandleMessage.
    if (ReadWord(kArgSound, kNone) != kNone && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgStartSound, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    if (GLArgArray<uint32_t>::At(*args, kArgTemplates).GetCount(*args) != 0 && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgCopyTemplates, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    TriggerUtil::SendActions(*args, GLArgBlockArray<GLActionArgs>::At(*args, kArgActions), nullptr, TriggerDebugInfo{});
}

// Only a death delay leads to the fade-out; without one the object goes.
void FXEmitter_deprecated::Die()
{
    muiPhase = PHASE_DYING;
    if (ReadFlag(kArgStopSoundOnPause))
        StopAudio(false);
    Pause(true);
    // While the delay runs the object stays in PHASE_DYING with its emitter stopped; OnTimer then
    // either starts the fade-out or kills it. A delay of 0 kills it here.
    const float delay = ReadFloat(kArgDeathDelay);
    if (delay != 0.0f) {
        StartTimer(TIMER_DEATH_DELAY, delay);
        return;
    }
    KillTimer();
    GLAPIGameObj::Kill(kSelf, nullptr);
}

void FXEmitter_deprecated::Pause(bool pause)
{
    if (gpAPIEmitter == nullptr)
        return;
    // Apart from the sound, pausing changes just the emitter's stopped flag. Neither muiPhase nor
    // the timer is touched, so a running duration goes on and OnTimer can still repeat or end the
    // emission during a pause.
    if (!pause) {
        gpAPIEmitter->RemoveFlags(kSelf, nullptr, kEmitterFlagStopped);
        return;
    }
    if (ReadFlag(kArgStopSoundOnPause))
        StopAudio(false);
    gpAPIEmitter->AddFlags(kSelf, nullptr, kEmitterFlagStopped);
}

// Before the first emission a pause is kept for PostInit.
void FXEmitter_deprecated::PauseOrRemember()
{
    if (muiPhase == PHASE_INITIAL)
        mucFlags |= kLegacyFlagPauseAsked;
    else
        Pause(true);
}

void FXEmitter_deprecated::StopAudio(bool immediate)
{
    if (mhSound != kInvalidAudioHandle) {
        if (immediate) {
            if (gpAPIAudio2 != nullptr)
                gpAPIAudio2->StopHandle(AD_STOP_HANDLE_BREAK, mhSound, kLegacyNoFade, kLegacyBreakCurve);
        } else {
            const uint32_t stop = ReadWord(kArgStopSound, kNone);
            if (stop != kNone)
                AudioUtil::TriggerAudioEvent(LegacySoundEvent(stop), mhSelf, kLegacySoundKey, kNoGameObjHandle,
                                             kLegacySoundFlags);
        }
    }
    // In both cases the sound state ends and the handle is dropped, which lets StartSound play
    // again: it refuses as long as a handle is held.
    SetNextState(kNoState, SLOT_SOUND);
    mhSound = kInvalidAudioHandle;
}

void FXEmitter_deprecated::Respawn()
{
    // A copy made at run time has no level name and, if the record says so, is removed along with
    // its particles; other emitters go back to their initial active state below.
    if (ReadFlag(kArgRespawnRemovesCopy) && GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kNone) {
        if (gpAPIEmitter != nullptr)
            gpAPIEmitter->KillParticles(kSelf, nullptr);
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    RegisterStopZone();
    if (mhStartZone == kNoGameObjHandle && ReadWord(kArgStartZone, kNone) != kNone) {
        GLAPIGameObj::Activate(kSelf, nullptr, 0);
        RegisterStartZone();
    }
    KillTimer();
    if ((mucFlags & kLegacyFlagActiveAtInit) != 0) {
        Start();
        return;
    }
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
    Pause(true);
}

void FXEmitter_deprecated::OnTimer()
{
    // The timer has fired, so its handle is dropped first; otherwise the next StartTimer would
    // kill a timer that no longer runs.
    muiTimer = kNone;
    switch (muiPhase) {
    case PHASE_DELAY:
        Emit();
        return;
    case PHASE_EMITTING:
        // The count starts at 1 for the first emission. With a limit of 3, the first two expiries
        // find 1 and 2 and repeat; the third finds 3 and calls Die, so there are three emissions.
        // A limit of 0 repeats without end.
        if ((mucFlags & kLegacyFlagRepeat) == 0 || (muiRepeatLimit != 0 && muiRepeatLimit <= muiRepeatCount)) {
            Die();
            return;
        }
        ++muiRepeatCount;
        if (mfRepeatPauseMax > 0.0f) {
            // The flag is set directly and not through Pause, which would also stop the sound when
            // the record asks for that; this way the sound is left alone between repeats.
            if (gpAPIEmitter != nullptr)
                gpAPIEmitter->AddFlags(kSelf, nullptr, kEmitterFlagStopped);
            StartTimer(TIMER_REPEAT_PAUSE, MathUtil::smRandGen.Randf(mfRepeatPauseMin, mfRepeatPauseMax));
            muiPhase = PHASE_REPEAT_PAUSE;
            return;
        }
        Emit();
        return;
    case PHASE_FADING:
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    case PHASE_DYING:
        if (ReadFloat(kArgFadeOutMax) > 0.0f) {
            StartTimer(TIMER_FADE_OUT, MathUtil::smRandGen.Randf(ReadFloat(kArgFadeOutMin), ReadFloat(kArgFadeOutMax)));
            muiPhase = PHASE_FADING;
            SetNextState(STATE_FADE_OUT, SLOT_MAIN);
            GLAPIGameObj::Activate(kSelf, nullptr, 1);
            return;
        }
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    case PHASE_REPEAT_PAUSE:
        // Only a repeat that had a pause resets the emissions before emitting; one without a pause
        // goes straight to Emit.
        if (gpAPIEmitter != nullptr)
            ForEachEmission(&LegacyResetEmission, 0.0f);
        Emit();
        return;
    default:
        return;
    }
}

void FXEmitter_deprecated::RegisterStartZone()
{
    const uint32_t name = ReadWord(kArgStartZone, kNone);
    // PostInit and Respawn may both ask for the zone, so one already held is left alone. If the
    // registration yields no handle the member stays empty, and a later call tries again.
    if (name == kNone || mhStartZone != kNoGameObjHandle)
        return;
    mhStartZone = ZoneManager::RegisterZone(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, name),
                                            PlayerData::smPlayerInfo.mhHero, nullptr, false);
    if (mhStartZone != kNoGameObjHandle)
        ZoneManager::AddZoneListener(mhStartZone, mhSelf, nullptr, kZoneListenInterval);
}

void FXEmitter_deprecated::RegisterStopZone()
{
    const uint32_t name = ReadWord(kArgStopZone, kNone);
    if (name == kNone || mhStopZone != kNoGameObjHandle)
        return;
    mhStopZone = ZoneManager::RegisterZone(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, name),
                                           PlayerData::smPlayerInfo.mhHero, nullptr, false);
    if (mhStopZone != kNoGameObjHandle)
        ZoneManager::AddZoneListener(mhStopZone, mhSelf, nullptr, kZoneListenInterval);
}

void FXEmitter_deprecated::RemoveZone(GameObjHandle& zone)
{
    // Takes the member by reference and clears it, so a repeated removal does nothing and the
    // registering methods can take the zone up again.
    if (zone == kNoGameObjHandle)
        return;
    ZoneManager::RemoveZoneListener(zone, mhSelf, nullptr);
    ZoneManager::RemoveZone(zone);
    zone = kNoGameObjHandle;
}

void FXEmitter_deprecated::OnZoneEntered(GameObjHandle zone)
{
    if (zone == kNoGameObjHandle)
        return;
    if (zone == mhStartZone) {
        // An emitter that is already active is only resumed and keeps its phase and timer; an
        // inactive one gets a full start.
        if (GLAPIGameObj::IsActive(kSelf, nullptr))
            Pause(false);
        else
            Start();
        // The two removals in this method each depend on the other zone being held, so at least
        // one stays registered: the start zone goes only if a stop zone remains, and the reverse.
        if (!ReadFlag(kArgKeepStartZone) && mhStopZone != kNoGameObjHandle)
            RemoveZone(mhStartZone);
        return;
    }
    if (zone == mhStopZone) {
        KillTimer();
        GLAPIGameObj::Activate(kSelf, nullptr, 0);
        Pause(true);
        if (mhStartZone != kNoGameObjHandle)
            RemoveZone(mhStopZone);
    }
}

void FXEmitter_deprecated::OnZoneLeft(GameObjHandle zone)
{
    // Only a kept start zone works as an area, where entering resumes and leaving pauses;
    // otherwise leaving it has no effect.
    if (zone != kNoGameObjHandle && zone == mhStartZone && ReadFlag(kArgKeepStartZone))
        PauseOrRemember();
}

// Fields marked by the last set-up get the enable state of the record;
// then the marks are read again and marked fields start at the origin.
void FXEmitter_deprecated::InitFields()
{
    if (gpAPIEmitter == nullptr)
        return;
    for (uint32_t i = 0; i < kMaxFields; ++i) {
        const uint32_t kind = gpAPIEmitter->GetFieldType(kSelf, nullptr, i);
        if (kind != kNone && i < kFieldBits && (mucFieldBits & 1u << i) != 0)
            gpAPIEmitter->EnableField(kSelf, nullptr, i, ReadFlag(kArgFieldEnable));
    }
    const BaseArgs* args = GetArgs();
    for (uint32_t i = 0; args != nullptr && i < muiFieldFlagCount && i < kFieldBits; ++i) {
        const bool marked = GLArgArray<uint32_t>::At(*args, kArgFieldFlags).Get(*args, i, 0) != 0;
        // The shift binds tighter than the bitwise operators, so for i = 2 this sets or clears the
        // bit of value 4 and leaves the others alone.
        mucFieldBits = static_cast<uint8_t>(marked ? mucFieldBits | 1u << i : mucFieldBits & ~(1u << i));
        const uint32_t kind = gpAPIEmitter->GetFieldType(kSelf, nullptr, i);
        if (!marked || !LegacyFollowableField(kind))
            continue;
        APIEmitterField_Base field;
        field.kind = kind;
        gpAPIEmitter->GetFieldParams(kSelf, nullptr, i, &field);
        field.frameMode = kLegacyFieldFrameDefault;
        field.position = BUVector3(0.0f, 0.0f, 0.0f);
        gpAPIEmitter->SetFieldParams(kSelf, nullptr, i, &field);
    }
    // Emissions get the user-update flag here only when a marked field, a path or a trail gives
    // OnPostUpdate something to do.
    if (mucFieldBits != 0 || HasPath() || ReadWord(kArgTrail, kNone) != kNone)
        ForEachEmission(&LegacyAddEmissionFlag, 0.0f);
}

void FXEmitter_deprecated::UpdateFields()
{
    if (gpAPIEmitter == nullptr || mucFieldBits == 0)
        return;
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mhReference, nullptr, nullptr, nullptr, nullptr, &position);
    for (uint32_t i = 0; i < kFieldBits; ++i) {
        if ((mucFieldBits & 1u << i) == 0)
            continue;
        const uint32_t kind = gpAPIEmitter->GetFieldType(kSelf, nullptr, i);
        if (!LegacyFollowableField(kind))
            continue;
        APIEmitterField_Base field;
        field.kind = kind;
        gpAPIEmitter->GetFieldParams(kSelf, nullptr, i, &field);
        field.frameMode = kLegacyFieldUsePosition;
        field.position = position;
        gpAPIEmitter->SetFieldParams(kSelf, nullptr, i, &field);
    }
}

// A distance from a reference object's clip distance, or the one given
// when there is no object; only a sensible distance changes the emissions.
void FXEmitter_deprecated::SetClipDist(GameObjHandle object, float distance)
{
    // A reference that is a 3D object supplies its own clip distance; one of another type leaves
    // -1, which the range test refuses. Without a reference, a given distance of 50 is taken as it
    // is and 0 turns into -1.
    float far = kLegacyNoClipDist;
    if (object == kNoGameObjHandle || object == kNone)
        far = distance > kLegacyMinClipDist ? distance : kLegacyNoClipDist;
    else if (GLAPIGameObj::GetType(object, nullptr) == GAMEOBJ_3DOBJ && gpAPI3dObj != nullptr)
        far = gpAPI3dObj->GetClipDistance(object, nullptr);
    if (gpAPIEmitter == nullptr || GLAPIGameObj::GetType(kSelf, nullptr) != GAMEOBJ_EMITTER ||
        (gpAPIEmitter->GetFlags(kSelf, nullptr) & GOEmitterBC::kFlagInstance) != 0)
        return;
    if (far <= kLegacyMinClipDist || far > kLegacyMaxClipDist)
        return;
    ForEachEmission(&LegacySetFarDistance, far);
}

void FXEmitter_deprecated::StartSound()
{
    const ResourceHandle event = LegacySoundEvent(ReadWord(kArgSound, kNone));
    // A held handle counts as a sound already playing, so a repeated emission does not stack a
    // second one; an event without samples is not triggered either.
    if (event == kNoResourceHandle || mhSound != kInvalidAudioHandle || gpAPIAudio2 == nullptr ||
        gpAPIAudio2->GetSamplesCountInEvent(event) == 0)
        return;
    mhSound = AudioUtil::TriggerAudioEvent(event, mhSelf, kLegacySoundKey, kNoGameObjHandle, kLegacySoundFlags);
    // The sound has its own state slot, so UpdateSound can run beside the fade-out or paused state
    // in the main slot.
    SetNextState(STATE_SOUND, SLOT_SOUND);
}

void FXEmitter_deprecated::UpdateSound(float)
{
    FXEmitter::UpdateLoopingSound(miSoundCountdown, mfSoundCutOffSq, LegacySoundEvent(ReadWord(kArgSound, kNone)),
                                  mhSelf, mhSound);
}

void FXEmitter_deprecated::CopyTemplates()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    BXVector3 up;
    BXVector3 at;
    BXVector3 position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &up, &at, &position);
    const auto& templates = GLArgArray<uint32_t>::At(*args, kArgTemplates);
    const uint32_t count = templates.GetCount(*args);
    for (uint32_t i = 0; i < count; ++i) {
        const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, templates.Get(*args, i, kNone));
        // A template that is missing or cannot be copied is skipped, and the rest still follow.
        if (source == kNoGameObjHandle)
            continue;
        const GameObjHandle copy = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
        if (copy == kNoGameObjHandle)
            continue;
        GLAPIGameObj::SetPos(copy, nullptr, &up, &at, &position);
        // The copy is told its owner before it is activated and sent the activate message.
        GameObjHandle owner = mhSelf;
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(copy, nullptr, kMsgTellCopy, &owner);
        GLAPIGameObj::Activate(copy, nullptr, 1);
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(copy, nullptr, kMsgActivate, nullptr);
    }
}

bool FXEmitter_deprecated::HasPath() const
{
    return ReadWord(kArgPath, kNone) != kNone || ReadWord(kArgPathStart, kNone) != kNone;
}

// The level's path object, or a path built anew between the start and end
// objects (their bones when named).
GameObjHandle FXEmitter_deprecated::ComputeNewSpline()
{
    // The level's path is only looked up and nothing is created. A built path is a new object on
    // each call, which UpdateSplinePath or the destructor has to kill.
    if (ReadWord(kArgPathStart, kNone) == kNone)
        return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_SPLINE, ReadWord(kArgPath, kNone));
    BXVector3 startUp(0.0f, 1.0f, 0.0f);
    BXVector3 a(0.0f, 0.0f, 1.0f);
    BXVector3 s;
    BXVector3 endUp(0.0f, 1.0f, 0.0f);
    BXVector3 b(0.0f, 0.0f, 1.0f);
    BXVector3 e;
    if (!LegacyPathEnd(ReadWord(kArgPathStart, kNone), ReadWord(kArgPathStartBone, kNone), startUp, a, s) ||
        !LegacyPathEnd(ReadWord(kArgPathEnd, kNone), ReadWord(kArgPathEndBone, kNone), endUp, b, e) ||
        gpAPIBSpline == nullptr)
        return kNoGameObjHandle;
    // The emitter itself moves to the start of the path and takes its orientation.
    GLAPIGameObj::SetPos(kSelf, nullptr, &startUp, &a, &s);
    const float leg = ReadFloat(kArgPathLeg);
    // For s = (0, 0, 0), e = (0, 0, 10), both directions (0, 0, 1) and a leg of 2, the middle m is
    // at z = 5, p1 at z = 2 and p3 at z = 8. The incoming and outgoing members of a point are
    // positions, not offsets, which is why the point itself is part of each sum below.
    const BXVector3 m = (s + e) * 0.5f;
    const BXVector3 p1 = s + a * leg;
    const BXVector3 p3 = e - b * leg;
    const BXVector3 d1 = LegacyUnit(s - m);
    const BXVector3 d2 = LegacyUnit(p1 - p3);
    const BXVector3 d3 = LegacyUnit(e - m);
    const BSplinePoint all[kMaxPathPoints] = {
        LegacyPoint(s, s, s + a),          LegacyPoint(p1, p1 + d1, p1 - d1), LegacyPoint(m, m + d2, m - d2),
        LegacyPoint(p3, p3 + d3, p3 - d3), LegacyPoint(e, e - b, e),
    };
    uint32_t count = kMaxPathPoints;
    // Four points leave out the middle one, three keep only the ends and the middle; another count
    // uses all five. The order from start to end must stay, as the particles travel by distance
    // along the path.
    switch (ReadWord(kArgPathPoints, kMaxPathPoints)) {
    case 4:
        maPathPoints[0] = all[0];
        maPathPoints[1] = all[1];
        maPathPoints[2] = all[3];
        maPathPoints[3] = all[4];
        count = 4;
        break;
    case 3:
        maPathPoints[0] = all[0];
        maPathPoints[1] = all[2];
        maPathPoints[2] = all[4];
        count = 3;
        break;
    default:
        std::copy(all, all + kMaxPathPoints, maPathPoints);
        break;
    }
    BSplineDefinition definition;
    definition.points = maPathPoints;
    definition.pointCount = count;
    definition.samplesPerSegment = SplineModule::kSamplesPerSegment;
    return gpAPIBSpline->Create(definition);
}

// Emission 0 brings the paths up to date once a frame. A level path is the
// old and the new path from the first update on, so its particles move at
// once; a built path moves them from the second update, once there is a
// path of the frame before.
void FXEmitter_deprecated::UpdateSplinePath(EmitterUserUpdate_MsgData& update)
{
    const bool first = update.index == 0;
    const bool built = ReadWord(kArgPathStart, kNone) != kNone;
    if (first) {
        mhNewPath = ComputeNewSpline();
        if (!built)
            mhOldPath = mhNewPath;
    }
    if (mhOldPath != kNoGameObjHandle && mhNewPath != kNoGameObjHandle &&
        EmissionListed(kArgPathEmissions, update.index))
        MoveAlongPath(update);
    if (first && built) {
        // A built path serves two updates of emission 0, first as the new and then as the old one,
        // and is killed after the second. The test for equal handles keeps a path still in use
        // alive.
        if (mhOldPath != kNoGameObjHandle && mhOldPath != mhNewPath)
            GLAPIGameObj::Kill(mhOldPath, nullptr);
        mhOldPath = mhNewPath;
    }
}

// Each living particle keeps its offset from the old path (turned by the
// twist) and moves from its share of life on the old path to its share on
// the new one. A particle that lives until killed has no share: it stays.
void FXEmitter_deprecated::MoveAlongPath(EmitterUserUpdate_MsgData& update)
{
    if (gpAPIBSpline == nullptr || update.particles == nullptr)
        return;
    const float newLength = gpAPIBSpline->GetLength(mhNewPath, nullptr);
    const float oldLength = gpAPIBSpline->GetLength(mhOldPath, nullptr);
    const float twist = ReadFloat(kArgTwist);
    for (uint32_t j = 0; j < update.capacity; ++j) {
        APIParticleData& particle = update.particles[j];
        // A negative age marks a slot without a living particle.
        if (particle.age < 0.0f || particle.life <= SplineModule::kMinLife)
            continue;
        // On old and new paths of length 10, a life of 2, an age of 1 and a step of 0.1 give 4.5
        // before and 5 now. The clamp holds a particle younger than one step, whose earlier age
        // would be negative, at the start of the path.
        const float before = std::clamp((particle.age - update.step) * oldLength / particle.life, 0.0f, oldLength);
        const float now = std::clamp(particle.age * newLength / particle.life, 0.0f, newLength);
        BUVector3 o(0.0f, 0.0f, 0.0f);
        BUVector3 tangent(0.0f, 0.0f, 1.0f);
        gpAPIBSpline->GetPosAtDistance(mhOldPath, nullptr, before, &o, &tangent, nullptr);
        BXVector3 position = particle.position;
        if (twist != 0.0f) {
            // Only the offset from the path is turned about the tangent; adding the difference
            // between turned and original offset keeps the point on the path as the centre.
            const BXVector3 offset = position - BXVector3(o);
            BXVector3 turned = offset;
            turned.Rotate(LegacyUnit(tangent), twist * update.step);
            position = position + (turned - offset);
        }
        BUVector3 target(0.0f, 0.0f, 0.0f);
        gpAPIBSpline->GetPosAtDistance(mhNewPath, nullptr, now, &target, nullptr, nullptr);
        // Adding the displacement between the two path points, instead of setting the new one, is
        // what preserves the particle's offset from the path.
        particle.position = position + (BXVector3(target) - BXVector3(o));
    }
}

// The update was posted: the rings may have gone (deactivated) or been
// replaced (a new capacity) since, so it runs only on the same rings, and
// never past the trail table made for the first capacity.
void FXEmitter_deprecated::UpdateMotionTrails(const EmitterUserUpdate_MsgData& update)
{
    const uint32_t emission = update.index;
    if (emission >= kMaxEmissions || update.particles == nullptr || gpAPIGraphics == nullptr ||
        gpAPIEmitter == nullptr || !GLAPIGameObj::IsActive(kSelf, nullptr) ||
        !EmissionListed(kArgTrailEmissions, emission))
        return;
    EmissionParams params;
    if (!gpAPIEmitter->GetEmissionParams(kSelf, nullptr, emission, params) || params.capacity != update.capacity)
        return;
    // The table is made on the first update that needs it, with no trail in its entries; if the
    // allocation fails, the next update tries again.
    if (mapTrails[emission] == nullptr) {
        mapTrails[emission] = AllocUtil::NewTable<ParticleTrail>(update.capacity, MEMALLOCTYPE_OBJECT);
        if (mapTrails[emission] == nullptr)
            return;
        mauiTrailCounts[emission] = update.capacity;
        for (uint32_t j = 0; j < update.capacity; ++j)
            mapTrails[emission][j] = ParticleTrail{kNone, 0.0f};
    }
    const ResourceHandle resource =
        gpAPIResource != nullptr
            ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_MOTION_TRAIL, ReadWord(kArgTrail, kNone))
            : kNoResourceHandle;
    const uint32_t count = std::min(mauiTrailCounts[emission], update.capacity);
    for (uint32_t j = 0; j < count; ++j) {
        ParticleTrail& trail = mapTrails[emission][j];
        const APIParticleData& particle = update.particles[j];
        // An age that went down means the slot now holds another particle: with 1.8 stored and 0.1
        // read, the old trail is destroyed and a new one made below, so no trail joins the places
        // of the two particles.
        const bool reborn = particle.age >= 0.0f && trail.muiTrail != kNone && trail.mfAge > particle.age;
        if ((particle.age < 0.0f || reborn) && trail.muiTrail != kNone) {
            gpAPIGraphics->MotionTrailGLDestroy(trail.muiTrail);
            trail.muiTrail = kNone;
        }
        if (particle.age < 0.0f)
            continue;
        if (trail.muiTrail == kNone)
            trail.muiTrail = gpAPIGraphics->MotionTrailGLCreate(resource, ReadFloat(kArgTrailValue));
        if (trail.muiTrail != kNone)
            gpAPIGraphics->MotionTrailGLAddNewPoint(trail.muiTrail, particle.position);
        trail.mfAge = particle.age;
    }
}

// The trails listed go back to the engine before their table is freed.
void FXEmitter_deprecated::FreeTrails(uint32_t emission)
{
    BU_ASSERT(emission < kMaxEmissions, "trail table beyond the emissions");
    ParticleTrail* trails = mapTrails[emission];
    if (trails == nullptr)
        return;
    // Uses the count stored with the table, not the emission's present capacity, which may have
    // changed since.
    for (uint32_t j = 0; j < mauiTrailCounts[emission]; ++j) {
        if (trails[j].muiTrail != kNone && gpAPIGraphics != nullptr)
            gpAPIGraphics->MotionTrailGLDestroy(trails[j].muiTrail);
    }
    AllocUtil::MemFree(trails, kLegacyTrailTag);
    mapTrails[emission] = nullptr;
    mauiTrailCounts[emission] = 0;
}

void FXEmitter_deprecated::FreeTrails()
{
    for (uint32_t i = 0; i < kMaxEmissions; ++i)
        FreeTrails(i);
}

uint32_t FXEmitter_deprecated::GetTrailCount(uint32_t emission) const
{
    return emission < kMaxEmissions ? mauiTrailCounts[emission] : 0;
}

const FXEmitter_deprecated::ParticleTrail* FXEmitter_deprecated::GetTrails(uint32_t emission) const
{
    return emission < kMaxEmissions ? mapTrails[emission] : nullptr;
}

void FXEmitter_deprecated::OnPostUpdate(EmitterUserUpdate_MsgData& update)
{
    // The order matters for the trails: the path step has moved the particles before the trail
    // message is posted, so the points added later come from the moved positions.
    UpdateFields();
    if (HasPath())
        UpdateSplinePath(update);
    if (ReadWord(kArgTrail, kNone) != kNone && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgUpdateMotionTrails, &update, sizeof(update),
                                ENGINE_STATE_CURRENT_PHASE);
}

void FXEmitter_deprecated::ReInit()
{
    muiPhase = PHASE_DELAY;
    KillTimer();
    FreeTrails();
    RemoveZone(mhStartZone);
    RemoveZone(mhStopZone);
    if (gpAPIEmitter != nullptr) {
        gpAPIEmitter->KillParticles(kSelf, nullptr);
        ForEachEmission(&LegacyResetEmission, 0.0f);
    }
    Construct();
    PostInit();
}

void FXEmitter_deprecated::EnterFadeOut(uint32_t)
{
    mfFadeTime = 0.0f;
    mfFadeDuration = MathUtil::smRandGen.Randf(ReadFloat(kArgFadeOutMin), ReadFloat(kArgFadeOutMax));
}

void FXEmitter_deprecated::UpdateFadeOut(float dt)
{
    mfFadeTime += dt;
    // Past the duration the opacity is left as it is, and the fade timer in OnTimer removes the
    // object. Before that, a time of 0.5 in a fade of 2 gives 0.75.
    if (mfFadeTime > mfFadeDuration || gpAPIEmitter == nullptr)
        return;
    const float opacity = mfFadeDuration > 0.0f ? std::max(0.0f, 1.0f - mfFadeTime / mfFadeDuration) : 0.0f;
    ForEachEmission(&LegacySetOpacity, opacity);
}

uint32_t FXEmitter_deprecated::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRespawn:
        Respawn();
        return 1;
    case kMsgKillCopy:
    case kMsgKillCopyFaded:
        // Only a copy without a level name is removed; a placed emitter takes the message as
        // handled and does nothing.
        if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kNone) {
            if (gpAPIEmitter != nullptr)
                gpAPIEmitter->KillParticles(kSelf, nullptr);
            GLAPIGameObj::Kill(kSelf, nullptr);
        }
        return 1;
    case kMsgActivate:
    case kMsgRestart:
        Start();
        return 1;
    case kMsgDeActivate:
        // A second request during the death delay is ignored, since Die would start the delay
        // over.
        if (muiPhase != PHASE_DYING) {
            KillTimer();
            Die();
        }
        return 1;
    case kMsgPause:
        if (data == nullptr)
            return 1;
        if (muiPhase == PHASE_INITIAL) {
            if (*static_cast<const uint8_t*>(data) != 0)
                mucFlags |= kLegacyFlagPauseAsked;
        } else {
            Pause(*static_cast<const uint8_t*>(data) != 0);
        }
        return 1;
    case kMsgSetRepeat:
        if (data != nullptr) {
            const auto& repeat = *static_cast<const SetRepeat_MsgData*>(data);
            // Only the lowest bit of mucRepeat is taken, so a value of 2 means no repeat. The new
            // values hold until Construct reads the record again, and emissions already counted
            // stay counted against the new limit.
            mucFlags = static_cast<uint8_t>((mucFlags & ~kLegacyFlagRepeat) | (repeat.mucRepeat & kLegacyFlagRepeat));
            mfRepeatPauseMin = repeat.mfPauseMin;
            mfRepeatPauseMax = repeat.mfPauseMax;
            muiRepeatLimit = repeat.muiLimit;
        }
        return 1;
    case kMsgEnableFields:
        if (data != nullptr && gpAPIEmitter != nullptr) {
            const bool enable = *static_cast<const uint8_t*>(data) != 0;
            for (uint32_t i = 0; i < kFieldBits; ++i) {
                if ((mucFieldBits & 1u << i) != 0 && gpAPIEmitter->GetFieldType(kSelf, nullptr, i) != kNone)
                    gpAPIEmitter->EnableField(kSelf, nullptr, i, enable);
            }
        }
        return 1;
    case kMsgSetOpacity:
        if (data != nullptr)
            mfOpacity = *static_cast<const float*>(data);
        if (gpAPIEmitter != nullptr)
            ForEachEmission(&LegacyAddEmissionFlag, 0.0f);
        return 1;
    case kMsgStartSound:
        StartSound();
        return 1;
    case kMsgCopyTemplates:
        CopyTemplates();
        return 1;
    case kMsgZoneEntered:
        if (data != nullptr)
            OnZoneEntered(static_cast<const ZoneManager::ZoneReport_MsgData*>(data)->mhZone);
        return 1;
    case kMsgZoneLeft:
        if (data != nullptr)
            OnZoneLeft(static_cast<const ZoneManager::ZoneReport_MsgData*>(data)->mhZone);
        return 1;
    case kMsgSetRefObject:
        if (data != nullptr) {
            const auto& ref = *static_cast<const AnimEventFXUtil::FXSetRefObject_MsgData*>(data);
            SetClipDist(ref.mhObject, ref.mfDistance);
        }
        return 1;
    case kMsgUpdateMotionTrails:
        if (data != nullptr)
            UpdateMotionTrails(*static_cast<const EmitterUserUpdate_MsgData*>(data));
        return 1;
    case kMsgTimer:
        OnTimer();
        return 1;
    case kMsgReInit:
        ReInit();
        return 1;
    case kMsgPostUpdate:
        if (data != nullptr)
            OnPostUpdate(*static_cast<EmitterUserUpdate_MsgData*>(data));
        // The base class sees the update only at an opacity of exactly 1; at another value the
        // message ends here as handled.
        return mfOpacity == 1.0f ? BaseLogic::HandleMessage(id, data) : 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t FXEmitter_deprecated::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionResume:
        // Before the first emission there is nothing to resume, and a remembered pause is kept.
        if (muiPhase != PHASE_INITIAL)
            Pause(false);
        return 1;
    case kActionStart:
        Start();
        return 1;
    case kActionDie:
        if (muiPhase != PHASE_DYING)
            Die();
        return 1;
    case kActionPause:
        // Unlike the pause message, the action also puts the main slot into the paused state.
        PauseOrRemember();
        SetNextState(STATE_PAUSED, SLOT_MAIN);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
