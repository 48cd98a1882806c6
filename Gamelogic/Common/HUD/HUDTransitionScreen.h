// The full-screen colour layer that covers the picture and uncovers it
// again. Up to 8 queued transitions overlap: the screen fades in over the
// in time of the nearest coverage, stays until every transition has reached
// its fade-out, shows the colour of the highest priority and tells each
// requester when the screen is covered and when its transition has ended.
// Registered in entry 0 of the HUD manager's table.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/BaseHUDElement.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreenWorkData.h"

class HUDTransitionScreen : public BaseHUDElement {
public:
    static constexpr uint32_t kWindowName = 0x691310B2u;
    static constexpr uint32_t kMaxTransitions = 8;
    // To the requester, payload u32 1.
    static constexpr uint32_t kMsgCovered = 0xB334132Fu;
    static constexpr uint32_t kMsgEnded = 0x69D10641u;
    // Parameter block of the event resource: the two action lists.
    static constexpr uint32_t kCoveredActionsOffset = 12;
    static constexpr uint32_t kEndedActionsOffset = 16;
    static constexpr unsigned int kNoBusyFlag = 0xFFFFFFFFu;

    explicit HUDTransitionScreen(const BaseArgs* args) : BaseHUDElement(args) {}
    ~HUDTransitionScreen() override = default;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Appear(bool animate) override;
    void EndDisappear() override;
    void UpdateImp(float dt) override;
    float GetFadeTime() override;
    void UpdateFadeOut(float dt) override;
    void SetElementAlpha(float alpha) override;

    // The times and colour of the named transition parameter block; false,
    // with transition unchanged, when the block is missing or too short.
    static bool ReadParamBlock(uint32_t blockCRC, HUDTransitionScreenData& transition);
    // Queues the transition on the screen in entry 0 of the HUD table.
    static void Request(HUDTransitionScreenData& transition);

    // False, with nothing queued, when 8 transitions are queued already.
    bool AddTransitionScreen(const HUDTransitionScreenData* data);

    uint32_t GetCount() const { return muiCount; }
    const HUDTransitionScreenWorkData& GetTransition(uint32_t index) const;
    float GetTransitionTimer() const { return mfTransitionTimer; }

private:
    // The queued transition with the highest priority (the later of equals).
    const HUDTransitionScreenWorkData* Strongest() const;
    void ApplyColour();
    void Cover(HUDTransitionScreenWorkData& transition);
    void End(HUDTransitionScreenWorkData& transition);
    void FireEventList(const HUDTransitionScreenWorkData& transition, uint32_t offset) const;
    void ChooseFadeOutTime();
    void ChooseFadeInTime();

    HUDTransitionScreenWorkData maTransitions[kMaxTransitions];
    uint32_t muiCount = 0;
    unsigned int muiBusyFlag = kNoBusyFlag;
    float mfFadeTime = 0.0f;
    float mfSavedTimer = 0.0f;
};

BaseObject* GLInstanciateHUDTransitionScreen(const BaseArgs* args, uint32_t* first, uint32_t* second);
