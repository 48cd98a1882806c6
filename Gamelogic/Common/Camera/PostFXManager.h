// The one logic object through which game code sets the screen post effects
// (fog, bloom, halo) of the camera objects, the lenses. Every request carries
// a priority; per lens and effect the manager keeps one request per priority,
// shows the highest and blends the camera from what it shows now to the new
// winner over the request's time. The lens table and its flags are statics
// that outlive the manager object.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/3ds/GOCameraImp.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Util/PriorityHelper.h"
#include "Gamelogic/Main/Math/Curve.h"
#include "Gamelogic/Main/Math/GLCurveArgs.h"

namespace Enums {
// Priorities of post-effect requests, 0 to 12; higher ones win.
enum PostFXPriority_e : uint32_t {
    POSTFX_PRIORITY_LOWEST = 0,
    POSTFX_PRIORITY_HIGHEST = 12,
    POSTFX_PRIORITY_COUNT = 13,
};
} // namespace Enums

struct PostFXManagerArgs : BaseArgs {
    static constexpr uint32_t kBlendCurveAt = 12;

    // The blend curve of fog distances.
    GLCurveArgs mBlendCurve;
};

class PostFXManager : public BaseLogic {
public:
    static constexpr uint32_t kLenses = 3;
    static constexpr uint32_t kEffectKinds = 16;
    static constexpr uint32_t kKindFog = 1;
    static constexpr uint32_t kKindBloom = 2;
    static constexpr uint32_t kKindHalo = 9;
    static constexpr uint32_t kPriorityCount = Enums::POSTFX_PRIORITY_COUNT;

    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgPause = 0x20CE505D;
    static constexpr uint32_t kMsgSetupFog = 0x4084FE19;
    static constexpr uint32_t kMsgSetupHDR = 0xC433EE33;
    static constexpr uint32_t kMsgSetupHalo = 0x59FF1C40;
    static constexpr uint32_t kMsgClearFog = 0x5E44A216;
    static constexpr uint32_t kMsgClearHDR = 0xDAF3B23C;
    static constexpr uint32_t kMsgClearHalo = 0xC95EC18D;
    static constexpr uint32_t kMsgClearAll = 0xE7F43ED8;
    // To the notified object: every blending frame, and when the last blend ends.
    static constexpr uint32_t kMsgBlending = 0x7D801FD2;
    static constexpr uint32_t kMsgBlendsDone = 0xCAEF41B9;

    // Fog start and end distance of no fog; a side of a blend at this end
    // distance takes the other side's distances.
    static constexpr float kNeutralFogDistance = 1000.0f;
    // The fog factor while blending and of a fog a setup builds.
    static constexpr float kFogFactor = 0.45454544f;

    struct FogEntry {
        PostFx_Fog mValue;
        // 1 set by a setup, 0 by an overriding clear.
        uint8_t mucWanted;
    };
    struct HDREntry {
        PostFx_HDR mValue;
        uint8_t mucEnabled;
    };
    struct HaloEntry {
        PostFx_Halo mValue;
        uint8_t mucEnabled;
    };

    // One effect of a lens: its requests by priority and its running blend.
    template <class Entry, class Value>
    struct Channel {
        float mfBlendDuration = 0.0f;
        float mfBlendElapsed = 0.0f;
        PriorityHelper<Entry, kPriorityCount> mPriorities;
        Value mBlendStart{};
    };

    struct PostFXLenseData {
        GameObjHandle mhLense = kNoGameObjHandle;
        Channel<HaloEntry, PostFx_Halo> mHalo;
        Channel<FogEntry, PostFx_Fog> mFog;
        Channel<HDREntry, float> mBloom;
    };

    template <class Value>
    struct PostFXManagerSetupData {
        GameObjHandle mhLense;
        Value mValue;
        uint32_t muiPriority;
        float mfTime;
        uint32_t muiUnused;
    };

    struct PostFXManagerClearData {
        GameObjHandle mhLense;
        uint32_t muiPriority;
        uint8_t mucOverride;
        float mfTime;
        uint32_t muiUnused;
    };

    explicit PostFXManager(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    static void SetupFog(GameObjHandle lens, const PostFx_Fog& fog, uint32_t priority, float time);
    static void SetupHDR(GameObjHandle lens, const PostFx_HDR& hdr, uint32_t priority, float time);
    static void SetupHalo(GameObjHandle lens, const PostFx_Halo& halo, uint32_t priority, float time);
    static void ClearFog(GameObjHandle lens, uint32_t priority, bool override, float time);
    static void ClearHDR(GameObjHandle lens, uint32_t priority, bool override, float time);
    static void ClearHalo(GameObjHandle lens, uint32_t priority, bool override, float time);
    static void ClearAllPostFxPriority(GameObjHandle lens, uint32_t priority, bool override, float time);
    static void ClearAllPostFx(GameObjHandle lens, float time);
    // Effects this handheld does not show: nothing to clear.
    static void ClearBokeh(GameObjHandle lens, uint32_t kind, bool immediate, uint32_t value);
    static void ClearColorization(GameObjHandle object, uint32_t priority, bool immediate, float fade,
                                  const void* curve);
    // Clears every effect of the lenses whose object is gone, then frees
    // every lens slot.
    static void Reset();
    // The statics as at start-up: no manager, no notified object, every
    // lens slot free and without requests.
    static void ResetStatics();
    static int32_t GetLenseIndex(GameObjHandle lens);
    static int32_t RegisterLense(GameObjHandle lens);

    static GameObjHandle smhMyHandle;
    static GameObjHandle smhNotifiedObj;
    static PostFXLenseData smLenses[kLenses];
    static uint8_t smbUpdate[kLenses][kEffectKinds];

private:
    enum State_e : uint32_t { STATE_IDLE = 0, STATE_BLENDING = 1, STATE_COUNT = 2 };

    static void Deliver(uint32_t id, const void* data, uint32_t size);
    static bool IsGone(GameObjHandle lens);
    // The lens's slot, registering it when new; -1 when there is none.
    static int32_t FindOrRegister(GameObjHandle lens);
    static void FreeLense(uint32_t index);

    void OnSetupFog(const PostFXManagerSetupData<PostFx_Fog>& request);
    void OnSetupHDR(const PostFXManagerSetupData<PostFx_HDR>& request);
    void OnSetupHalo(const PostFXManagerSetupData<PostFx_Halo>& request);
    void OnClearFog(const PostFXManagerClearData& request);
    void OnClearHDR(const PostFXManagerClearData& request);
    void OnClearHalo(const PostFXManagerClearData& request);
    void EnterBlending();

    void StartFogBlend(uint32_t index, float time);
    void StartBloomBlend(uint32_t index, float time);
    void StartHaloBlend(uint32_t index, float time);
    void BlendFog(uint32_t index, float dt);
    void BlendBloom(uint32_t index, float dt);
    void BlendHalo(uint32_t index, float dt);
    void UpdateActive(float dt);
    static bool AnyUpdate();

    Curve mBlendCurve;
};

BaseObject* GLInstanciatePostFXManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
