// The sample game's flow around its front end: once the start-up asks for
// the front screen it declares the level's section and the front screen's
// to the streaming manager, so that the main menu's story start can go to
// the level and a quit from the level back to the front end; when the level's
// section becomes current it unloads the front-end package, whose screens
// and input mask have no part in play. The sample game keeps automatic
// saving on once the player has passed the title, also when the load found
// no file (a first game saves to a new one) or refused one (whose saves
// stay refused, the file kept). It also answers the save game
// manager's error pop-ups as a player who keeps the file would ("no"), and
// remembers their kinds. The main menu's vigilante mode is a level of its
// own that the level manager loads while the front end kills itself; the
// sample's front end is the package the legal screens load, which the
// level manager does not hold, so this drops it as the mode is asked for
// and brings it back (its control opens on the main menu) once the mode's
// level is killed.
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
    void DeclareSections();
    void SectionCurrent(const void* data);
    void AnswerPopup(const void* data);
    void FollowVigilante();

    GameObjHandle mhSelf = kNoGameObjHandle;
    unsigned int muiInputMaskKey = 0;
    uint32_t muiPopupCount = 0;
    uint8_t maucPopupKinds[kMaxPopups] = {};
    bool mbShown = false;
    bool mbSavingKept = false;
    // The vigilante mode's level is asked for: the front end is dropped.
    bool mbInVigilante = false;
};
