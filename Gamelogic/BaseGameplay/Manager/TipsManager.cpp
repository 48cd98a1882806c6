/*
 * Relays four tip actions to the players in the static table smPlayerData and resets those players
 * on a level respawn. The table, its count and the owner's handle are class statics, so they
 * outlive any one manager. The constructor empties the table while no manager owns the handle,
 * Init claims the handle, and the owner's destructor gives it up.
 */
#include "Gamelogic/BaseGameplay/Manager/TipsManager.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/Objects/TipsPlayer.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = 1;
constexpr uint32_t kStateIdle = 0;

} // namespace

BaseObject* GLInstanciateTipsManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<TipsManager>(args, first, second);
}

// A second manager, which removes itself in Init, leaves the first one's
// players registered.
TipsManager::TipsManager(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    if (smhMyHandle != kNoGameObjHandle)
        return;
    for (TipsPlayer*& player : smPlayerData)
        player = nullptr;
    smuiPlayerCount = 0;
    smpTipsPlayingFromTipPlayer = nullptr;
}

TipsManager::~TipsManager()
{
    // The owner alone clears the shared state. The pointers in smPlayerData stay, but with a count
    // of 0 no loop here reads them.
    if (!mbIsTheInstance)
        return;
    smuiPlayerCount = 0;
    smhMyHandle = kNoGameObjHandle;
    smpTipsPlayingFromTipPlayer = nullptr;
}

void TipsManager::Init()
{
    BaseLogic::Init();
    // A second manager stops before mbIsTheInstance is set, so its later destruction leaves the
    // first one's handle and count alone.
    if (smhMyHandle != kNoGameObjHandle) {
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, GlobalLevelController::kGroupLevelRespawn);
    // The handlers walk the static table without a lock, so this object's logic stays out of the
    // multithreaded update.
    if (gpAPILogic != nullptr)
        gpAPILogic->SetLogicMultithreadable(kSelf, nullptr, false);
    smhMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    mbIsTheInstance = true;
    SetNextState(kStateIdle, 0);
}

uint32_t TipsManager::HandleMessage(uint32_t id, void* data)
{
    if (id != GlobalLevelController::kMsgLevelRespawn)
        return BaseLogic::HandleMessage(id, data);
    BU_ASSERT(smuiPlayerCount <= kMaxPlayers, "tips player count out of its table");
    // The count bounds the slots to look at; a slot below it may still be null.
    for (uint32_t i = 0; i < smuiPlayerCount; ++i) {
        if (smPlayerData[i] != nullptr)
            smPlayerData[i]->Reset();
    }
    smpTipsPlayingFromTipPlayer = nullptr;
    return 1;
}

void TipsManager::Forward(TipsPlayer& player, const BaseArgs& action)
{
    switch (action.muiTypeId) {
    case kActionDisableTips:
        player.DisableTips(&action);
        return;
    case kActionIncrementTipsCount:
        player.IncrementTipsCount(&action);
        return;
    case kActionSetTipsCannotBeShown:
        player.SetTipsCannotBeShown(&action);
        return;
    case kActionSetTipsCanBeShown:
        player.SetTipsCanBeShown(&action);
        return;
    default:
        return;
    }
}

uint32_t TipsManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs* action = context->mpAction;
    // Filtering first fixes the result: an unknown action returns 0 and reaches no player, a known
    // one returns 1 even when no player is registered. A new action needs a case both here and in
    // Forward, whose default drops it silently.
    switch (action->muiTypeId) {
    case kActionDisableTips:
    case kActionIncrementTipsCount:
    case kActionSetTipsCannotBeShown:
    case kActionSetTipsCanBeShown:
        break;
    default:
        return 0;
    }
    BU_ASSERT(smuiPlayerCount <= kMaxPlayers, "tips player count out of its table");
    for (uint32_t i = 0; i < smuiPlayerCount; ++i) {
        if (smPlayerData[i] != nullptr)
            Forward(*smPlayerData[i], *action);
    }
    return 1;
}
