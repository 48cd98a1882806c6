/*
 * Ties a spline object to the hero's crawling: it lists the spline with the crawl manager, hands
 * the hero the spline's data on entering the active state, and holds a camera registered while
 * active. A start message, a start action or the pending check leads to the active state, and a
 * leave message ends it. mInfo is the shared record: Init fills it, speed blends change its
 * factor, and the hero gets it at the start. The leave path and ExitActive share two camera flags
 * that decide who unregisters the camera.
 */
#include "Gamelogic/BaseGameplay/Helper/WallCrawlSpline.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Manager/CrawlSplineManager.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The hero's state flag of crawling on a spline.
constexpr uint32_t kHeroCrawlingOnSpline = 0x80;
// The question to the hero starts as yes; the hero may turn it to no.
constexpr uint8_t kAskYes = 1;

// Where the receiver writes its answer into data, as in FireByHeroAnswer, a missing logic API
// leaves the caller's value unchanged.
uint32_t Send(GameObjHandle to, uint32_t id, void* data)
{
    return gpAPILogic != nullptr ? gpAPILogic->SendMessage(to, nullptr, id, data) : 0;
}

} // namespace

BaseObject* GLInstanciateWallCrawlSpline(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<WallCrawlSpline>(args, first, second);
}

WallCrawlSpline::WallCrawlSpline(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // Needed before Register below, which checks the object's type and posts this handle; Init
    // fetches it again.
    mInfo.mhSpline = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    SetStateFn(STATE_PENDING, static_cast<StepFn>(&WallCrawlSpline::UpdatePending), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&WallCrawlSpline::UpdateActive),
               static_cast<TransitionFn>(&WallCrawlSpline::EnterActive),
               static_cast<TransitionFn>(&WallCrawlSpline::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    Register(true);
}

WallCrawlSpline::~WallCrawlSpline()
{
    Register(false);
}

// Only spline objects are listed with the manager; the change is posted
// so that it is safe from construction and destruction.
void WallCrawlSpline::Register(bool on)
{
    if (gpAPILogic == nullptr)
        return;
    // Looked up on each call, since the manager may not exist yet when the constructor runs.
    const GameObjHandle manager = Managers::smManagers[Managers::MANAGER_CRAWLSPLINE];
    if (on) {
        // A spline built before the manager registers at its Init.
        if (mbRegistered || manager == kNoGameObjHandle ||
            GLAPIGameObj::GetType(mInfo.mhSpline, nullptr) != GAMEOBJ_SPLINE)
            return;
        gpAPILogic->PostMessage(manager, nullptr, CrawlSplineManager::kMsgAddSpline, &mInfo.mhSpline,
                                sizeof(mInfo.mhSpline), ENGINE_STATE_CURRENT_PHASE);
        // Set once the add is posted, so the calls from the constructor, Init and kMsgRegister
        // together list the spline once.
        mbRegistered = true;
        return;
    }
    // A removal is posted only for a spline that was added, so the type need not be checked again.
    if (!mbRegistered)
        return;
    gpAPILogic->PostMessage(manager, nullptr, CrawlSplineManager::kMsgRemoveSpline, &mInfo.mhSpline,
                            sizeof(mInfo.mhSpline), ENGINE_STATE_CURRENT_PHASE);
    mbRegistered = false;
}

void WallCrawlSpline::Init()
{
    const BaseArgs* args = GetArgs();
    mInfo.mhSpline = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    mInfo.mfSpeedFactor = args->ReadField<float>(kArgSpeedFactor, 1.0f);
    // Start and target both equal the configured factor, so no speed change is pending until an
    // action asks for one.
    mfBlendStart = mInfo.mfSpeedFactor;
    mfBlendTarget = mInfo.mfSpeedFactor;
    // Two argument fields share one flag word; the masks keep each to its own bits.
    mInfo.muiFlags = (args->ReadField<uint32_t>(kArgOneWay, 0) & kArgOneWayMask) |
                     (args->ReadField<uint32_t>(kArgFlags, 0) & kArgFlagsMask);
    mInfo.mbStartIsVent = static_cast<uint8_t>(args->ReadField<uint32_t>(kArgStartIsVent, 0));
    mInfo.mbEndIsVent = static_cast<uint8_t>(args->ReadField<uint32_t>(kArgEndIsVent, 0));
    mInfo.mhCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kCameraName);
    Register(true);
}

uint32_t WallCrawlSpline::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    // Unlike kActionStart, this does not check the current state. The camera settings come from
    // the spline's own arguments, and EnterActive sends the same message id on to the hero.
    case kMsgStartCrawl:
        SetNextState(STATE_ACTIVE, 0);
        SendCameraSettings(TriggerHelper::SubRecord(GetArgs(), kArgCameraSettings, 0));
        return 1;
    case kMsgLeave:
        // A message without data still counts as handled but changes nothing.
        if (data != nullptr)
            Leave(*static_cast<const LeaveMsgData*>(data));
        return 1;
    case kMsgWallIdleDone:
        if (data != nullptr)
            TriggerHelper::Fire(GetArgs(), *static_cast<const uint8_t*>(data) != 0 ? kArgWallIdleYes : kArgWallIdleNo);
        return 1;
    case kMsgRegister:
        if (data != nullptr)
            Register(*static_cast<const uint8_t*>(data) != 0);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t WallCrawlSpline::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionStart: {
        const BaseArgs& action = *context->mpAction;
        // A start is taken only while no state is running and the action's start field is nonzero;
        // a refused start still reports the action as handled.
        if (GetCurrentState(0) != kNoState || action.ReadField<uint32_t>(kActionStartField, 0) == 0)
            return 1;
        SetNextState(STATE_ACTIVE, 0);
        // The settings block is embedded in the action record, so its header must lie inside the
        // record before it is read as BaseArgs; SendCameraSettings then checks the block's own
        // extent.
        if (action.Covers(kActionSettings, sizeof(BaseArgs)))
            SendCameraSettings(
                reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(&action) + kActionSettings));
        return 1;
    }
    case kActionBlendSpeed: {
        const BaseArgs& action = *context->mpAction;
        // Blends from the factor in force now, so a new request in the middle of an older blend
        // carries on without a jump. If no target is given, the present factor is the target.
        mfBlendStart = mInfo.mfSpeedFactor;
        mfBlendTarget = action.ReadField<float>(kActionBlendTarget, mInfo.mfSpeedFactor);
        mfBlendDuration = action.ReadField<float>(kActionBlendDuration, 0.0f);
        mfBlendElapsed = 0.0f;
        return 1;
    }
    default:
        return BaseLogic::HandleAction(context);
    }
}

// A settings block that does not hold its fields is not sent.
void WallCrawlSpline::SendCameraSettings(const BaseArgs* block) const
{
    if (block == nullptr || !block->Covers(kSettingsValues, sizeof(float) * kSettingsValueCount) ||
        mInfo.mhCamera == kNoGameObjHandle)
        return;
    CameraSettings_MsgData settings{block->ReadField<uint32_t>(kSettingsFlag, 0), {}};
    for (uint32_t i = 0; i < kSettingsValueCount; ++i)
        settings.mafValues[i] = block->ReadField<float>(kSettingsValues + i * sizeof(float), 0.0f);
    Send(mInfo.mhCamera, kMsgCameraSettings, &settings);
}

// Relies on the hero writing its reply into answer before Send returns. If nothing writes it the
// answer stays yes, and any value other than 1 selects the no list.
void WallCrawlSpline::FireByHeroAnswer(size_t yes, size_t no) const
{
    uint8_t answer = kAskYes;
    Send(PlayerData::smPlayerInfo.mhHero, kMsgHeroTowardsEnd, &answer);
    TriggerHelper::Fire(GetArgs(), answer == kAskYes ? yes : no);
}

// Pending is settled on its first update: active if the hero is already crawling on a spline,
// otherwise no state.
void WallCrawlSpline::UpdatePending(float)
{
    SetNextState((PlayerData::smuiHeroStateFlags & kHeroCrawlingOnSpline) != 0 ? STATE_ACTIVE : kNoState, 0);
}

// The hero gets the spline data before being asked which way it goes, and the matching list fires
// before the camera is registered.
void WallCrawlSpline::EnterActive(uint32_t)
{
    Send(PlayerData::smPlayerInfo.mhHero, kMsgStartCrawl, &mInfo);
    FireByHeroAnswer(kArgStartedYes, kArgStartedNo);
    CameraManager::RegisterCamera(mInfo.mhCamera, static_cast<Enums::CameraPriority_e>(kCameraPriority),
                                  static_cast<Enums::CameraPriorityLayer_e>(kCameraLayer), CAMERA_TRANSITION_NEGOTIATE);
    mbCameraOn = true;
    // Set anew on each entry, because an earlier Leave may have cleared it to keep the camera.
    mbUnregisterCameraOnExit = true;
}

void WallCrawlSpline::UpdateActive(float dt)
{
    // Covers both a finished blend and none at all, and keeps a zero duration out of the division
    // below.
    if (mfBlendElapsed >= mfBlendDuration)
        return;
    mfBlendElapsed += dt;
    const float t = mfBlendElapsed / mfBlendDuration;
    // From 1.0 to 2.0 over 2 seconds, 0.5 seconds in, t is 0.25 and the factor 1.25. Once t
    // reaches 1 the exact target is used, so a long last step cannot overshoot.
    mInfo.mfSpeedFactor = t >= 1.0f ? mfBlendTarget : mfBlendStart + (mfBlendTarget - mfBlendStart) * t;
    Send(PlayerData::smPlayerInfo.mhHero, kMsgSpeedFactor, &mInfo.mfSpeedFactor);
}

void WallCrawlSpline::Leave(const LeaveMsgData& leave)
{
    if (leave.mbAsk != 0)
        FireByHeroAnswer(kArgEndedYes, kArgEndedNo);
    // Releasing here clears mbCameraOn, so ExitActive does not unregister a second time. Otherwise
    // the other flag is cleared, and a camera that is still on stays registered after the state
    // ends.
    if (mbCameraOn && leave.mbReleaseCamera != 0) {
        CameraManager::UnregisterCamera(mInfo.mhCamera);
        mbCameraOn = false;
    } else {
        mbUnregisterCameraOnExit = false;
    }
    SetNextState(kNoState, 0);
}

// Unregisters the camera when the state ends without Leave having decided about it.
void WallCrawlSpline::ExitActive(uint32_t)
{
    if (mbCameraOn && mbUnregisterCameraOnExit)
        CameraManager::UnregisterCamera(mInfo.mhCamera);
    mbCameraOn = false;
    // Elapsed and duration become equal, which drops an unfinished blend so that it does not
    // resume on the next crawl.
    mfBlendElapsed = 0.0f;
    mfBlendDuration = 0.0f;
}
