// The touch cursor: a HUD window that follows the stylus on the lower
// screen. Users ask for it with counted requests and give it back with
// releases; it can be forced on or off over the count. Each release puts
// the window's own texture and colour back after users changed them.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Main/Math/BXVector4.h"

struct BaseArgs;

class Cursor : public BaseLogic {
public:
    static constexpr uint32_t kStateActive = 0;
    // Argument offset of the cursor window's name hash.
    static constexpr uint32_t kArgWindow = 12;
    static constexpr uint32_t kHUDEntry = 38;
    static constexpr uint32_t kHUDStateMask = 0x1;
    static constexpr unsigned int kGroupMask = 4;

    static constexpr uint32_t kMsgRequest = 0xA1CB9E3Eu;
    static constexpr uint32_t kMsgRelease = 0x9FF8D327u;
    static constexpr uint32_t kMsgReset = 0x4ABB69D8u;
    static constexpr uint32_t kMsgForceOn = 0x56BFF615u;
    static constexpr uint32_t kMsgForceOff = 0xAAE13050u;
    static constexpr uint32_t kMsgEndForcing = 0x1B18A12Fu;
    static constexpr uint32_t kMsgIsForced = 0xAD081915u;  // byte to fill
    static constexpr uint32_t kMsgGetHUDCRC = 0xF81760F8u; // u32 to fill

    explicit Cursor(const BaseArgs* args);
    ~Cursor() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void EnterActive(uint32_t other);
    void UpdateActive(float dt);
    void ExitActive(uint32_t other);

    int32_t GetRequestCount() const { return miRequestCount; }
    bool IsForced() const { return mbForced; }
    const HUD& GetHUD() const { return mHud; }

private:
    void SwitchOn();
    void SwitchOff();
    void Release();
    uint32_t WindowCRC() const;

    HUD mHud;
    float mfPointerX = 0.0f;
    float mfPointerY = 0.0f;
    float mfWidth = 0.0f;
    float mfHeight = 0.0f;
    ResourceHandle mhDefaultTexture = kNoResourceHandle;
    BXVector4 mDefaultColour;
    int32_t miRequestCount = 0;
    bool mbForced = false;
};

BaseObject* GLInstanciateCursor(const BaseArgs* args, uint32_t* first, uint32_t* second);
