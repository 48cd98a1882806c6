// The level's post-effect set-up: applies the level's fog, bloom and halo
// to a lens through the post-effect manager, and sets the global wind, the
// far clip distance and the light-shaft colour.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

// Field offsets of the initialiser's argument record, from the record start.
struct PostFXInitializerArgs {
    static constexpr uint32_t kFogEnd = 20;
    static constexpr uint32_t kFogFlag = 36;
    static constexpr uint32_t kFogEnabled = 56;
    static constexpr uint32_t kBloomAmount = 68;
    static constexpr uint32_t kFogColour = 76;
    static constexpr uint32_t kFogAlpha = 88;
    static constexpr uint32_t kFogStart = 96;
    static constexpr uint32_t kKeptWord = 180;
    static constexpr uint32_t kBloomEnabled = 240;
    static constexpr uint32_t kHaloEnabled = 248;
    static constexpr uint32_t kHaloFirst = 252;
    static constexpr uint32_t kHaloSecond = 256;
    static constexpr uint32_t kSetupEnabled = 268;
    static constexpr uint32_t kDefaultTime = 308;
    static constexpr uint32_t kWinds = 320;
    static constexpr uint32_t kFarClip = 324;
    static constexpr uint32_t kLightShaftColour = 332;
    static constexpr uint32_t kLightShaftEnabled = 348;
    static constexpr uint32_t kHaloByte = 356;
};

// A wind record: its fields after the record header.
struct PostFXWindArgs : BaseArgs {
    float mfMinStrength;
    float mfMaxStrength;
    float mfStrengthFrequency;
    float mfHeadingDegrees;
    float mfElevationDegrees;
    float mfDirectionFrequency;
    float mafDirection[3];
};

class PostFXInitializer : public BaseLogic {
public:
    static constexpr uint32_t kMsgReadArgs = 18;
    // {f32 time}: apply everything with that time.
    static constexpr uint32_t kMsgApply = 0xF5EEB3E4;
    // {u32}: the word to keep.
    static constexpr uint32_t kMsgKeepWord = 0x491AC110;
    // {lens, f32 time}.
    static constexpr uint32_t kMsgClearAllPostFx = 0x5A70DCE6;
    static constexpr uint32_t kMsgInitAllPostFx = 0x6207B796;
    // {byte effect kind, f32 time}.
    static constexpr uint32_t kMsgInitPostFx = 0x6D375619;
    // {u32 camera name (-1: the player's lens), f32 time}.
    static constexpr uint32_t kActionReapply = 0xB22418FB;
    static constexpr uint32_t kNoCamera = 0xFFFFFFFFu;
    // The camera whose far clip the set-up changes, and the change itself.
    static constexpr uint32_t kFarClipCamera = 0xDB19A4C0;
    static constexpr uint8_t kFarClipProperty = 2;
    static constexpr uint32_t kFarClipPriority = 1;

    struct LenseTime_MsgData {
        GameObjHandle mhLense;
        float mfTime;
    };
    struct KindTime_MsgData {
        uint8_t mucKind;
        float mfTime;
    };

    explicit PostFXInitializer(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void InitAllPostFx(GameObjHandle lens, float time);
    void InitPostFx(uint32_t kind, float time);

    GameObjHandle GetCurrentLense() const { return mhCurrentLense; }
    uint32_t GetKeptWord() const { return muiKeptWord; }

    static GameObjHandle smhCurrentInitializer;

private:
    bool IsEnabled() const;
    float DefaultTime() const;
    // A negative time means the default.
    float TimeOrDefault(float time) const;
    // The current lens when the render camera is it, else the player's lens.
    GameObjHandle ChooseLense() const;
    void ApplyFog(GameObjHandle lens, float time) const;
    void ApplyBloom(GameObjHandle lens, float time) const;
    void ApplyHalo(GameObjHandle lens, float time) const;
    void ApplyWind() const;
    void ApplyFarClip() const;
    void ApplyLightShaft() const;
    void Reapply(GameObjHandle lens, float time);

    GameObjHandle mhCurrentLense = kNoGameObjHandle;
    uint32_t muiKeptWord = 0;
};

BaseObject* GLInstanciatePostFXInitializer(const BaseArgs* args, uint32_t* first, uint32_t* second);
