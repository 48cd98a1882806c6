// A level object shown as a 3D model inside a copy of a HUD window: level
// scripts set the window up once, then show and hide it by message.
#pragma once

#include <array>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/HUD.h"

class HUDPrompt3D : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_HIDDEN = 0,
        STATE_IDLE = 1, // shown
        STATE_COUNT,
    };

    // Arguments.
    static constexpr uint32_t kModelScaleOffset = 12;

    static constexpr uint32_t kMsgAppear = 0x049B34B5u;     // bool
    static constexpr uint32_t kMsgVisibility = 0x4C465AB4u; // bool
    static constexpr uint32_t kMsgShow = 0x54F6611Au;
    static constexpr uint32_t kMsgHide = 0xC204DB85u;
    static constexpr uint32_t kMsgSetUp = 0x55E882F6u;    // SetUp_MsgData
    static constexpr uint32_t kMsgActivate = 0x705598E1u; // bool: its HUD table entry
    static constexpr uint32_t kMsgDestroy = 0xB2A2FF80u;
    static constexpr uint32_t kMsgGetWindow = 0xFBCF4EEDu; // out HUDWndHandle

    struct SetUp_MsgData {
        uint8_t mucPromptType;
        uint8_t mucEntry;
        uint32_t muiTemplateWindow;
    };

    static constexpr uint8_t kDefaultPromptType = 1;
    static constexpr uint32_t kPromptTypeCount = 256; // every u8 type has its slot
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    // The first named prompt object and how many named ones live.
    static inline GameObjHandle smhObjMe = kNoGameObjHandle;
    static inline uint32_t smuiObjMeRefCount = 0;
    // The object that set itself up for each prompt type.
    using PromptTypeTable = std::array<GameObjHandle, kPromptTypeCount>;
    static constexpr PromptTypeTable EmptyPromptTypeTable()
    {
        PromptTypeTable table{};
        table.fill(kNoGameObjHandle);
        return table;
    }
    static inline PromptTypeTable smPromptTypeObj = EmptyPromptTypeTable();

    explicit HUDPrompt3D(const BaseArgs* args);
    ~HUDPrompt3D() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    const HUD& GetPromptWindow() const { return mPrompt; }
    uint8_t GetPromptType() const { return mucPromptType; }
    uint8_t GetEntry() const { return mucEntry; }

private:
    void SetVisibility(bool visible);
    void SetUpPromptWindow();
    void DestroyWindows();
    bool IsNamed() const;

    GameObjHandle mhSelf = kNoGameObjHandle;
    HUD mPrompt;
    HUD mSecond;
    uint8_t mucPromptType = kDefaultPromptType;
    uint8_t mucEntry;
    uint32_t muiTemplateWindow = kNoName;
    bool mbCounted = false;
};

BaseObject* GLInstanciateHUDPrompt3D(const BaseArgs* args, uint32_t* first, uint32_t* second);
