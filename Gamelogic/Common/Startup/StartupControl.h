// The first logic object of the main package: it sets the game's global
// settings, loads the boot package and activates it once loaded, then
// removes itself.
#pragma once

#include <cstdint>

#include "Gamelogic/API/BaseObject.h"

struct BaseArgs;

class StartupControl : public BaseObject {
public:
    static constexpr uint16_t kBootPackage = 7;
    static constexpr uint32_t kLoadFlagPackages[] = {5, 6, 8};
    static constexpr uint32_t kLoadFlag = 1;
    static constexpr char kDebugPropertyFile[] = "D:/DebugVars.txt";
    static constexpr char kGameName[] = "KVR300";
    static constexpr uint32_t kDefaultTextStyle = 0xF16CC850;
    static constexpr float kWorldLowestLimit = -1000.0f;
    static constexpr uint32_t kLODBlock = 0x79286601;
    static constexpr uint32_t kLODTransitionTimeOffset = 36;
    static constexpr float kDefaultDisplayAdjustment = 0.0f;
    // The HUD tags shown empty, and the one shown as a no-break space.
    static constexpr const char16_t* kEmptyTags[] = {u"MENUSELECT", u"MENUOPT1", u"MENUBACK", u"MENUSTART"};
    static constexpr char16_t kSpaceTag[] = u"SPACE";
    static constexpr char16_t kNoBreakSpace[] = u"\u00A0";

    explicit StartupControl(const BaseArgs* args);

    void Init() override;
    void PostInit() override;

private:
    enum State_e : uint32_t {
        STATE_STARTING_UP_GAME = 0,
        STATE_COUNT = 1,
    };

    void EnterStartingUpGame(uint32_t previous);
    void UpdateStartingUpGame(float dt);

    uint16_t muiPackage = kBootPackage;
};

BaseObject* GLInstanciateStartupControl(const BaseArgs* args, uint32_t* first, uint32_t* second);
