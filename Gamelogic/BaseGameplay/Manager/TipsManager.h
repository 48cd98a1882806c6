// Forwards the level's tip actions to every tips player and resets them
// on a level respawn. One per level: a second one removes itself.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class TipsPlayer;
struct BaseArgs;

class TipsManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxPlayers = 5;
    static constexpr uint32_t kActionDisableTips = 0x9B72C167;
    static constexpr uint32_t kActionIncrementTipsCount = 0xF09773C4;
    static constexpr uint32_t kActionSetTipsCannotBeShown = 0x4B6E0BDB;
    static constexpr uint32_t kActionSetTipsCanBeShown = 0x6B01EE66;

    static inline TipsPlayer* smPlayerData[kMaxPlayers] = {};
    static inline uint32_t smuiPlayerCount = 0;
    static inline TipsPlayer* smpTipsPlayingFromTipPlayer = nullptr;
    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;

    explicit TipsManager(const BaseArgs* args);
    ~TipsManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

private:
    static void Forward(TipsPlayer& player, const BaseArgs& action);

    // This object took smhMyHandle; a second manager never clears it.
    bool mbIsTheInstance = false;
};

BaseObject* GLInstanciateTipsManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
