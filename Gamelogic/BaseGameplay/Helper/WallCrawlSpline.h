// A spline the hero crawls along: registered with the crawl-spline
// manager for its whole life (from its Init when it is built before the
// manager), it hands its record to the hero when the
// crawl starts, switches its camera on and off, fires action lists at the
// start and the end of the crawl and blends the speed factor the hero reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Helper/CrawlSplineInfo.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class WallCrawlSpline : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_PENDING = 0,
        STATE_ACTIVE = 1,
        STATE_COUNT = 2,
    };

    // Argument record.
    static constexpr size_t kArgSpeedFactor = 12;    // f32
    static constexpr size_t kArgFlags = 16;          // u32, bits 0 and 1
    static constexpr size_t kArgEndedYes = 20;       // action list
    static constexpr size_t kArgStartedYes = 24;     // action list
    static constexpr size_t kArgStartIsVent = 28;    // u32
    static constexpr size_t kArgCameraSettings = 32; // block {+12 u32 flag, +16 five f32}
    static constexpr size_t kArgEndIsVent = 36;      // u32
    static constexpr size_t kArgStartedNo = 40;      // action list
    static constexpr size_t kArgEndedNo = 44;        // action list
    static constexpr size_t kArgWallIdleYes = 48;    // action list
    static constexpr size_t kArgWallIdleNo = 52;     // action list
    static constexpr size_t kArgOneWay = 56;         // u32, bit 0
    static constexpr uint32_t kArgFlagsMask = 0x3;
    static constexpr uint32_t kArgOneWayMask = 0x1;

    // Camera settings block: flag and five values.
    static constexpr size_t kSettingsFlag = 12;
    static constexpr size_t kSettingsValues = 16;
    static constexpr uint32_t kSettingsValueCount = 5;

    static constexpr uint32_t kCameraName = 0xC8D3D495;
    static constexpr uint32_t kCameraPriority = 8;
    static constexpr uint32_t kCameraLayer = 1;

    static constexpr uint32_t kActionStart = 0xD6385AC9; // {+12 u32 start, +16 inline settings block}
    static constexpr size_t kActionStartField = 12;
    static constexpr size_t kActionSettings = 16;
    static constexpr uint32_t kActionBlendSpeed = 0x5D268223; // {+12 f32 target, +16 f32 duration}
    static constexpr size_t kActionBlendTarget = 12;
    static constexpr size_t kActionBlendDuration = 16;

    // Between the hero and the spline.
    static constexpr uint32_t kMsgStartCrawl = 0x56E9C8CB;     // to the hero: CrawlSplineInfo*
    static constexpr uint32_t kMsgHeroTowardsEnd = 0xEB219355; // u8 in/out
    static constexpr uint32_t kMsgSpeedFactor = 0x6387F56C;    // to the hero: float*
    static constexpr uint32_t kMsgLeave = 0xC47142F8;          // LeaveMsgData
    static constexpr uint32_t kMsgWallIdleDone = 0xF26F4D33;   // u8 which
    // Engine message: the object registers (u8 1) or unregisters (u8 0).
    static constexpr uint32_t kMsgRegister = 86;
    // To the crawl camera: CameraSettings_MsgData.
    static constexpr uint32_t kMsgCameraSettings = 0xE4D0C104;

    struct LeaveMsgData {
        uint8_t mbAsk;
        uint8_t mbReleaseCamera;
    };

    struct CameraSettings_MsgData {
        uint32_t muiFlag;
        float mafValues[kSettingsValueCount];
    };

    explicit WallCrawlSpline(const BaseArgs* args);
    ~WallCrawlSpline() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    const CrawlSplineInfo& GetInfo() const { return mInfo; }
    bool IsRegistered() const { return mbRegistered; }
    bool IsCameraOn() const { return mbCameraOn; }

private:
    void Register(bool on);
    void UpdatePending(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void ExitActive(uint32_t next);
    void Leave(const LeaveMsgData& leave);
    void SendCameraSettings(const BaseArgs* block) const;
    // Asks the hero which way he crawls and fires yes or no.
    void FireByHeroAnswer(size_t yes, size_t no) const;

    // Its first fields are what the hero reads.
    CrawlSplineInfo mInfo;
    float mfBlendElapsed = 0.0f;
    float mfBlendDuration = 0.0f;
    float mfBlendStart = 1.0f;
    float mfBlendTarget = 1.0f;
    bool mbRegistered = false;
    bool mbCameraOn = false;
    bool mbUnregisterCameraOnExit = false;
};

BaseObject* GLInstanciateWallCrawlSpline(const BaseArgs* args, uint32_t* first, uint32_t* second);
