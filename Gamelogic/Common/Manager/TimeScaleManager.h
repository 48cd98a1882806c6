// Decides how fast game time runs. Objects post prioritised requests (a
// target scale reached over a blend-in, held, then left over a blend-out);
// the request on top drives the engine's time scale, the one below takes over
// during the top's blend-out. A request may let the hero (and its direct
// children) run at a scale of its own. The applied scale goes to the sound
// engine as a game parameter in percent, and designer action lists fire when
// slow motion starts and ends.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/TimeScaleRequestData.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

namespace Enums {
// Higher values win; callers use 0, 2, 4 and 5.
enum TimeScalePriority_e : uint32_t {
    TIMESCALEPRIORITY_0 = 0,
    TIMESCALEPRIORITY_1 = 1,
    TIMESCALEPRIORITY_2 = 2,
    TIMESCALEPRIORITY_3 = 3,
    TIMESCALEPRIORITY_4 = 4,
    TIMESCALEPRIORITY_5 = 5,
};
} // namespace Enums

class TimeScaleManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgSetTimeScale = 0x99C58BFF;  // TimeScaleRequestData
    static constexpr uint32_t kMsgStopTimeScale = 0xC6F841DC; // StopTimeScale_MsgData
    static constexpr uint32_t kMsgRemoveRequest = 0xD0C73748; // {u32 key}
    static constexpr uint32_t kMsgRetarget = 0xFE09419F;      // {u32 key, f32 scale}
    static constexpr uint32_t kMsgCancelAll = 0xBBCC852B;
    static constexpr uint32_t kMsgPause = 0x20CE505D;        // {i8 paused}
    static constexpr uint32_t kMsgSetBaseScale = 0xD57AA984; // {f32 base}
    static constexpr uint32_t kMsgGetBaseScale = 0x76D0C411; // f32* out
    // To a request's notify object when the request is removed (the record).
    static constexpr uint32_t kMsgRequestRemoved = 0xEF060755;
    // To the hero: it runs at its own scale / back at the engine's.
    static constexpr uint32_t kMsgHeroOwnScaleOn = 0x4B9F7676;
    static constexpr uint32_t kMsgHeroOwnScaleOff = 0x534DF19C;

    static constexpr uint32_t kMaxRequests = 16;
    static constexpr float kMinScale = 0.0001f;
    static constexpr float kMinBlendTime = 0.000001f;
    static constexpr float kMaxHoldTime = 315360000.0f; // ten years: held until stopped

    // Construction arguments after the header.
    static constexpr uint32_t kSlowMotionStartListOffset = 12;
    static constexpr uint32_t kSlowMotionEndListOffset = 16;
    static constexpr uint32_t kRTPCIdOffset = 20;
    // The game-parameter call: the global sound object, percent, no fade.
    static constexpr GameObjHandle kGlobalSoundObject = kNoGameObjHandle;
    static constexpr uint32_t kRTPCKey = 255;
    static constexpr float kPercent = 100.0f;

    struct StopTimeScale_MsgData {
        GameObjHandle mhKey;
        float mfBlendOut;
        uint32_t muiZero;
    };

    struct Retarget_MsgData {
        GameObjHandle mhKey;
        float mfScale;
    };

    explicit TimeScaleManager(const BaseArgs* args);
    ~TimeScaleManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    static void StartTimeScale(float scale, GameObjHandle key, Enums::TimeScalePriority_e priority, unsigned int flags,
                               float blendIn, float hold, float blendOut, GameObjHandle notify, float heroScale);
    static void StopTimeScale(GameObjHandle key, float blendOut);

    static GameObjHandle smhTimeScaleManager;
    static StaticArray<TimeScaleRequestData, kMaxRequests> smTimeScaleRequestList;
    static bool IsSortedByPriority();

private:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT = 1,
    };

    void UpdateActiveAfterLogic(float step);
    void StartTimeScaleRequest(const TimeScaleRequestData& data);
    void StopTimeScaleRequest(const StopTimeScale_MsgData& stop);
    void RemoveTimeScaleRequestIdx(uint32_t index);
    void Pause(bool paused);
    void SetBaseScale(float base);
    void CancelAll();
    // The scale at the depth's request (the base below the last), engine or hero.
    float CalculateTimeScale(uint32_t depth, bool hero);
    void SetTimeScale(float scale) const;
    // The hero follows the top request: own scale with flag 0x2, else back
    // to the engine's.
    void ApplyTopToHero(const TimeScaleRequestData& top) const;
    void RecordOrigins();
    void FireSlowMotionList(bool start) const;
    int32_t FindKey(GameObjHandle key) const;
    static GameObjHandle Hero();

    float mfEngineBlendOrigin = 1.0f;
    float mfHeroBlendOrigin = 1.0f;
    bool mbPaused = false;
    float mfBaseScale = 1.0f;
};

BaseObject* GLInstanciateTimeScaleManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
