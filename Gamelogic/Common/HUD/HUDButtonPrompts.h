// The in-game button prompt (entry 22 of the HUD manager's table). Gameplay
// objects ask for a prompt at one of ten priorities; the element shows the
// request of the highest filled priority as a hint, a push or a mash
// prompt, and hides once every priority is withdrawn.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Gamelogic/Common/HUD/BaseHUDElement.h"

struct ActionContext;

// A prompt request: passed by value and as the payload of the set message.
struct HUDButtonPromptData {
    static constexpr uint32_t kDefaultPriority = 2;
    static constexpr uint32_t kNoText = 0xFFFFFFFFu;

    uint32_t priority = kDefaultPriority; // 0 to 9, 9 the highest
    uint32_t kind = 0;                    // HUDButtonPrompts::PromptKind_e; others show as push
    StringHandle text = kNoText;
    StringHandle secondText = kNoText;
    uint32_t reserved = 0; // never read
};
static_assert(sizeof(HUDButtonPromptData) == 20);

class HUDButtonPrompts : public BaseHUDElement {
public:
    enum PromptKind_e : uint32_t {
        KIND_HINT = 0,
        KIND_PUSH = 1,
        KIND_MASH = 2,
    };
    // Prompt states run in slot 0; the element's own states in slot 1.
    enum PromptState_e : uint32_t {
        STATE_SHOW_BUTTON_MASH = STATE_COUNT,
        STATE_SHOW_BUTTON_PUSH,
        STATE_SHOW_BUTTON_HINT,
        STATE_HIDE,
        PROMPT_STATE_COUNT,
    };

    static constexpr uint32_t kPriorityCount = 10;
    static constexpr uint32_t kPromptSlot = 0;
    static constexpr uint32_t kElementSlot = 1;
    static constexpr uint32_t kHUDEntry = 22;
    static constexpr uint32_t kBaseWindowName = 0x23A9DBA0u;
    static constexpr uint32_t kTextWindowName = 0xE5697CD7u;
    // Two arguments: the text, then the second text.
    static constexpr uint32_t kTwoTextFormat = 0x30E0AF3Cu;
    // Arguments: name hash of the sound event of push and mash prompts.
    static constexpr uint32_t kSoundOffset = 36;

    static constexpr uint32_t kMsgSetPrompt = 0x11A6948Au;    // HUDButtonPromptData
    static constexpr uint32_t kMsgRemovePrompt = 0xC04A5D15u; // u32 priority; hides on the next update
    static constexpr uint32_t kMsgRemoveNow = 0x845A0489u;    // u32 priority; hides in the same call
    // {priority, kind, text name hash, second text name hash}
    static constexpr uint32_t kActionSetPrompt = 0x0C5E9A9Cu;
    static constexpr uint32_t kActionRemovePrompt = 0x14891527u; // {priority}

    explicit HUDButtonPrompts(const BaseArgs* args);
    ~HUDButtonPrompts() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    void Appear(bool animate) override;
    void Disappear(bool animate) override;

    // Both texts -1 is a removal (priorities of 10 and up do nothing).
    static void AddAction(HUDButtonPromptData prompt);
    static void RemoveAction(uint32_t priority);
    // The localised string of that name, -1 when there is none; requesters
    // build their records with it.
    static StringHandle FindStringFromCRC(uint32_t nameHash);

    const HUDButtonPromptData& GetEntry(uint32_t priority) const;
    int32_t GetCurrentPriority() const { return miCurrentPriority; }
    bool IsPromptShown() const { return mbShown; }

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;

private:
    enum Hide_e : uint32_t { HIDE_LATER, HIDE_NOW };

    void Set(const HUDButtonPromptData& prompt);
    void Reset(uint32_t priority, Hide_e hide);
    void Refresh(Hide_e hide);
    void ShowText(const HUDButtonPromptData& prompt);
    void ClearPromptState();
    void EnterShowWithSound(uint32_t other);
    void EnterHide(uint32_t other);
    void UpdateHide(float step);

    static void Deliver(uint32_t id, void* data, uint32_t size);

    HUDButtonPromptData maPrompts[kPriorityCount];
    bool mbShown = false;
    int32_t miCurrentPriority = -1;
};

// The older contextual-action element (entry 13): its requests go on to
// the button prompts; its own window stays hidden unless a table entry
// holds a text.
class HUDContextualAction : public BaseHUDElement {
public:
    struct Entry {
        uint32_t value = 0;
        StringHandle text = HUDButtonPromptData::kNoText;
    };

    static constexpr uint32_t kHUDEntry = 13;
    static constexpr uint32_t kBaseWindowName = 0xC9EB646Au;
    static constexpr uint32_t kTextWindowName = 0x94E26ECCu;
    // Alternate colour 0 of the text: orange.
    static constexpr uint32_t kAlternateColorSlot = 0;
    static constexpr uint32_t kAlternateColor = 0xFF00AEFFu; // r, g, b, a from the low byte up
    static constexpr float kFadeTime = 0.2f;
    static constexpr uint32_t kSoundBlockName = 0xF4B5D132u;
    static constexpr uint32_t kSoundBlockType = 0x78C3B546u;
    static constexpr uint32_t kShowSoundOffset = 24;

    static constexpr uint32_t kActionAdd = 0x87B0AC7Fu;           // {priority, text name hash}
    static constexpr uint32_t kActionRemove = 0x7ABFF2D7u;        // {priority}
    static constexpr uint32_t kMsgContextualAction = 0xDE0B8BC3u; // {u32 priority, StringHandle}
    static constexpr uint32_t kMsgRefresh = 0x0B3617B2u;
    // In: u32 priority; out: the 8-byte table entry.
    static constexpr uint32_t kMsgGetEntry = 0x4D9A331Eu;

    explicit HUDContextualAction(const BaseArgs* args);
    ~HUDContextualAction() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    float GetFadeTime() override { return kFadeTime; }

    static void ShowCurrentAction();
    static void HideCurrentAction();

    static inline GameObjHandle shHUDContextualAction = kNoGameObjHandle;
    static inline bool sbHideContextualAction = false;

private:
    void Refresh();
    static void Forward(uint32_t priority, StringHandle text);

    HUD mText;
    Entry maEntries[HUDButtonPrompts::kPriorityCount];
    const BaseArgs* mpSoundBlock = nullptr;
};

BaseObject* GLInstanciateHUDButtonPrompts(const BaseArgs* args, uint32_t* first, uint32_t* second);
BaseObject* GLInstanciateHUDContextualAction(const BaseArgs* args, uint32_t* first, uint32_t* second);
