// The message redirector placed in cutscenes: besides forwarding messages,
// it turns a cutscene hit into a real hit on the hero whose damage follows
// the difficulty but never kills, and shows or removes the cutscene's
// button prompt.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Util/RedirectionObj.h"

struct BaseArgs;
struct HitData;

class CutsceneHitRedirectorObj : public RedirectionObj {
public:
    static constexpr uint32_t kMsgCutsceneHit = 0xB77CB4E3; // optional animation-event record
    static constexpr uint32_t kMsgShowPrompt = 0x28D7AC36;  // u32 prompt kind
    static constexpr uint32_t kMsgRemovePrompt = 0x0B9219A2;

    // The hit block, reached through the u16 offset at this field.
    static constexpr size_t kArgHitBlock = 24;
    static constexpr size_t kBlockType = 12;
    static constexpr size_t kBlockElement = 16;
    static constexpr size_t kBlockSetting1 = 20;
    static constexpr size_t kBlockSetting2 = 24;
    static constexpr size_t kBlockSetting3 = 28;
    static constexpr size_t kBlockDamage = 32;
    // The animation-event record: its hit type, and its damage per
    // difficulty level as an array of s32.
    static constexpr size_t kEventType = 12;
    static constexpr size_t kEventDamage = 16;
    static constexpr uint32_t kDifficultyState = 1;

    // The prompt the cutscene uses, and the text of each kind.
    static constexpr uint32_t kPromptAction = 9;
    static constexpr uint32_t kPromptDisplayKind = 1;
    static constexpr uint32_t kPromptNoSecondText = 0xFFFFFFFFu;
    static constexpr uint32_t kPromptFlags = 16;
    static constexpr uint32_t kPromptKindCount = 4;
    static constexpr uint32_t kPromptTexts[kPromptKindCount] = {0x946488EE, 0x49F2516B, 0xA7F624DC, 0x1A3C4812};

    explicit CutsceneHitRedirectorObj(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;

private:
    const BaseArgs* HitBlock() const;
    void HitHero(const BaseArgs* event);
    void ShowPrompt(uint32_t kind);
    void RemovePrompt();
};

BaseObject* GLInstanciateCutsceneHitRedirectorObj(const BaseArgs* args, uint32_t* first, uint32_t* second);
