// The difficulty selection of a new game: three difficulties, the middle
// one highlighted first. Confirming prepares a new game in the save slot
// the save select chose (new-game data, the first section and checkpoint,
// the difficulty), commits and saves it, and opens the main menu once the
// save has finished.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct BaseArgs;

class HUDDifficultySelection : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_OUTRO = 2,
        STATE_COUNT = 3,
    };

    static constexpr uint32_t kDifficultyCount = 3;
    static constexpr uint32_t kDefaultDifficulty = 1;
    // One touch area per option window, then one per icon.
    static constexpr uint32_t kAreaCount = 2 * kDifficultyCount;

    static constexpr uint32_t kPanelName = 0x175B7B95u;
    static constexpr uint32_t kHighlightName = 0xF3F29C18u;
    static constexpr uint32_t kOptionNames[kDifficultyCount] = {0xAC90E3E0u, 0x7FC94829u, 0x1F54A253u};
    static constexpr uint32_t kIconNames[kDifficultyCount] = {0x2E5D8510u, 0xA102B777u, 0x8C6618E8u};
    static constexpr uint32_t kHighlightedTextures[kDifficultyCount] = {0xF1F0D4ABu, 0xA767BE8Fu, 0x0F341399u};
    static constexpr uint32_t kNormalTextures[kDifficultyCount] = {0xDFBDB88Eu, 0x09A5260Du, 0xE4ECC530u};
    static constexpr uint32_t kAreaNames[kAreaCount] = {0xCC9A86A8u, 0x37FAC337u, 0x0A51A533u,
                                                        0x09424FA9u, 0xCC594DBAu, 0xCF896C32u};

    // Where a new game starts: the first story level, then the section and
    // checkpoint the story opens with.
    static constexpr uint32_t kNewGameLevel = 2;
    static constexpr uint32_t kNewGameSection = 16;
    static constexpr uint32_t kNewGameCheckpoint = 53;

    explicit HUDDifficultySelection(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void SetAnimParams(bool fromRight, bool exit);
    void TriggerNextMenu(GameObjHandle target);

    uint32_t GetSaveSlot() const { return muiSaveSlot; }
    bool IsSaveFinished() const { return mbSaveFinished; }

    // The difficulty shown, kept while another screen is open.
    static inline uint32_t smuiCurSelected = 0xFFFFFFFFu;

private:
    void SetHighlight(uint32_t difficulty);
    void ResetHighlight();
    void ConfirmDifficulty();
    void PrepareNewGame();
    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t next);

    AnimatedHUD mPanel;
    BXVector2 mvPanelHome{0.0f, 0.0f};
    HUD mHighlight;
    HUD maOptions[kDifficultyCount];
    HUD maIcons[kDifficultyCount];
    ResourceHandle mahHighlightedTextures[kDifficultyCount] = {kNoResourceHandle, kNoResourceHandle,
                                                               kNoResourceHandle};
    ResourceHandle mahNormalTextures[kDifficultyCount] = {kNoResourceHandle, kNoResourceHandle, kNoResourceHandle};
    GameObjHandle mhNextScreen = kNoGameObjHandle;
    bool mbResetHighlight = false;
    uint32_t muiSaveSlot = 0;
    const BaseArgs* mpMenuSounds = nullptr;
    float mfRepeatTimer = 0.0f;
    bool mbSaveFinished = true;
};

BaseObject* GLInstanciateHUDDifficultySelection(const BaseArgs* args, uint32_t* first, uint32_t* second);
