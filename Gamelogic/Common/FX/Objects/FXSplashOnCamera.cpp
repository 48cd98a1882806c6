/*
 * Decides on each update of its active state whether to start the template effect on the player's
 * camera. Messages and actions mostly just set or clear bits in muiSplashFlags, and UpdateActive()
 * reads them, together with a distance test against the trigger objects. Zones are set up in two
 * stages: Init() allocates the handle table and PostInit() registers the zones and listens to
 * them. Teardown goes the other way, with RemoveZones() before FreeZones(), because the table
 * holds the only handles by which the zones can be removed.
 */
#include "Gamelogic/Common/FX/Objects/FXSplashOnCamera.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {
constexpr uint32_t kSplashNoName = 0xFFFFFFFFu;
// Marks that no timer is pending; KillTimer() relies on it to avoid killing a timer that has
// already fired.
constexpr uint32_t kSplashNoTimer = 0xFFFFFFFFu;
} // namespace

BaseObject* GLInstanciateFXSplashOnCamera(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXSplashOnCamera>(args, first, second);
}

// The zone count is fixed here from the record; Init() sizes the table with it and the later loops
// use it as their bound.
FXSplashOnCamera::FXSplashOnCamera(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    muiSplashFlags = 0;
    muiTimer = kSplashNoTimer;
    if (args != nullptr)
        muiZoneCount = GLArgArray<uint32_t>::At(*args, kArgZones).GetCount(*args);
}

// Zones are removed while the table still exists, and the timer is killed so that it does not
// outlive the object.
FXSplashOnCamera::~FXSplashOnCamera()
{
    DeActivateEffect();
    RemoveZones();
    FreeZones();
    KillTimer();
}

// Clearing the pointer matters beyond the destructor: Init() allocates a table only when there is
// none, and the loops over the zones test for null.
void FXSplashOnCamera::FreeZones()
{
    AllocUtil::MemFree(mphZones, kZoneTableTag);
    mphZones = nullptr;
}

float FXSplashOnCamera::ReadFloat(size_t field) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(field, 0.0f) : 0.0f;
}

// An object without a name CRC was created at run time. Such copies are killed where a level
// object would only be reset or leave its state.
bool FXSplashOnCamera::IsRunTimeCopy() const
{
    return GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kSplashNoName;
}

void FXSplashOnCamera::Init()
{
    BaseLogic::Init();
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&FXSplashOnCamera::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    mhCurrentEffect = kNoGameObjHandle;
    // A table that already exists is kept. New entries start as empty handles, so RemoveZones()
    // can run before PostInit() has filled them; a failed allocation just leaves the object
    // without zones.
    if (muiZoneCount != 0 && mphZones == nullptr) {
        mphZones = AllocUtil::NewTable<GameObjHandle>(muiZoneCount, MEMALLOCTYPE_OBJECT);
        for (uint32_t i = 0; mphZones != nullptr && i < muiZoneCount; ++i)
            mphZones[i] = kNoGameObjHandle;
    }
    muiTimer = kSplashNoTimer;
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
}

void FXSplashOnCamera::PostInit()
{
    const BaseArgs* args = GetArgs();
    if (args != nullptr) {
        // The size 12 + 4 = 16 reaches to the end of the name field, the only part of the template
        // record read here.
        const BaseArgs* first =
            GLArgBlockArray<BaseArgs>::At(*args, kArgTemplate).Get(*args, 0, kTemplateName + sizeof(uint32_t));
        const uint32_t name =
            first != nullptr ? first->ReadField<uint32_t>(kTemplateName, kSplashNoName) : kSplashNoName;
        // The template is resolved once; Splash() only passes on the handle.
        mhTemplate = name == kSplashNoName ? kNoGameObjHandle : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
        const auto& zones = GLArgArray<uint32_t>::At(*args, kArgZones);
        const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
        for (uint32_t i = 0; mphZones != nullptr && i < muiZoneCount; ++i) {
            const GameObjHandle shape =
                GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zones.Get(*args, i, kSplashNoName));
            // Each zone is registered for the hero handle held at this moment. An entry whose
            // registration fails stays empty and gets no listener.
            mphZones[i] = ZoneManager::RegisterZone(shape, PlayerData::smPlayerInfo.mhHero, nullptr, false);
            if (mphZones[i] != kNoGameObjHandle)
                ZoneManager::AddZoneListener(mphZones[i], self, nullptr, kZoneListenInterval);
        }
    }
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

// Looks the triggers up by name on each call, so objects that appear or vanish later are taken
// into account. Names that find nothing are skipped, and without a record or a hero the answer is
// false.
bool FXSplashOnCamera::PlayerNearTrigger() const
{
    const BaseArgs* args = GetArgs();
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if (args == nullptr || hero == kNoGameObjHandle)
        return false;
    BXVector3 heroPos;
    GLAPIGameObj::GetPos(hero, nullptr, nullptr, nullptr, nullptr, &heroPos);
    const float reach = ReadFloat(kArgTriggerDistance);
    const auto& triggers = GLArgArray<uint32_t>::At(*args, kArgTriggers);
    const uint32_t count = triggers.GetCount(*args);
    for (uint32_t i = 0; i < count; ++i) {
        const GameObjHandle trigger = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, triggers.Get(*args, i));
        if (trigger == kNoGameObjHandle)
            continue;
        BXVector3 pos;
        GLAPIGameObj::GetPos(trigger, nullptr, nullptr, nullptr, nullptr, &pos);
        // Compares squares to save a square root: with a distance of 5, a trigger 3 and 4 units
        // away on two axes gives 25 < 25, which is false, so the limit itself is outside.
        if ((pos - heroPos).SquaredLength() < reach * reach)
            return true;
    }
    return false;
}

void FXSplashOnCamera::UpdateActive(float)
{
    // After a splash with a wait time, the next update ends the active state or kills a run-time
    // copy instead of splashing again.
    if (ReadFloat(kArgWait) > 0.0f && (muiSplashFlags & kFlagRunning) != 0) {
        if (IsRunTimeCopy())
            GLAPIGameObj::Kill(kSelf, nullptr);
        else
            SetNextState(kNoState, kExecutingSlot);
        return;
    }
    // The zone flag is tested first, which spares the name lookups and distance tests while the
    // player is in a zone.
    if ((muiSplashFlags & kFlagInZone) != 0 || PlayerNearTrigger()) {
        Splash();
        return;
    }
    if ((muiSplashFlags & kFlagRequested) != 0) {
        Splash();
        // A request is good for one splash, unlike the zone flag, which stays set until the exit
        // message.
        muiSplashFlags &= ~kFlagRequested;
    }
}

void FXSplashOnCamera::Splash()
{
    const GameObjHandle lens = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_SECOND];
    AnimEventFXUtil::FXUtilStartFXParams params;
    // Prefers the second camera lens and falls back to the default one when the second has no
    // object.
    params.muiObject =
        lens != kNoGameObjHandle ? lens : PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
    params.muiEffect = mhTemplate;
    params.mphResult = &mhCurrentEffect;
    params.muiBone = AnimEventFXUtil::FXUtilStartFXParams::kNoBone;
    params.mucFirst = 1;
    params.mucSecond = 0;
    params.mUp = BXVector3(0.0f, 1.0f, 0.0f);
    params.mFront = BXVector3(0.0f, 0.0f, 1.0f);
    // The offset lies along z, the same axis as the front vector, so the distance moves the effect
    // straight ahead.
    params.mOffset = BXVector3(0.0f, 0.0f, ReadFloat(kArgDistance));
    params.mucFlags = 0;
    AnimEventFXUtil::StartFxEventThreadSafe(params);
    const float wait = ReadFloat(kArgWait);
    if (wait > 0.0f) {
        // The earlier timer goes first, since muiTimer can hold only one handle and an old timer
        // would otherwise clear the running flag too early.
        KillTimer();
        muiTimer = GLAPIGameObj::TimerSingleShot(kSelf, nullptr, kWaitTimer, wait,
                                                 GLAPIGameObj::GetScaleWithEngine(kSelf, nullptr));
    }
    muiSplashFlags |= kFlagRunning;
}

void FXSplashOnCamera::KillTimer()
{
    if (muiTimer != kSplashNoTimer)
        GLAPIGameObj::TimerKill(muiTimer);
    muiTimer = kSplashNoTimer;
}

// Asks the effect to end by message instead of killing it, so it can finish in its own way; an
// FX3dObj answers this message by fading out. The handle is forgotten at once.
void FXSplashOnCamera::DeActivateEffect()
{
    if (mhCurrentEffect != kNoGameObjHandle && !GLAPIGameObj::IsKilled(mhCurrentEffect, nullptr))
        gpAPILogic->PostMessage(mhCurrentEffect, nullptr, kMsgDeActivate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    mhCurrentEffect = kNoGameObjHandle;
}

// Clears all flags, then kills a run-time copy or ends the current effect of a level object. The
// state is not changed, so an active level object goes on testing its zones and triggers.
void FXSplashOnCamera::Reset()
{
    muiSplashFlags = 0;
    if (IsRunTimeCopy()) {
        KillTimer();
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    DeActivateEffect();
}

// Emptying each entry makes a second call harmless, which is needed because Deactivate() and the
// destructor can both run it.
void FXSplashOnCamera::RemoveZones()
{
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    for (uint32_t i = 0; mphZones != nullptr && i < muiZoneCount; ++i) {
        if (mphZones[i] == kNoGameObjHandle)
            continue;
        ZoneManager::RemoveZoneListener(mphZones[i], self, nullptr);
        ZoneManager::RemoveZone(mphZones[i]);
        mphZones[i] = kNoGameObjHandle;
    }
}

void FXSplashOnCamera::Deactivate()
{
    if (IsRunTimeCopy()) {
        KillTimer();
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    Reset();
    RemoveZones();
    SetNextState(kNoState, kExecutingSlot);
}

void FXSplashOnCamera::ActivateIfInactive()
{
    if (!GLAPIGameObj::IsActive(kSelf, nullptr))
        GLAPIGameObj::Activate(kSelf, nullptr, 1);
}

uint32_t FXSplashOnCamera::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgTimer:
        // The single-shot timer has fired, so its handle is dropped, not killed.
        muiTimer = kSplashNoTimer;
        muiSplashFlags &= ~kFlagRunning;
        return 1;
    case kMsgReInit:
        // The order is fixed: zones are removed through the table, the table is freed, and only
        // then can Init() allocate a new one for PostInit() to fill.
        RemoveZones();
        FreeZones();
        SetNextState(kNoState, kExecutingSlot);
        Init();
        PostInit();
        return 1;
    case kMsgLevelRespawn:
        Reset();
        return 1;
    case kMsgZoneEntered:
        ActivateIfInactive();
        muiSplashFlags |= kFlagInZone;
        return 1;
    case kMsgZoneExited:
        muiSplashFlags &= ~kFlagInZone;
        return 1;
    case kMsgActivate:
    case kMsgRestart:
        ActivateIfInactive();
        SetNextState(STATE_ACTIVE, kExecutingSlot);
        // Both messages enter the active state, but only a restart also asks for a splash without
        // a zone or trigger.
        if (id == kMsgRestart)
            muiSplashFlags |= kFlagRequested;
        return 1;
    case kMsgDeActivate:
        Deactivate();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t FXSplashOnCamera::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    switch (context->mpAction->muiTypeId) {
    case kActionDeactivate:
        Deactivate();
        return 1;
    case kActionActivate:
        ActivateIfInactive();
        SetNextState(STATE_ACTIVE, kExecutingSlot);
        // Unlike kMsgActivate, the activate action also requests one splash, which the next update
        // of the active state carries out.
        muiSplashFlags |= kFlagRequested;
        return 1;
    default:
        return 0;
    }
}
