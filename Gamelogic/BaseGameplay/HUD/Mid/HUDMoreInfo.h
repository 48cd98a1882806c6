// The information page of a level chosen on the city map: its photo
// challenges and collectible counts. Closing it tells the map.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/HUD/Mid/HUDInfoPage.h"

// Specialises the information page for one level, taken from the opening message, with count
// windows that are bound at set-up and refilled on each successful Open. It uses a single root
// window and moves nothing to the lower screen.
class HUDMoreInfo : public HUDInfoPage {
public:
    static constexpr uint32_t kRootName = 0xF2FB7C4Du;
    static constexpr uint32_t kPhotosName = 0x41AF638Du;
    // The order must match the type order used by FillCounts, so entry 1 is the window for type 3.
    static constexpr uint32_t kCollectibleNames[kCollectibleTexts] = {0xE35AABE6u, 0x5571BA56u, 0x825CA4DEu,
                                                                      0x76C63F9Bu};
    static constexpr uint32_t kMsgExitMoreInfo = 0x51AFA968u;
    static constexpr unsigned int kMoreInfoPausableMask = 0;

    explicit HUDMoreInfo(const BaseArgs* args);

    void PostInit() override;
    void ExitOutro(uint32_t next) override;

    uint32_t GetLevel() const { return muiLevel; }

protected:
    bool Open(void* data) override;
    void OutroDone() override;
    unsigned int PausableMask() const override { return kMoreInfoPausableMask; }
    bool ActivatesAtSetUp() const override { return true; }

private:
    HUD mPhotos;
    HUD maCollectibles[kCollectibleTexts];
    uint32_t muiLevel = 0;
};

BaseObject* GLInstanciateHUDMoreInfo(const BaseArgs* args, uint32_t* first, uint32_t* second);
