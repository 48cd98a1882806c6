// The hero's danger-sense tingle: any code requests a tingle of a kind
// through ActivateFX; the single tingle object keeps up to eight requests,
// shows the most important one as an effect on the hero (once, blinking or
// steady) and slows the world while one is shown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

namespace Enums {
// In rising importance; NONE marks no tingle.
enum ArkelSenseTingleType_e : uint32_t {
    ARKELSENSETINGLE_ONCE = 0,
    ARKELSENSETINGLE_BLINK = 1,
    ARKELSENSETINGLE_STEADY = 2,
    ARKELSENSETINGLE_NONE = 3,
};
enum ArkelSenseTingleColor_e : uint32_t {
    ARKELSENSETINGLECOLOR_0 = 0,
    ARKELSENSETINGLECOLOR_1 = 1,
};
} // namespace Enums

class ArkelSenseTingle : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_ACTIVE = 1,
        STATE_COUNT = 2,
    };

    static constexpr uint32_t kSlotCount = 8;
    static constexpr uint32_t kTemplateCount = 2;
    static constexpr uint32_t kFreeHandle = 0;
    static constexpr uint32_t kRefused = 0xFFFFFFFFu;
    static constexpr uint32_t kDropped = 0;
    // The handle after which the count starts again.
    static constexpr uint32_t kLastHandleBeforeWrap = 0xFFFFFFFEu;
    static constexpr float kDefaultOnTime = 2.0f;
    static constexpr float kDefaultOffTime = 0.5f;
    static constexpr uint32_t kGroupId = 37;
    // The world's time scale while a tingle shows; it holds until stopped.
    static constexpr float kWorldTimeScale = 0.75f;
    static constexpr float kTimeScaleBlend = 1e-6f;
    static constexpr float kTimeScaleHold = 315360000.0f;
    static constexpr float kHeroTimeScale = 1.0f;
    // The hero's skeleton entry the effect is attached to.
    static constexpr uint32_t kHeroBoneEntry = 2;

    // Argument record: templates {+12 u32 emitter name hash}.
    static constexpr size_t kArgTemplates = 12;
    static constexpr size_t kTemplateName = 12;

    static constexpr uint32_t kActionStart = 0x2BC472EC; // {+12 u32 force, +16 u32 colour}
    static constexpr size_t kActionForce = 12;
    static constexpr size_t kActionColour = 16;
    static constexpr uint32_t kActionEnd = 0x15424310;
    static constexpr uint32_t kMsgSetTimes = 0xF0E109C0; // {f32 on, f32 off}
    static constexpr uint32_t kMsgResetBaseEffect = 0x26E8D354;
    // To the hero, u32 replies: refuses unforced tingles; spawn no effect now.
    static constexpr uint32_t kMsgHeroRefusesTingle = 0x9763B1AF;
    static constexpr uint32_t kMsgHeroHoldsEffect = 0xE3F71453;
    // To the effect.
    static constexpr uint32_t kMsgEndEffect = 0x84016984;

    struct Times_MsgData {
        float mfOnTime;
        float mfOffTime;
    };

    static inline bool smbForceDisableTingleFX = false;
    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;
    static inline uint32_t smuiLastHandle = 0;
    static inline uint32_t smuiCurrentHandle = kFreeHandle;
    static inline uint32_t smuiCurrentType = Enums::ARKELSENSETINGLE_NONE;
    static inline GameObjHandle smuiTingleFX = kNoGameObjHandle;
    static inline GameObjHandle smuiBaseTingleFX = kNoGameObjHandle;
    static inline uint32_t smuiActionHandle = kFreeHandle;
    static inline GameObjHandle mhTingleVFX[kTemplateCount] = {kNoGameObjHandle, kNoGameObjHandle};
    static inline uint32_t smuiTypes[kSlotCount] = {};
    static inline uint32_t smuiHandles[kSlotCount] = {};

    explicit ArkelSenseTingle(const BaseArgs* args);
    ~ArkelSenseTingle() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // The request's handle; kRefused when tingles are off or the hero
    // refuses, kDropped for a once-request while a tingle shows.
    static uint32_t ActivateFX(Enums::ArkelSenseTingleType_e kind, bool force, Enums::ArkelSenseTingleColor_e colour);
    // Ends the request; the most important remaining one shows.
    static void DeactivateFX(uint32_t handle);
    // Empties every slot and forgets the shown and the data-driven request.
    static void ClearRequests();

    float GetOnTime() const { return mfOnTime; }
    float GetOffTime() const { return mfOffTime; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void ExitActive(uint32_t next);
    void StartFromData(const BaseArgs& action);

    static void SetBaseEffect(uint32_t colour);
    static bool IsRefused(bool force);
    static uint32_t NextHandle();
    static void AddRequest(uint32_t kind, uint32_t handle);
    static uint32_t AskHero(uint32_t id);
    static void SpawnEffect();
    static void EndEffect();

    float mfOnTime = kDefaultOnTime;
    float mfOffTime = kDefaultOffTime;
    float mfPhaseTime = 0.0f;
    uint32_t muiLastType = Enums::ARKELSENSETINGLE_NONE;
    GameObjHandle mhSelf;
};

BaseObject* GLInstanciateArkelSenseTingle(const BaseArgs* args, uint32_t* first, uint32_t* second);
