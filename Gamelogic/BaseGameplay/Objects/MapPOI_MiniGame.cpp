/*
 * Links a map point to a mini game object. OnActivate looks up the object named in the arguments
 * and sends it this point's handle, which Init must have stored before. The mini game's kMsgWon or
 * kMsgLost then comes back to HandleMessage, which tells the map to end the game if ReportsEnd
 * allows it.
 */
#include "Gamelogic/BaseGameplay/Objects/MapPOI_MiniGame.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOIMessages.h"
#include "Gamelogic/Common/Base/ActionContext.h"

MapPOI_MiniGame::MapPOI_MiniGame(const BaseArgs* args) : MapPOI(0, args) {}

MapPOI_MiniGame::MapPOI_MiniGame(uint32_t stateCount, const BaseArgs* args) : MapPOI(stateCount, args) {}

void MapPOI_MiniGame::Init()
{
    MapPOI::Init();
    mhSelfHandle = Self();
}

uint32_t MapPOI_MiniGame::HandleMessage(uint32_t id, void* data)
{
    // Both results are consumed here with 1, even when ReportsEnd says no, so MapPOI does not see
    // them.
    if (id != kMsgWon && id != kMsgLost)
        return MapPOI::HandleMessage(id, data);
    if (ReportsEnd())
        SendToMap(MapPOIMessages::kMsgEndMiniGame, nullptr);
    return 1;
}

uint32_t MapPOI_MiniGame::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    switch (context->mpAction->muiTypeId) {
    case kActionWin:
        OnWin();
        return 1;
    case kActionFail:
        OnFail();
        return 1;
    default:
        return 0;
    }
}

// The mini game reports back to this point.
bool MapPOI_MiniGame::OnActivate()
{
    const BaseArgs* args = GetArgs();
    const uint32_t name = args != nullptr ? args->ReadField<uint32_t>(kArgMiniGameObject, kNoName) : kNoName;
    const GameObjHandle miniGame =
        name != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name) : kNoGameObjHandle;
    if (miniGame != kNoGameObjHandle && gpAPILogic != nullptr) {
        // The message data is a non-const pointer, so the receiver gets a local copy and cannot
        // change mhSelfHandle.
        GameObjHandle starter = mhSelfHandle;
        gpAPILogic->SendMessage(miniGame, nullptr, kMsgBeginMiniGame, &starter);
    }
    SendToMap(MapPOIMessages::kMsgGameStarted, nullptr);
    return false;
}

void MapPOI_MiniGame::OnWin() {}

void MapPOI_MiniGame::OnFail() {}
