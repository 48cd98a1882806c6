/*
 * Drives one cooldown as a two-state machine fed by messages. A start fills the static record and
 * enters the active state, whose update subtracts the step time. When no time is left the update
 * posts an expiry to this same object, and handling it either refills the time at the owner's
 * request or empties the record and goes idle. Init installs the active state's functions, so it
 * has to run before a start.
 */
#include "Gamelogic/BaseGameplay/Manager/CooldownManager.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The one entry of the table.
constexpr uint32_t kOnlyIndex = 0;

} // namespace

BaseObject* GLInstanciateCooldownManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CooldownManager>(args, first, second);
}

CooldownManager::CooldownManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, GameManager::kGroupRespawnPreparation);
}

CooldownManager::~CooldownManager()
{
    smhMyHandle = kNoGameObjHandle;
}

void CooldownManager::Init()
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&CooldownManager::UpdateActive),
               static_cast<TransitionFn>(&CooldownManager::EnterActive),
               static_cast<TransitionFn>(&CooldownManager::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    smhMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smCooldownData = CooldownData();
    SetNextState(STATE_IDLE, 0);
}

uint32_t CooldownManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgStart:
        if (data != nullptr)
            Start(*static_cast<const Start_MsgData*>(data));
        return 1;
    case kMsgCancel:
        // After a clear the record holds id 1, so without the running count a cancel for id 1
        // would match the empty record.
        if (data != nullptr && muiRunningCount != 0 && smCooldownData.muiId == *static_cast<const uint32_t*>(data))
            Clear();
        return 1;
    case kMsgExpired:
        if (data != nullptr)
            Expire(*static_cast<const uint32_t*>(data));
        return 1;
    case GameManager::kMsgRespawnPreparation:
        Clear();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void CooldownManager::Start(const Start_MsgData& start)
{
    // A start while a cooldown runs is dropped, not queued, though its message still returns 1.
    if (muiRunningCount != 0)
        return;
    smCooldownData.muiId = start.muiId;
    smCooldownData.mfDuration = start.mfDuration;
    smCooldownData.mfTimeLeft = start.mfDuration;
    smCooldownData.mhOwner = start.mhOwner;
    smCooldownData.muiFlags = start.muiFlags;
    muiRunningCount = 1;
    SetNextState(STATE_ACTIVE, 0);
}

void CooldownManager::Clear()
{
    smCooldownData = CooldownData();
    muiRunningCount = 0;
    SetNextState(STATE_IDLE, 0);
}

void CooldownManager::Expire(uint32_t index)
{
    // An expiry that arrives after a cancel or a reset finds nothing to end.
    if (index != kOnlyIndex || muiRunningCount == 0)
        return;
    if (smCooldownData.muiFlags & CooldownData::kFlagAskOwner) {
        // The answer is read back from this local right after the send, so the owner has to write
        // it while handling the message. If it sets only mbRepeat on a duration of 5, the time
        // left returns to 5, the count stays 1 and the active state is not left.
        AskRepeat_MsgData question{smCooldownData.muiId, 0, smCooldownData.mfDuration};
        gpAPILogic->SendMessage(smCooldownData.mhOwner, nullptr, kMsgAskRepeat, &question);
        if (question.mbRepeat) {
            smCooldownData.mfDuration = question.mfDuration;
            smCooldownData.mfTimeLeft = question.mfDuration;
            return;
        }
    }
    smCooldownData = CooldownData();
    --muiRunningCount;
    if (muiRunningCount == 0)
        SetNextState(STATE_IDLE, 0);
}

void CooldownManager::EnterActive(uint32_t)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->WndAddFlags(mhWindow, kWindowFlag);
}

void CooldownManager::ExitActive(uint32_t)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->WndRemoveFlags(mhWindow, kWindowFlag);
}

void CooldownManager::UpdateActive(float dt)
{
    // Id 1 marks the empty record, so a cooldown started under that id would not count down.
    if (smCooldownData.muiId == CooldownData::kNoCooldown)
        return;
    smCooldownData.mfTimeLeft -= dt;
    if (smCooldownData.mfTimeLeft > 0.0f)
        return;
    // Only the message is sent here; Expire does the ending. With 0.01 left and a step of 0.016
    // the time becomes -0.006, and that overshoot is not taken off a repeat.
    uint32_t index = kOnlyIndex;
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgExpired, &index, sizeof(index), ENGINE_STATE_CURRENT_PHASE);
}
