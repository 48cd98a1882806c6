// The platform-neutral input manager: turns the engine's hardware values
// into the game's 88 logic inputs once per frame (engine message 11), binds
// the controls, forces logic inputs on request and writes the button-glyph
// texts of the input tags. One player, one input map; every table is a
// class static.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Input/INInputMgrBase.h"
#include "Gamelogic/API/BaseObject.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/ForceInputData.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/GetFontData.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/HWInputData.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/InputMapItem.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/InputTag.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/LogicInput.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/PlayerInputData.h"

struct BaseArgs;

using InputUpdate_MsgData = INInputMsgData;

enum ControlPresets_e : uint32_t {
    CONTROLPRESET_0 = 0,
    // Recorded after an input map was applied by message.
    CONTROLPRESET_CUSTOM = 2,
};

class InputManager : public BaseObject {
public:
    static constexpr uint32_t kLogicInputCount = 88;
    static constexpr uint32_t kFirstGameSpecificLogicInput = 51;
    static constexpr uint32_t kHWInputDataBufferSize = 300;
    static constexpr uint32_t kInputMapElementCount = 36;
    static constexpr uint32_t kPlayerCount = 1;
    static constexpr uint32_t kTagCount = 53;
    static constexpr uint32_t kAllContexts = 0xFFFFFFFFu;

    static constexpr uint32_t kMsgInputUpdate = INInputMgrBase::kMsgInputUpdate;
    static constexpr uint32_t kMsgConsoleOverlay = 78;           // ConsoleOverlayUpdate_MsgData
    static constexpr uint32_t kMsgForceInput = 0xA52ED4BD;       // ForceInputData
    static constexpr uint32_t kMsgGetFont = 0xA9CB8503;          // GetFontData
    static constexpr uint32_t kMsgApplyInputMap = 0xB68CBF48;    // ApplyInputMap_MsgData
    static constexpr uint32_t kMsgSetFontTagValues = 0x0BD69B52; // none
    static constexpr uint32_t kMsgInvalidateLockedPad = 0x295C3666;
    static constexpr uint32_t kMsgLoadControlPreset = 0xBE965033; // LoadControlPreset_MsgData
    // The object whose handle is kept at Init (type 257).
    static constexpr uint32_t kButtonHelperName = 0x3242AB08;
    // The localised text of a logic input without a binding.
    static constexpr uint32_t kUnboundTextId = 0x93F5C0CD;
    static constexpr char16_t kTagSeparator = u'+';

    struct ApplyInputMap_MsgData {
        uint32_t muiPlayer;
        uint32_t muiUnused;
        const InputMapItem* mpMap;
        // Non-zero: apply the map last applied instead.
        uint32_t muiUseCurrentMap;
    };

    // Message 78: the system overlay was shown or hidden.
    struct ConsoleOverlayUpdate_MsgData {
        uint8_t mbShown;
    };

    struct LoadControlPreset_MsgData {
        uint32_t muiPlayer;
        uint8_t mucPreset;
    };

    explicit InputManager(const BaseArgs* args);
    ~InputManager() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    virtual void InitBaseInputContexts();
    virtual void InitGameInputContexts();
    virtual void UpdateSpecificInput(unsigned int player, InputUpdate_MsgData* message);
    virtual float CheckHWInputValue(unsigned int player, InputUpdate_MsgData* message, HWInputData* input,
                                    unsigned int logicInput);
    virtual float CheckHWInputValueMediaShake(unsigned int player, InputUpdate_MsgData* message, HWInputData* input,
                                              unsigned int logicInput);
    virtual bool CanUpdatePads();
    virtual bool CheckAllPads();
    virtual void UpdateLockedPad(InputUpdate_MsgData* message);
    virtual bool IsInputToLockPad(InputUpdate_MsgData* message, unsigned int pad, unsigned int input);
    virtual void InvalidateLockedPadEx();
    virtual void OnPadDisconnect(unsigned int player, unsigned int pad, unsigned int reason);
    virtual void OnPadReconnect(unsigned int player, unsigned int pad, unsigned int reason);
    virtual void LoadControlPreset(unsigned int player, ControlPresets_e preset) = 0;
    virtual void UpdateConsoleOverlay(ConsoleOverlayUpdate_MsgData* message);
    virtual void SetFontTagValues();
    virtual void GetFont(GetFontData* data);

    // Posts the force to the input manager: it takes effect at the next
    // input update.
    static void ForceInput(ForceInputData& data);
    // The glyph text of the logic input's first binding, at most
    // InputTag::kTextUnits units with the terminator.
    static void CreateInputTag(char16_t* text, unsigned int logicInput, bool spaced, char16_t separator);
    // The glyph of one hardware input of a binding, asked of the manager;
    // 0 for an input that does not exist.
    static uint16_t GetLogicInputFontID(unsigned int logicInput, unsigned int map, unsigned int player,
                                        unsigned int binding, unsigned int element);
    // Appends a binding; false, with nothing changed, for a logic input,
    // player or map out of range, a fifth binding or a full pool.
    static bool AddBindingSingleInput(unsigned int player, unsigned int map, unsigned int logicInput,
                                      InputManagerMedia_e medium, unsigned int id, unsigned short flags,
                                      float threshold, float scale, float, float);
    static bool AddBindingMultiInput(unsigned int player, unsigned int map, unsigned int logicInput,
                                     const HWInputData* inputs, unsigned char count, unsigned short logicInputFlags);
    static void ApplyInputMap(const InputMapItem* items, unsigned int player, unsigned int map);
    static void FlushAllGameSpecificLogicInput(unsigned int player);

    // The logic input of the only map, null out of range.
    static LogicInput* GetLogicInput(unsigned int player, unsigned int map, unsigned int logicInput);

    static inline LogicInput smLogicInputs[kLogicInputCount];
    static inline HWInputData smHWInputDataBuffer[kHWInputDataBufferSize];
    static inline uint32_t smuiHWInputDataBufferIndex = 0;
    static inline uint32_t smuiGameSpecificLogicInputStartIndex = 0;
    static inline InputMapItem smCurrentInputMap[kInputMapElementCount];
    static const int32_t kiElementToLI[kInputMapElementCount];
    static inline PlayerInputData smPlayerInputData;
    static inline PadInfo smPadInfo;
    static inline uint32_t smuiLogicInputCount = kLogicInputCount;
    static inline uint32_t smuiPlayerCurrentInputMapIndex = 0;
    static inline uint8_t smuiPlayerCurrentControlPreset[kPlayerCount] = {};
    static inline uint32_t smuiPresetCount = 1;
    static inline bool smbUseExclusivePads = false;
    static inline GameObjHandle smuiMyObjHandle = kNoGameObjHandle;
    static inline GameObjHandle smuiButtonHelperObjHandle = kNoGameObjHandle;
    static InputTag sTagList[kTagCount];

protected:
    // Message 11: every logic input's value into the message's array.
    void UpdateInput(InputUpdate_MsgData* message);
    float CalculateLIValueFromBindings(unsigned int player, InputUpdate_MsgData* message, unsigned int logicInput);
    // The FORCEINPUT handler; a record out of range is ignored.
    static void ApplyForce(const ForceInputData& data);
    // Message 0xB68CBF48; a player out of range or no map is ignored.
    void ApplyInputMapMessage(const ApplyInputMap_MsgData& data);
    // Appends a binding of count records; false, with nothing changed, for
    // no logic input, a fifth binding or a full pool.
    static bool AppendBinding(LogicInput* target, const HWInputData* inputs, uint32_t count);
    // Writes the tags' texts and hands them to the HUD.
    static void SetTagValues(InputTag* tags, uint32_t count);

    bool mbAllPads = false;
    // This object's handle, to leave the static alone when another
    // manager took it.
    GameObjHandle mhSelf = kNoGameObjHandle;
};
