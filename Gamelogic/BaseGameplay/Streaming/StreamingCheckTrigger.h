// Waits, once triggered, until the current section's packages are all
// streamed in, then activates the section's on-request packages and fires
// its action list, optionally showing the loading screen meanwhile. A
// respawn cancels the wait.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class StreamingCheckTrigger : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    // Argument record.
    static constexpr size_t kLoadingScreenOffset = 12; // u32, nonzero: show the loading screen while waiting
    static constexpr size_t kReadyListOffset = 16;     // action list

    static constexpr uint32_t kActionStart = 0x6F149065;
    static constexpr uint32_t kMsgRespawnPreparation = 0x2DE0D24C;
    static constexpr uint32_t kGroupRespawnPreparation = 0x4000;
    // The loading screen (a plain object) and what it is told.
    static constexpr uint32_t kLoadingScreenName = 0x1734562F;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kNeverPaused = 0;
    static constexpr uint32_t kFirstSection = 1;

    explicit StreamingCheckTrigger(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetSection() const { return muiSection; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float step);
    void ExitActive(uint32_t next);
    bool IsReady() const;
    // Activates the on-request packages, fires the list and leaves the state.
    void Finish();
    bool ShowsLoadingScreen() const;
    void TellLoadingScreen(uint32_t id) const;

    uint32_t muiSection = kFirstSection;
};

BaseObject* GLInstanciateStreamingCheckTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
