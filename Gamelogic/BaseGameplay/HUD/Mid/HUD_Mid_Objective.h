// The objective page: the current sub-objective, the level's photo
// challenges and its collectible counts. It waits between visits and
// refreshes its sub-objective every two seconds.
#pragma once

#include <cstdint>

#include "Engine/Package/StringHandle.h"
#include "Gamelogic/BaseGameplay/HUD/Mid/HUDInfoPage.h"

class HUD_Mid_Objective : public HUDInfoPage {
public:
    static constexpr uint32_t kRootName = 0xDA4536A6u;
    static constexpr uint32_t kObjectiveName = 0xBB2230F9u;
    static constexpr uint32_t kPhotosName = 0xE9964943u;
    static constexpr uint32_t kCollectibleNames[kCollectibleTexts] = {0x0E189B25u, 0x1DFAEED6u, 0x4918CF18u,
                                                                      0x2DD70AE4u};
    static constexpr uint32_t kTrackerName = 0x0D34A52Au;
    static constexpr uint32_t kMsgHasNewObjective = 0xD3565E0Au; // bool out
    static constexpr float kRefreshTime = 2.0f;

    explicit HUD_Mid_Objective(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void EnterActive(uint32_t previous) override;
    void ExitOutro(uint32_t next) override;
    void EnterWait(uint32_t previous);
    void UpdateWait(float dt);

    StringHandle GetObjectiveString() const { return mhObjective; }

protected:
    bool Open(void* data) override;
    void OutroDone() override;
    bool ActivatesAtSetUp() const override { return true; }

private:
    // The tracker's sub-objective string, or none.
    StringHandle ReadObjective() const;

    HUD mObjectiveText;
    HUD mPhotos;
    HUD maCollectibles[kCollectibleTexts];
    StringHandle mhObjective = kNoName;
    float mfRefreshTimer = 0.0f;
    bool mbNewObjective = false;
};

BaseObject* GLInstanciateHUD_Mid_Objective(const BaseArgs* args, uint32_t* first, uint32_t* second);
