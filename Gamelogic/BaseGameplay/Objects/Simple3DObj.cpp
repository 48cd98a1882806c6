/*
 * Keeps a placed object tied to its starting placement and to a data record: each reset moves it
 * back, restarts its sound and effects, and can set up its physics and update rates anew. Init
 * saves the placement and has to run before Reset, which writes it back. A reset happens at once,
 * when the respawn timer fires, or when the hero enters a registered zone. Messages drive the
 * rest, and several methods post a message to the object itself instead of calling the handler.
 * Beside this runs a three-state machine in which fading is the one state with a per-step update.
 */
#include "Gamelogic/BaseGameplay/Objects/Simple3DObj.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SetAllObjColPrimData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateSimple3DObj(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Simple3DObj>(args, first, second);
}

Simple3DObj::Simple3DObj(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args), mpRecord(args), muiSound(AudioUtil::kNoAudioHandle)
{
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kGroupId);
    // Both level-respawn flags lead to the same group bit, since one message serves them and the
    // handler tells them apart. With either of them and the extra flag set, the mask is 0x402000.
    uint32_t groups = 0;
    if (Field<uint32_t>(kRespawnOnLevelRespawnOffset, 0) != 0 ||
        Field<uint32_t>(kKillCopiesOnLevelRespawnOffset, 0) != 0)
        groups |= kGroupLevelRespawn;
    if (Field<uint32_t>(kExtraGroupMaskOffset, 0) != 0)
        groups |= kGroupExtra;
    if (groups != 0)
        GLAPIGameObj::AddGroupMask(kSelf, nullptr, groups);
    const uint32_t none = BaseObjectStateEntry::kNoParent;
    // Active has no callbacks and simply rests. Fade has an entry and a step function, while
    // inactive does its whole work on entry.
    SetStateFn(STATE_ACTIVE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_FADE, static_cast<StepFn>(&Simple3DObj::UpdateFade),
               static_cast<TransitionFn>(&Simple3DObj::EnterFade), nullptr, nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_INACTIVE, nullptr, static_cast<TransitionFn>(&Simple3DObj::EnterInactive), nullptr, nullptr,
               nullptr, nullptr, none);
}

Simple3DObj::~Simple3DObj()
{
    // The sound and the timers are held by handle, so they are ended here. A handle still at
    // kNoTimer stands for a timer that was not created and is skipped.
    GameplayObjHelper::StopSoundAtOnce(muiSound);
    if (muiRespawnTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiRespawnTimer);
    if (muiSoundTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiSoundTimer);
}

void Simple3DObj::InitParams()
{
    // Reset restores exactly these three vectors, so they have to be read before anything moves
    // the object.
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &mInitialUp, &mInitialAt, &mInitialPos);
    mucFadeFlags &= ~kFadeDeactivates;
    muiRespawnTimer = kNoTimer;
    muiSoundTimer = kNoTimer;
}

void Simple3DObj::Init()
{
    InitParams();
    // A named zone takes precedence over the delay: the object rests in the active state, and its
    // first reset waits for the zone report.
    if (WaitsForRespawnZone()) {
        GameplayObjHelper::PostToSelf(kMsgRegisterZone);
        SetNextState(STATE_ACTIVE, kExecutingSlot);
        return;
    }
    // The minimum delay alone decides. A range of 0 to 5 seconds resets at once, while 1 to 5
    // starts the timer with a random delay.
    if (Field<float>(kRespawnDelayMinOffset, 0.0f) <= kfImmediateDelay) {
        Reset();
        return;
    }
    StartRespawnTimer();
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

// True while the record names a zone and no handle is stored for it. It turns false once
// RegisterRespawnZone succeeds, which keeps Reset from asking again, and true once more after
// HandleZoneEntered drops the handle.
bool Simple3DObj::WaitsForRespawnZone() const
{
    return Field<uint32_t>(kRespawnZoneNameOffset, GameplayObjHelper::kNoName) != GameplayObjHelper::kNoName &&
           mhRespawnZone == kNoGameObjHandle;
}

void Simple3DObj::StartRespawnTimer()
{
    // The timer is created on first use and reused afterwards, so a second respawn request
    // restarts the same timer with a newly drawn delay instead of adding another.
    if (muiRespawnTimer == kNoTimer)
        muiRespawnTimer = GLAPIGameObj::TimerCreate(kSelf, nullptr, kRespawnTimerId);
    GLAPIGameObj::TimerSetInterval(muiRespawnTimer,
                                   GameplayObjHelper::RandInterval(Field<float>(kRespawnDelayMinOffset, 0.0f),
                                                                   Field<float>(kRespawnDelayMaxOffset, 0.0f)));
    GLAPIGameObj::TimerReset(muiRespawnTimer);
    GLAPIGameObj::TimerStart(muiRespawnTimer);
}

// Draws a new random delay on each call. HandleTimer calls this after every expiry, so the gaps
// between sounds vary from one to the next.
void Simple3DObj::StartSoundTimer()
{
    if (muiSoundTimer == kNoTimer)
        muiSoundTimer = GLAPIGameObj::TimerCreate(kSelf, nullptr, kSoundTimerId);
    GLAPIGameObj::TimerSetInterval(muiSoundTimer,
                                   GameplayObjHelper::RandInterval(Field<float>(kSoundDelayMinOffset, 0.0f),
                                                                   Field<float>(kSoundDelayMaxOffset, 0.0f)));
    GLAPIGameObj::TimerReset(muiSoundTimer);
    GLAPIGameObj::TimerStart(muiSoundTimer);
}

void Simple3DObj::Reset()
{
    if (WaitsForRespawnZone())
        GameplayObjHelper::PostToSelf(kMsgRegisterZone);
    // Undoes any movement since Init, before the rigid body is set up below.
    GLAPIGameObj::SetPos(kSelf, nullptr, &mInitialUp, &mInitialAt, &mInitialPos);
    if (Field<uint32_t>(kSoundNameOffset, GameplayObjHelper::kNoName) != GameplayObjHelper::kNoName) {
        // In timer mode the first sound comes after the first delay, not at the reset itself.
        // Otherwise one play is posted for each reset.
        if (Field<uint32_t>(kSoundOnTimerOffset, 0) != 0)
            StartSoundTimer();
        else
            GameplayObjHelper::PostToSelf(kMsgPlaySound);
    }
    StartEffects();
    // This call and the physics one below are virtual, so a derived class can extend either step
    // while keeping the order of the reset.
    if (Field<uint32_t>(kSetUpdateFrequencyOffset, 0) != 0)
        ResetUpdateFrequency();
    if (Field<uint32_t>(kResetPhysicsOffset, 0) != 0)
        ResetRigidBodyPhysic();
    // A fade started here ends in the active state, unless an earlier fade message left
    // kFadeDeactivates set; then it ends in the inactive state.
    SetNextState(Field<uint32_t>(kStartFadingOffset, 0) != 0 ? STATE_FADE : STATE_ACTIVE, kExecutingSlot);
}

// A list longer than the effect budget starts none of them.
void Simple3DObj::StartEffects()
{
    if (mpRecord == nullptr)
        return;
    const auto& effects = GLArgBlockArray<BaseArgs>::At(*mpRecord, kEffectsOffset);
    // The size passed with the list covers an entry up to the end of its last field read here:
    // offset 16 plus four bytes, so 20.
    const unsigned count = effects.GetCount(*mpRecord, kEffectBoneOffset + sizeof(uint32_t));
    if (count > kMaxEffects)
        return;
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* entry = effects.Get(i);
        AnimEventFXUtil::FXUtilStartFXParams params;
        params.muiEffect = GLAPIGameObj::FindGameObjFromCRC(
            GAMEOBJ_EMITTER, entry->ReadField<uint32_t>(kEffectEmitterOffset, GameplayObjHelper::kNoName));
        params.muiObject = self;
        params.muiBone = gpAPI3dObj->FindBoneIndexFromCRC(
            kSelf, nullptr, entry->ReadField<uint32_t>(kEffectBoneOffset, GameplayObjHelper::kNoName));
        params.mucFirst = 1;
        AnimEventFXUtil::StartFxEventThreadSafe(params);
    }
}

// Fills one distance table for the visible case and a stricter one for the hidden case. Distances
// grow with the bounding radius, so a large object keeps its full update rate from farther away
// than a small one.
void Simple3DObj::BuildUpdateFrequency(UpdateFrequencyParams& out)
{
    BUVector3 centre(0.0f, 0.0f, 0.0f);
    // Stays zero when there is no 3D object interface, and every distance below then becomes zero
    // too.
    float r = 0.0f;
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->GetBSphere(kSelf, nullptr, &centre, &r);
    UpdateFrequencyCurve& visible = out.curves[0];
    // With a radius of 2 the visible distances are 120, 160 and 200, and the hidden ones below are
    // 30, 50 and 100.
    visible.nearDistance = 60.0f * r;
    visible.nearDelay = 0.0f;
    visible.middleDistance = 80.0f * r;
    visible.middleDelay = 0.05f;
    visible.farDistance = 100.0f * r;
    visible.farDelay = 0.1f;
    visible.cutOffDistance = 0.0f;
    UpdateFrequencyCurve& hidden = out.curves[1];
    hidden.nearDistance = 15.0f * r;
    hidden.nearDelay = 0.03f;
    hidden.middleDistance = 25.0f * r;
    hidden.middleDelay = 0.1f;
    hidden.farDistance = 50.0f * r;
    hidden.farDelay = 0.25f;
    hidden.cutOffDistance = 0.0f;
}

void Simple3DObj::ResetUpdateFrequency()
{
    UpdateFrequencyParams frequency;
    BuildUpdateFrequency(frequency);
    if (gpAPILogic != nullptr)
        gpAPILogic->SetUpdateFrequency(kSelf, nullptr, frequency);
}

void Simple3DObj::ResetRigidBodyPhysic()
{
    if (gpAPIPhysic == nullptr)
        return;
    constexpr unsigned int kPhysicFlagDynamic = 2;
    constexpr uint32_t kCollideFlags = 2;
    constexpr uint32_t kCollideAllFlags = 0x12;
    // The body's activation state after a reset.
    constexpr PSBody::ActivationState kAwake = static_cast<PSBody::ActivationState>(3);
    gpAPIPhysic->AddFlags(kSelf, nullptr, kPhysicFlagDynamic);
    const bool hasMass = Field<uint32_t>(kHasMassOffset, 0) != 0;
    // With the record's mass flag off the body gets a mass of zero, whatever mass the record
    // holds.
    gpAPIPhysic->SetMass(kSelf, nullptr, hasMass ? Field<float>(kMassOffset, 0.0f) : 0.0f);
    if (gpAPIPhysic->ColPrimGetNb(kSelf, nullptr) != 0) {
        SetAllObjColPrimData data{};
        data.primFlagsAdd = 1;
        // The wider mask 0x12 contains the default 2 plus bit 0x10, so colliding with everything
        // adds to the usual behaviour and does not replace it.
        data.collisionFlagsObjAdd = Field<uint32_t>(kCollideWithAllOffset, 0) != 0 ? kCollideAllFlags : kCollideFlags;
        const auto& names = GameplayObjHelper::ValuesAt(*mpRecord, kPrimitivesOffset);
        const unsigned count = names.GetCount(*mpRecord);
        // An empty name list means that all primitives get the flags. With names present this call
        // is skipped and the loop changes just the named ones.
        if (count == 0)
            PhysicUtil::SetAllObjColPrim(kSelf, nullptr, &data);
        for (unsigned i = 0; i < count; ++i)
            PhysicUtil::SetObjColPrim(kSelf, nullptr,
                                      gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, names.Get(i)), &data);
    }
    PSPhysicParams params;
    // The current parameters are read first so that fields not assigned below keep their values,
    // and so that the reads below have a fallback. Gravity is the exception, as it falls back to
    // zero.
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.gravity = BUVector3(Field<float>(kGravityOffset, 0.0f), Field<float>(kGravityOffset + 4, 0.0f),
                               Field<float>(kGravityOffset + 8, 0.0f));
    params.friction = Field<float>(kPhysicParamAOffset, params.friction);
    params.angularDamping = Field<float>(kPhysicParamBOffset, params.angularDamping);
    params.restitution = Field<float>(kPhysicParamCOffset, params.restitution);
    params.timeToSleep = Field<float>(kPhysicParamDOffset, params.timeToSleep);
    params.linearSleepSpeed = Field<float>(kPhysicParamEOffset, params.linearSleepSpeed);
    params.angularSleepSpeed = Field<float>(kPhysicParamFOffset, params.angularSleepSpeed);
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, kAwake);
}

void Simple3DObj::HandleRespawn()
{
    // Set before the choices below, because an immediate Reset may ask for the fade state and its
    // request has to come last.
    SetNextState(STATE_ACTIVE, kExecutingSlot);
    if (WaitsForRespawnZone()) {
        GameplayObjHelper::PostToSelf(kMsgRegisterZone);
        return;
    }
    if (Field<float>(kRespawnDelayMinOffset, 0.0f) <= kfImmediateDelay) {
        Reset();
        return;
    }
    // The object stays where it is until the timer fires; the move back belongs to Reset.
    StartRespawnTimer();
}

void Simple3DObj::RegisterRespawnZone()
{
    const uint32_t name = Field<uint32_t>(kRespawnZoneNameOffset, GameplayObjHelper::kNoName);
    // Several register messages may be queued, for example from repeated resets. The stored handle
    // turns the later ones into no-ops, so one zone and one listener exist at a time.
    if (name == GameplayObjHelper::kNoName || mhRespawnZone != kNoGameObjHandle)
        return;
    const GameObjHandle shape = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, name);
    mhRespawnZone = ZoneManager::RegisterZone(shape, PlayerData::smPlayerInfo.mhHero, nullptr, false);
    // If registration gives no handle, the object still counts as waiting, and the next Reset or
    // respawn posts another attempt.
    if (mhRespawnZone != kNoGameObjHandle)
        ZoneManager::AddZoneListener(mhRespawnZone, GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr,
                                     kfZoneListenInterval);
}

// The zone works once per wait: its report triggers the reset or the delay, then listener and zone
// are removed. Reports for other zones are ignored.
void Simple3DObj::HandleZoneEntered(const ZoneManager::ZoneReport_MsgData& report)
{
    if (mhRespawnZone == kNoGameObjHandle || report.mhZone != mhRespawnZone)
        return;
    // Reset has to run while the handle is still stored. Were it cleared first,
    // WaitsForRespawnZone would be true and Reset would post a new registration at once.
    if (Field<float>(kRespawnDelayMinOffset, 0.0f) <= kfImmediateDelay)
        Reset();
    else
        StartRespawnTimer();
    ZoneManager::RemoveZoneListener(mhRespawnZone, GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr);
    ZoneManager::RemoveZone(mhRespawnZone);
    mhRespawnZone = kNoGameObjHandle;
}

// An event on a killed object or without a resource leaves no sound.
void Simple3DObj::PlaySound()
{
    const ResourceHandle event = GameplayObjHelper::FindResource(
        CM_RESOURCE_AUDIO_EVENT, Field<uint32_t>(kSoundNameOffset, GameplayObjHelper::kNoName));
    // The handle is kept so that the sound timer and the destructor can stop this sound later.
    muiSound = AudioUtil::TriggerAudioEvent(event, GLAPIGameObj::GetGameObj(kSelf, nullptr), AudioUtil::kWholeObjectKey,
                                            kNoGameObjHandle, 0);
}

// The respawn timer's expiry resets the object and stops the timer until
// the next respawn; the sound timer's plays the sound anew and re-arms.
uint8_t Simple3DObj::HandleTimer(uint32_t userId)
{
    switch (userId) {
    case kRespawnTimerId:
        Reset();
        return GOTimer::kReplyStop;
    case kSoundTimerId:
        // The previous sound is cut off before the next is requested, so a sound longer than its
        // delay does not overlap its successor.
        GameplayObjHelper::StopSoundAtOnce(muiSound);
        muiSound = AudioUtil::kNoAudioHandle;
        if (Field<uint32_t>(kSoundOnTimerOffset, 0) != 0) {
            GameplayObjHelper::PostToSelf(kMsgPlaySound);
            StartSoundTimer();
        }
        return 0;
    case kSleepTimerId: {
        constexpr PSBody::ActivationState kAsleep = static_cast<PSBody::ActivationState>(4);
        if (gpAPIPhysic != nullptr)
            gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, kAsleep);
        // The linked object is told that the body sleeps, if one was set by message.
        if (mhLinkedObject != kNoGameObjHandle && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(mhLinkedObject, nullptr, kMsgLinkedAsleep, nullptr);
        return 0;
    }
    default:
        return 0;
    }
}

void Simple3DObj::HandleFade(const Fade_MsgData& fade)
{
    for (unsigned i = 0; i < 3; ++i)
        mauiFadeValues[i] = fade.muiValues[i];
    mfFadeTimer = fade.mfStartTime;
    // Both outcomes are written, so a fade without the request also cancels one left by an earlier
    // fade.
    mucFadeFlags = (fade.mucDeactivate & 1) != 0 ? mucFadeFlags | kFadeDeactivates : mucFadeFlags & ~kFadeDeactivates;
    // A fade that ended in the inactive state left the object deactivated, so it is activated
    // before fading again.
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kActivate);
    SetNextState(STATE_FADE, kExecutingSlot);
}

uint32_t Simple3DObj::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case GOTimer::kMsgTimerFired:
        if (data != nullptr) {
            auto* timer = static_cast<GOTimer::Message*>(data);
            timer->reply = HandleTimer(timer->id);
        }
        return 1;
    case kMsgArgsReplaced:
        // The new record must be in place before Reset, which reads its settings from it.
        if (gpAPILogic != nullptr)
            mpRecord = gpAPILogic->GetLogicInitArgs(kSelf, nullptr);
        Reset();
        return 1;
    case kMsgLevelRespawn:
        // The kill flag wins over the respawn flag. An object without a name hash is killed with
        // its children; a named one with this flag set is neither killed nor respawned.
        if (Field<uint32_t>(kKillCopiesOnLevelRespawnOffset, 0) != 0) {
            if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == GameplayObjHelper::kNoName)
                GLAPIGameObj::KillWithChildren(kSelf, nullptr);
        } else if (Field<uint32_t>(kRespawnOnLevelRespawnOffset, 0) != 0) {
            HandleRespawn();
        }
        return 1;
    case kMsgPlaySound:
        PlaySound();
        return 1;
    case kMsgKill:
        GLAPIGameObj::KillWithChildren(kSelf, nullptr);
        return 1;
    case kMsgZoneEntered:
        if (data != nullptr)
            HandleZoneEntered(*static_cast<const ZoneManager::ZoneReport_MsgData*>(data));
        return 1;
    case kMsgFade:
        if (data != nullptr)
            HandleFade(*static_cast<const Fade_MsgData*>(data));
        return 1;
    case kMsgQueryFlag:
        if (data != nullptr)
            *static_cast<bool*>(data) = Field<uint32_t>(kQueryFlagOffset, 0) != 0;
        return 1;
    case kMsgSetHasMass:
        // Switches between the record's mass and zero without changing the record, so the next
        // physics reset follows the record's own flag again.
        if (data != nullptr && gpAPIPhysic != nullptr)
            gpAPIPhysic->SetMass(kSelf, nullptr,
                                 *static_cast<const bool*>(data) ? Field<float>(kMassOffset, 0.0f) : 0.0f);
        return 1;
    case kMsgRespawn:
        HandleRespawn();
        return 1;
    case kMsgQueryValue:
        if (data != nullptr)
            *static_cast<uint32_t*>(data) = Field<uint32_t>(kQueryValueOffset, 0);
        return 1;
    case kMsgSetLinkedObject:
        if (data != nullptr)
            mhLinkedObject = *static_cast<const GameObjHandle*>(data);
        return 1;
    case kMsgRegisterZone:
        RegisterRespawnZone();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void Simple3DObj::EnterFade(uint32_t)
{
    mfFadeTimer = 0.0f;
    // A finished flag left from the last fade would end this one on its first step.
    mucFadeFlags &= ~kFadeFinished;
}

// Time is compared before it is advanced, so the fade ends one step after the limit is reached.
// With a fade time of 1 and steps of 0.25, four steps bring the timer to 1 and the fifth changes
// the state.
void Simple3DObj::UpdateFade(float dt)
{
    if (mfFadeTimer >= Field<float>(kFadeTimeOffset, 0.0f))
        mucFadeFlags |= kFadeFinished;
    else
        mfFadeTimer += dt;
    if ((mucFadeFlags & kFadeFinished) != 0)
        SetNextState((mucFadeFlags & kFadeDeactivates) != 0 ? STATE_INACTIVE : STATE_ACTIVE, kExecutingSlot);
}

void Simple3DObj::EnterInactive(uint32_t)
{
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
}
