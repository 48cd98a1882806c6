// A map point that starts a mini game when activated and tells the map when
// the mini game is over.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI.h"

struct ActionContext;

class MapPOI_MiniGame : public MapPOI {
public:
    static constexpr uint32_t kArgMiniGameObject = kArgKindFirst; // u32 object name hash
    // Where the kinds of this kind read their own arguments.
    static constexpr uint32_t kArgMiniGameKindFirst = kArgKindFirst + 4;

    static constexpr uint32_t kMsgBeginMiniGame = 0xC6A9EF87u; // the starter's handle
    static constexpr uint32_t kMsgWon = 0xE9EAA4A0u;
    static constexpr uint32_t kMsgLost = 0xA77178D3u;
    static constexpr uint32_t kActionWin = 0x03C0604Bu;
    static constexpr uint32_t kActionFail = 0x9A20D35Du;

    explicit MapPOI_MiniGame(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    bool OnActivate() override;

    virtual void OnWin();
    virtual void OnFail();

protected:
    MapPOI_MiniGame(uint32_t stateCount, const BaseArgs* args);
    // Whether the mini game's result ends the map game.
    virtual bool ReportsEnd() const { return true; }

    GameObjHandle mhSelfHandle = kNoGameObjHandle;
};
