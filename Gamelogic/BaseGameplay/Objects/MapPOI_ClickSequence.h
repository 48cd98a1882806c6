// A map point that runs a touch game on the map when activated: for each
// stage the map scrolls to the stage's spot, the player touches its markers
// in order before they fade, and the hero marker rushes along them; after
// the last stage the game is won.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/ClickSequence.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI.h"

struct ActionContext;

class MapPOI_ClickSequence : public MapPOI {
public:
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_MOVE_MAP = 1,
        STATE_ACTIVE = 2,
        STATE_WIN = 3,
        STATE_LOSE = 4,
        STATE_END = 5,
        STATE_COUNT = 6,
    };

    static constexpr uint32_t kArgStages = kArgKindFirst; // block array of stage records
    static constexpr uint32_t kArgOnWinActions = kArgKindFirst + 4;
    static constexpr uint32_t kArgOnLoseActions = kArgKindFirst + 8;
    // Where the kinds of this kind read their own arguments.
    static constexpr uint32_t kArgSequenceKindFirst = kArgKindFirst + 12;

    static constexpr uint32_t kActionButtonTouched = 0xD8AF2529u;
    static constexpr uint32_t kMsgFadeEnded = 0x9881D9BFu;
    // The map scrolls to a stage at twice the hero marker's speed.
    static constexpr float kMoveMapSpeedFactor = 2.0f;
    static constexpr uint32_t kRushRecordWords = 4;
    static constexpr uint32_t kRushValueWord = 3;

    explicit MapPOI_ClickSequence(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    bool OnActivate() override;

    virtual void EnterIdle(uint32_t previous);
    virtual void UpdateIdle(float dt);
    virtual void EnterMoveMap(uint32_t previous);
    virtual void EnterActive(uint32_t previous);
    virtual void UpdateActive(float dt);
    virtual void EnterWin(uint32_t previous);
    virtual void UpdateWin(float dt);
    virtual void ExitWin(uint32_t next);
    virtual void EnterLose(uint32_t previous);
    virtual void UpdateLose(float dt);
    virtual void ExitLose(uint32_t next);
    virtual void EnterEnd(uint32_t previous);
    virtual void UpdateEnd(float dt);

    uint8_t GetStage() const { return mucStage; }
    const ClickSequence& GetSequence() const { return mSequence; }
    bool IsStarted() const { return mbStarted; }
    bool IsRushing() const { return mbRushing; }
    float GetRushValue() const;

protected:
    MapPOI_ClickSequence(uint32_t stateCount, const BaseArgs* args);
    uint32_t StageCount() const;
    const BaseArgs* Stage(uint32_t index) const;
    // The hero marker rushes to the marker at the rush index.
    void RushToMarker();
    static void ClearReply(void* data);

    uint8_t mucStage = 0;
    ClickSequence mSequence;
    uint32_t mauiRushRecord[kRushRecordWords] = {};
    bool mbStarted = false;
    bool mbRushing = false;
};
