/*
 * Runs a level checkpoint from creation to respawn. Setup reads its id and section, may move it to
 * a saved position, registers it with CheckpointUtil and restores its reached flag from persistent
 * memory. A message or an action then marks it reached, which fires its action list, updates the
 * current section and level in GameManager and broadcasts the event, on which a checkpoint stores
 * its own flag. After a respawn the current checkpoint messages itself to fire its restart and
 * respawn lists.
 */
#include "Gamelogic/Common/Checkpoint/Checkpoint.h"

#include <cstring>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoStates = 0;
constexpr unsigned int kActivateOff = 0;
constexpr uint32_t kNoOverride = 0;
constexpr int kPositionRow = 3;
constexpr int kUpRow = 1;
constexpr int kAtRow = 2;

using ActionList = GLArgBlockArray<GLActionArgs>;

// Messages to itself wait for the next flush while it is being built or set
// up, or while logic runs on several threads.
bool MustPost()
{
    if (gpAPILogic->IsInConstructor() || gpAPILogic->IsInitializing())
        return true;
    return !gpAPIEngine->IsInSingleThreadedState();
}

} // namespace

BaseObject* GLInstanciateCheckpoint(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Checkpoint>(args, first, second);
}

Checkpoint::Checkpoint(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    if (args != nullptr) {
        muiId = args->ReadField<uint32_t>(kArgId, 0);
        muiSection = args->ReadField<uint32_t>(kArgSection, CheckpointRef::kDefaultSection);
        muiRespawnValue = args->ReadField<uint32_t>(kArgRespawnValue, 0);
    }
    GLAPIGameObj::AddGroupMask(
        kSelf, nullptr, kGroupPostRespawn | kGroupSectionReadyAfterRestart | CheckpointUtil::kGroupCheckpointReached);
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
}

void Checkpoint::Init()
{
    BaseLogic::Init();
    // This test has to come before the next one: 0 is also the value that means no overwrite is
    // pending, so a checkpoint with id 0 would match it and be moved.
    if (muiId == 0) {
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    if (muiId != GameManager::smuiCheckpointIndexToOvewrite)
        return;
    // The streaming manager asked for this checkpoint to stand where the
    // section was saved from.
    const BXMatrix4& matrix = GameManager::smMatCheckpointOverwritePos;
    const BUVector3 up = matrix.GetRow(kUpRow);
    const BUVector3 at = matrix.GetRow(kAtRow);
    const BUVector3 position = matrix.GetRow(kPositionRow);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &position);
    // The request is used up here, so a checkpoint created later with the same id keeps its own
    // placement.
    GameManager::smuiCheckpointIndexToOvewrite = kNoOverride;
    GameManager::smMatCheckpointOverwritePos = BXMatrix4::sIdentity;
}

void Checkpoint::PostInit()
{
    CheckpointRef record;
    record.mhCheckpoint = mhSelf;
    record.muiRespawnValue = muiRespawnValue;
    record.muiLevelSection = muiSection;
    record.muiCheckpointId = muiId;
    CheckpointUtil::RegisterCheckpoint(record);

    PersistanceManager::GetCommittedMemory_MsgData request{GLAPIGameObj::GetGameObjCRC(kSelf, nullptr), 0, nullptr};
    gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetCommittedMemory,
                            &request);
    // Without a committed record, or with one shorter than kRecordSize, the reached flag keeps its
    // initial value.
    if (request.mpData == nullptr || request.muiSize < kRecordSize)
        return;
    uint32_t value = 0;
    std::memcpy(&value, request.mpData, sizeof(value));
    mbReached = value != kRecordNotReached ? 1 : 0;
}

// Takes effect once: a checkpoint already reached, in this session or according to its committed
// record, returns before any list is fired or any global state is changed.
void Checkpoint::CheckPointReached()
{
    if (mbReached != 0)
        return;
    // Coming from the debug level select counts as a restart: the reached list is skipped, and
    // mbRestarted makes the next post-respawn fire the restart list. Clearing the global flag
    // limits this to the first checkpoint reached.
    if (GameManager::smbFromDebugLevelSelect) {
        mbRestarted = 1;
        GameManager::smbFromDebugLevelSelect = false;
    } else {
        FireList(kArgReachedList);
    }
    GameManager::SetCheckpointSectionIndex(muiSection, muiId);
    // The level is derived from GameManager's current section, so the lookup has to follow the
    // call that passes on this checkpoint's section.
    GameManager::smuiCurrentLevel = LevelUtil::FindGameLevelFromSection(GameManager::smuiCurrentLevelSection);
    // Reached before the broadcast, so that this checkpoint's own record
    // is stored as reached by the commit that follows.
    mbReached = 1;
    CheckpointUtil::CheckpointReached(muiId);
}

// The offset counts bytes from the start of the argument record to an action list embedded in it.
// Covers has to confirm that the whole list header lies inside the record before the cast; a
// shorter record fires nothing.
void Checkpoint::FireList(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(offset, sizeof(ActionList)))
        return;
    const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(args) + offset);
    TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
}

void Checkpoint::OnPostRespawn()
{
    const CheckpointRef* current = CheckpointUtil::GetCurrentCheckpoint();
    if (current == nullptr || current->muiCheckpointId != muiId)
        return;
    // The restart list goes out before the respawn list. The flag is cleared only afterwards, so a
    // later plain respawn fires the respawn list alone.
    if (mbRestarted != 0)
        gpAPILogic->SendMessage(mhSelf, nullptr, kMsgRestarted, nullptr);
    gpAPILogic->SendMessage(mhSelf, nullptr, kMsgRespawned, nullptr);
    mbRestarted = 0;
}

// Runs on the broadcast for reached and unreached checkpoints alike, so an explicit not-reached
// value is stored too. The key is the object's CRC, the same one PostInit reads the record back
// with.
void Checkpoint::StoreReached() const
{
    PersistanceManager::GetMemory_MsgData request{GLAPIGameObj::GetGameObjCRC(kSelf, nullptr), kRecordSize, nullptr};
    gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetMemory, &request);
    if (request.mpData == nullptr)
        return;
    const uint32_t value = mbReached != 0 ? kRecordReached : kRecordNotReached;
    std::memcpy(request.mpData, &value, sizeof(value));
}

uint32_t Checkpoint::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case CheckpointUtil::kMsgReach:
        CheckPointReached();
        return 1;
    case kMsgRestarted:
        FireList(kArgRestartList);
        return 1;
    case kMsgRespawned:
        FireList(kArgRespawnList);
        return 1;
    case kMsgPostRespawn:
        OnPostRespawn();
        return 1;
    case kMsgSectionReadyAfterRestart:
        // Only noted here; the restart list waits for the post-respawn message.
        mbRestarted = 1;
        return 1;
    case CheckpointUtil::kMsgGetLevelSection:
        if (data != nullptr)
            std::memcpy(data, &muiSection, sizeof(muiSection));
        return 1;
    case CheckpointUtil::kMsgCheckpointReached:
        StoreReached();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t Checkpoint::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionReach)
        return BaseLogic::HandleAction(context);
    // Either way the work ends in CheckPointReached: a posted message gets there through
    // HandleMessage at a later flush, the direct call before this returns.
    if (MustPost())
        gpAPILogic->PostMessage(mhSelf, nullptr, CheckpointUtil::kMsgReach, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    else
        CheckPointReached();
    return 1;
}
