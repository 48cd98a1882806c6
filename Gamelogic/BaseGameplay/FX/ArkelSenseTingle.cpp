/*
 * Collects tingle requests in static slots and plays the winning one on the hero through a
 * two-state object. Code calls and data-driven actions both end in AddRequest, which picks what is
 * shown and wakes the object by message if nothing was. From then on the two sides meet only in
 * the static current type: UpdateActive compares it with the type it saw last, spawns, blinks or
 * ends the effect, and goes idle once no request is left. Entering and leaving the active state
 * also starts and stops the slowed time. Init has to run before a request can find an effect
 * template.
 */
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace {

// NONE has the highest number of the types, so every comparison by importance must rule it out
// first, or it would beat a steady tingle.
constexpr uint32_t kNone = Enums::ARKELSENSETINGLE_NONE;

} // namespace

BaseObject* GLInstanciateArkelSenseTingle(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ArkelSenseTingle>(args, first, second);
}

ArkelSenseTingle::ArkelSenseTingle(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&ArkelSenseTingle::UpdateActive),
               static_cast<TransitionFn>(&ArkelSenseTingle::EnterActive),
               static_cast<TransitionFn>(&ArkelSenseTingle::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    smhMyHandle = mhSelf;
    SetNextState(STATE_IDLE, 0);
}

ArkelSenseTingle::~ArkelSenseTingle()
{
    // Cleared only while it still names this object, so a newer tingle object that has registered
    // itself keeps its handle.
    if (smhMyHandle == mhSelf)
        smhMyHandle = kNoGameObjHandle;
}

void ArkelSenseTingle::Init()
{
    mfPhaseTime = 0.0f;
    muiLastType = kNone;
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, GlobalLevelController::kGroupLevelRespawn);
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kGroupId);
    const BaseArgs* args = GetArgs();
    const unsigned count = TriggerHelper::SubRecordCount(args, kArgTemplates);
    for (uint32_t i = 0; i < kTemplateCount; ++i) {
        // Templates the arguments do not list get no handle, which also clears whatever an earlier
        // object left in the static array.
        const BaseArgs* entry = i < count ? TriggerHelper::SubRecord(args, kArgTemplates, i) : nullptr;
        mhTingleVFX[i] =
            entry != nullptr
                ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, entry->ReadField<uint32_t>(kTemplateName, 0))
                : kNoGameObjHandle;
    }
    smuiBaseTingleFX = mhTingleVFX[0];
}

uint32_t ArkelSenseTingle::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case TriggerHelper::kMsgActivate:
        SetNextState(STATE_ACTIVE, 0);
        break;
    case kMsgSetTimes:
        if (data != nullptr) {
            const auto* times = static_cast<const Times_MsgData*>(data);
            mfOnTime = times->mfOnTime;
            mfOffTime = times->mfOffTime;
        }
        break;
    case GlobalLevelController::kMsgLevelRespawn:
        // This empties only the requests. The next active update finds no type and asks for the
        // idle state, and ExitActive then ends the effect and the slowdown.
        ClearRequests();
        break;
    case kMsgResetBaseEffect:
        smuiBaseTingleFX = mhTingleVFX[0];
        break;
    default:
        break;
    }
    return BaseLogic::HandleMessage(id, data);
}

uint32_t ArkelSenseTingle::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionStart:
        StartFromData(*context->mpAction);
        return 1;
    case kActionEnd:
        if (smuiActionHandle == kFreeHandle)
            return 1;
        // The handle may be kRefused here. NextHandle does not give out that value, so no slot
        // matches and the call merely picks the shown request again.
        DeactivateFX(smuiActionHandle);
        smuiActionHandle = kFreeHandle;
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

// A data-driven request is steady; while one exists (even a refused one)
// further starts wait for the end action.
void ArkelSenseTingle::StartFromData(const BaseArgs& action)
{
    if (smuiActionHandle != kFreeHandle)
        return;
    // The colour is set before the refusal test, so even a refused start changes the template the
    // next spawn uses. ActivateFX does the same.
    SetBaseEffect(action.ReadField<uint32_t>(kActionColour, 0));
    if (IsRefused(action.ReadField<uint32_t>(kActionForce, 0) != 0)) {
        smuiActionHandle = kRefused;
        return;
    }
    const uint32_t handle = NextHandle();
    AddRequest(Enums::ARKELSENSETINGLE_STEADY, handle);
    smuiActionHandle = handle;
}

void ArkelSenseTingle::SetBaseEffect(uint32_t colour)
{
    smuiBaseTingleFX = mhTingleVFX[colour < kTemplateCount ? colour : 0];
}

bool ArkelSenseTingle::IsRefused(bool force)
{
    if (smbForceDisableTingleFX)
        return true;
    return !force && AskHero(kMsgHeroRefusesTingle) != 0;
}

uint32_t ArkelSenseTingle::NextHandle()
{
    // Handles run from 1 to 0xFFFFFFFE and then start at 1 again. This keeps 0 for a free slot or
    // a dropped request and 0xFFFFFFFF for a refused one.
    if (smuiLastHandle == kLastHandleBeforeWrap)
        smuiLastHandle = 0;
    return ++smuiLastHandle;
}

uint32_t ArkelSenseTingle::ActivateFX(Enums::ArkelSenseTingleType_e kind, bool force,
                                      Enums::ArkelSenseTingleColor_e colour)
{
    SetBaseEffect(colour);
    if (IsRefused(force))
        return kRefused;
    const uint32_t handle = NextHandle();
    // A once-request is not kept for later: it plays now or not at all. The other kinds go on to a
    // slot and can wait there.
    if (smuiCurrentType != kNone && kind == Enums::ARKELSENSETINGLE_ONCE)
        return kDropped;
    AddRequest(kind, handle);
    return handle;
}

// The first free slot takes the request and older once-requests go; the
// request shows when nothing does or it is more important.
void ArkelSenseTingle::AddRequest(uint32_t kind, uint32_t handle)
{
    bool placed = false;
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        // The handle alone tells whether a slot is free. The types start as 0, which equals ONCE,
        // so an unused slot can look like a once-request until it is reset.
        if (!placed && smuiHandles[i] == kFreeHandle) {
            smuiTypes[i] = kind;
            smuiHandles[i] = handle;
            placed = true;
            continue;
        }
        if (smuiTypes[i] == Enums::ARKELSENSETINGLE_ONCE) {
            smuiTypes[i] = kNone;
            smuiHandles[i] = kFreeHandle;
        }
    }
    const bool wasShown = smuiCurrentType != kNone;
    // Equal importance does not take over. A second blink request waits in its slot until
    // DeactivateFX picks again.
    if (wasShown && kind <= smuiCurrentType)
        return;
    smuiCurrentType = kind;
    smuiCurrentHandle = handle;
    // The message is needed only when nothing was shown. Otherwise the active object notices the
    // new type in its next update.
    if (!wasShown && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(smhMyHandle, nullptr, TriggerHelper::kMsgActivate, nullptr);
}

void ArkelSenseTingle::DeactivateFX(uint32_t handle)
{
    // The winner is chosen afresh from the slots, whichever request ended. Among equals the lowest
    // slot wins, as only a greater type replaces the pick.
    smuiCurrentType = kNone;
    smuiCurrentHandle = kFreeHandle;
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        if (smuiHandles[i] == handle) {
            smuiTypes[i] = kNone;
            smuiHandles[i] = kFreeHandle;
        }
    }
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        if (smuiHandles[i] == kFreeHandle)
            continue;
        if (smuiCurrentType == kNone || smuiTypes[i] > smuiCurrentType) {
            smuiCurrentType = smuiTypes[i];
            smuiCurrentHandle = smuiHandles[i];
        }
    }
}

void ArkelSenseTingle::ClearRequests()
{
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        smuiTypes[i] = kNone;
        smuiHandles[i] = kFreeHandle;
    }
    smuiActionHandle = kFreeHandle;
    smuiCurrentType = kNone;
    smuiCurrentHandle = kFreeHandle;
}

uint32_t ArkelSenseTingle::AskHero(uint32_t id)
{
    // A hero that gives no answer leaves 0, which counts as no objection for both questions asked
    // this way.
    uint32_t reply = 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, &reply);
    return reply;
}

void ArkelSenseTingle::EnterActive(uint32_t)
{
    mfPhaseTime = 0.0f;
    // With no last type, the first update sees a change and restarts the phase. Its SpawnEffect
    // does nothing if the one below succeeded.
    muiLastType = kNone;
    SpawnEffect();
    // The object's own handle marks this request, and ExitActive passes the same handle to stop
    // it.
    TimeScaleManager::StartTimeScale(kWorldTimeScale, mhSelf, Enums::TIMESCALEPRIORITY_0, 0, kTimeScaleBlend,
                                     kTimeScaleHold, kTimeScaleBlend, kNoGameObjHandle, kHeroTimeScale);
}

void ArkelSenseTingle::ExitActive(uint32_t)
{
    TimeScaleManager::StopTimeScale(mhSelf, kTimeScaleBlend);
    EndEffect();
}

void ArkelSenseTingle::UpdateActive(float dt)
{
    if (smuiCurrentType == kNone) {
        SetNextState(STATE_IDLE, 0);
        return;
    }
    mfPhaseTime += dt;
    // Only a change of type restarts the phase. When one blink request follows another, the rhythm
    // and the running effect carry on.
    if (smuiCurrentType != muiLastType) {
        mfPhaseTime = 0.0f;
        SpawnEffect();
    }
    // Read after the possible spawn above, so an effect started in this update already counts as
    // shown.
    const bool shown = smuiTingleFX != kNoGameObjHandle;
    switch (smuiCurrentType) {
    case Enums::ARKELSENSETINGLE_BLINK:
        // With the default times the effect is on for 2 seconds and off for 0.5. If the hero holds
        // the effect back, the spawn is tried again after each off time.
        if (mfPhaseTime >= (shown ? mfOnTime : mfOffTime)) {
            mfPhaseTime = 0.0f;
            if (shown)
                EndEffect();
            else
                SpawnEffect();
        }
        break;
    case Enums::ARKELSENSETINGLE_ONCE:
        if (shown && mfPhaseTime >= mfOnTime) {
            EndEffect();
            // A once-request has no caller to end it at the right moment, so it gives up its own
            // slot when its time is over.
            DeactivateFX(smuiCurrentHandle);
        }
        break;
    default:
        break;
    }
    // Stored after the switch, because DeactivateFX may just have changed the current type.
    muiLastType = smuiCurrentType;
}

void ArkelSenseTingle::SpawnEffect()
{
    // One effect at most exists at a time. Callers can therefore ask for a spawn freely, and a
    // running effect is left as it is.
    if (AskHero(kMsgHeroHoldsEffect) != 0 || smuiTingleFX != kNoGameObjHandle)
        return;
    SpawnObjectParams params;
    params.mhTemplate = smuiBaseTingleFX;
    params.mhParent = PlayerData::smPlayerInfo.mhHero;
    params.mUp = BXVector3(0.0f, 1.0f, 0.0f);
    params.mAt = BXVector3(1.0f, 0.0f, 0.0f);
    params.muiBone = PlayerData::smPlayerInfo.mauiBoneIndices[kHeroBoneEntry];
    smuiTingleFX = VFXUtil::SpawnObject(params, params.mhParent);
    if (smuiTingleFX != kNoGameObjHandle)
        GLAPIGameObj::SetScaleWithEngine(smuiTingleFX, nullptr, false);
}

void ArkelSenseTingle::EndEffect()
{
    if (smuiTingleFX == kNoGameObjHandle)
        return;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(smuiTingleFX, nullptr, kMsgEndEffect, nullptr);
    // The handle is forgotten as soon as the end message is sent, so a new effect can be spawned
    // straight away.
    smuiTingleFX = kNoGameObjHandle;
}
