// The sample game's front screen, until the game's front end is written:
// once the start-up asks for the front screen it waits for START, then has
// the save game manager load the save, continues the first slot that holds
// a game (at its checkpoint's section) or starts a new game in slot 0, turns
// automatic saving on and sends the streaming manager to the level's
// section. It also answers the save game manager's error pop-ups as a
// player who keeps the file would ("no"), and remembers their kinds.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class SampleFrontScreen : public BaseLogic {
public:
    static constexpr uint32_t kMaxPopups = 4;

    explicit SampleFrontScreen(const BaseArgs* args);
    ~SampleFrontScreen() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    bool IsShown() const { return mbShown; }
    // The pop-ups answered, in order (at most kMaxPopups kept).
    uint32_t GetPopupCount() const { return muiPopupCount; }
    uint8_t GetPopupKind(uint32_t index) const
    {
        BU_ASSERT(index < muiPopupCount && index < kMaxPopups, "a pop-up kind not kept");
        return maucPopupKinds[index];
    }

private:
    void Update(float step);
    void RequestLoad();
    void LoadDone();
    void AnswerPopup(const void* data);

    GameObjHandle mhSelf = kNoGameObjHandle;
    unsigned int muiInputMaskKey = 0;
    uint32_t muiPopupCount = 0;
    uint8_t maucPopupKinds[kMaxPopups] = {};
    bool mbShown = false;
    bool mbLoading = false;
    bool mbStarted = false;
};
