// The hero on a web-sensor object: he glides onto the sensor, spins eight
// webs whose tips stick to the surroundings, and steps between the sensor's
// look-at points with the stick or the camera. While he faces a point the
// level gave a shake value, the web in front of him trembles with a sound
// every 2 seconds. Interact, jump or web attack drops him to the ground
// facing the chosen point, and the ground move takes over.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BXMatrix3;
struct BaseArgs;
struct LogicModuleDisabled_MsgData;
struct LogicModuleEnabled_MsgData;

class VantorWebSensor : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_IN = 0,
        STATE_SELECTION = 1,
        STATE_TURN = 2,
        STATE_OUT = 3,
        STATE_COUNT = 4,
    };
    // The hero's web-sensor cues.
    enum VNAnimHandles_e : uint32_t {
        VNANIM_TREE = 0,
        VNANIM_IN = 1,
        VNANIM_IDLE = 2,
        VNANIM_OUT = 3,
        VNANIM_IDLEADD = 4,
        VNANIM_SHAKE = 5,
        VNANIM_ADD = 6,
        VNANIM_STEPPREV = 7,
        VNANIM_STEPNEXT = 8,
        VNANIM_COUNT = 9,
    };
    // The webs' cue sets.
    enum WebAnimSets_e : uint32_t {
        WEBANIM_IN = 0,
        WEBANIM_OUT = 1,
        WEBANIM_SHAKE = 2,
        WEBANIM_TIP = 3,
        WEBANIM_COUNT = 4,
    };

    static constexpr uint32_t kModuleType = 40;
    static constexpr uint32_t kStateFlag = 0;
    static constexpr uint32_t kWebCount = 8;
    // The sensor object keeps a value for this many points.
    static constexpr uint32_t kMaxLookAtPoints = 8;
    static constexpr uint32_t kNoPoint = 0xFFFFFFFFu;
    static constexpr int32_t kNoWeb = -1;

    // Objects found by name.
    static constexpr uint32_t kSensorCameraName = 0xF06FB568;
    static constexpr uint32_t kModelName = 0xB2A61D12;
    static constexpr uint32_t kWebTemplateName = 0x6BFC9C96;
    static constexpr uint32_t kTipTemplateName = 0xC603B12A;
    static constexpr uint32_t kWebEndBoneName = 0x8611EFEE;
    static constexpr uint32_t kWebTipBoneName = 0xC44D79E3;
    static constexpr uint32_t kWebRefBoneName = 0xE1B66EA4;
    static constexpr uint32_t kModelCueName = 0x0682BD92;
    static constexpr uint32_t kHeroCueNames[VNANIM_COUNT] = {0x8EBC359B, 0x0E97226D, 0x9CAF054B, 0x4A8A793D, 0x1397AF7C,
                                                             0xCCED76B4, 0x886CE7EF, 0xD22C0D45, 0xBFC80FCB};
    static constexpr uint32_t kWebInCueNames[kWebCount] = {0xFBB3924B, 0x1C518C9B, 0xAF70E543, 0x0EAF7CFB,
                                                           0xBAE3D13A, 0xB39CA90A, 0x00BDC0D2, 0x2B529C3B};
    static constexpr uint32_t kWebOutCueName = 0xCF499726;
    static constexpr uint32_t kWebShakeCueName = 0x67215FF7;
    static constexpr uint32_t kWebTipCueNames[kWebCount] = {0xEC353391, 0x8751A995, 0x6080486E, 0xB4FD6F7E,
                                                            0x54414A9C, 0xA02FAAC9, 0x47FE4B32, 0xD3A4E2A8};

    // Blenders: the hero's main one and those of the web-sensor sub-tree,
    // the webs' and the model's.
    static constexpr uint32_t kHeroBlender = 0xB37092DC;
    static constexpr uint32_t kTreeBlender = 0xEC2F1DF6;
    static constexpr uint32_t kIdleAddBlender = 0x707CEDED;
    static constexpr uint32_t kShakeAddBlender = 0xFCA236FC;
    static constexpr uint32_t kAddBlender = 0x9503EE18;
    static constexpr uint32_t kWebBlender = 0x84885424;
    static constexpr uint32_t kWebAddBlender = 0x33A3FBE7;
    static constexpr uint32_t kModelBlender = 0x5E26D394;

    // To the sensor object: the interaction ends; the hero is in place;
    // u32* point in, its shake value answered.
    static constexpr uint32_t kMsgSensorEnd = 0xF4F79D9A;
    static constexpr uint32_t kMsgSensorInPlace = 0x2A86760D;
    static constexpr uint32_t kMsgGetShakeValue = 0x48EB36D5;
    // Posted to the hero itself.
    static constexpr uint32_t kMsgCreateTips = 0xFB3FE7DC;
    static constexpr uint32_t kMsgFollowWebs = 0x5EDDA8EA;
    // The camera's turn toward a point is done.
    static constexpr uint32_t kMsgCameraTurned = 0x187A10AB;
    // To the effect emitters below the hero and the webs.
    static constexpr uint32_t kMsgStopEmitter = 0x5CC2F746;
    static constexpr uint32_t kEventInTips = 0x5C3E5AF3;
    static constexpr uint32_t kEventWebAttached = 0x7E67F2C4;

    // The sensor block and its look-at records.
    static constexpr uint32_t kArgLookAtPoints = 0x0C;
    static constexpr uint32_t kArgShakeSound = 0x10;
    static constexpr uint32_t kArgShakeStopSound = 0x14;
    static constexpr uint32_t kLookAtObject = 0x0C;
    static constexpr uint32_t kNoSound = 0xFFFFFFFFu;

    static constexpr float kfShakePeriod = 2.0f;
    static constexpr float kfStepThreshold = 0.5f;
    static constexpr float kfInDelay = 0.2f;
    static constexpr float kfOutDelay = 0.5f;
    // The placement glide lasts 1 / this after its delay.
    static constexpr float kfTransRate = 2.0f;

    // The payload of kMsgStopEmitter.
    struct StopEmitter_MsgData {
        uint32_t muiMode;
        uint32_t muiEmitter;
        uint32_t muiFirst;
        uint32_t muiSecond;
    };
    static_assert(sizeof(StopEmitter_MsgData) == 16);

    VantorWebSensor();

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t GetStateFlag() override { return kStateFlag; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* event) override;

    // Set by the hero's interaction for an object of interaction kind 5:
    // the object and its first parameter block.
    void SetSensor(GameObjHandle sensor, const BaseArgs* params)
    {
        mhSensorObj = sensor;
        mpSensorParams = params;
    }

    // The number of usable look-at points (at most kMaxLookAtPoints).
    uint32_t GetLookAtCount() const;
    uint32_t FindInitPanToPointIndex() const;
    void FindLookAtPointTransform(uint32_t point, BXVector3& pos, BXMatrix3& ori) const;
    void TriggerShake();

    // The webs and their animation layers.
    void CreateWebs();
    void PlayWebAnim(WebAnimSets_e set, bool additive);
    void CreateWebTips();
    void PlayWebOut();
    void FollowSlowestWeb();
    int32_t FindFrontWebIndex() const;
    bool InitTree();
    void PlayAdd(VNAnimHandles_e cue, bool unused);
    void StopAllEmitters();

    GameObjHandle GetSensorObj() const { return mhSensorObj; }
    const BaseArgs* GetSensorParams() const { return mpSensorParams; }
    uint32_t GetCurPoint() const { return muiCurPoint; }
    uint32_t GetPrevPoint() const { return muiPrevPoint; }
    bool IsTurnToPrev() const { return mbTurnToPrev != 0; }
    float GetShakeTimer() const { return mfShakeTimer; }
    int32_t GetFrontWeb() const { return miFrontWeb; }
    uint32_t GetOutWeb() const { return muiOutWeb; }
    GameObjHandle GetWeb(uint32_t i) const { return mahWebs[i]; }
    GameObjHandle GetWebTip(uint32_t i) const { return mahWebTips[i]; }
    bool IsWebAttached(uint32_t i) const { return mabWebAttached[i] != 0; }
    uint32_t GetShakeSound() const { return mhShakeSound; }
    GameObjHandle GetActiveCam() const { return mhActiveCam; }
    ResourceHandle GetCue(VNAnimHandles_e cue) const { return mahCues[cue]; }
    const AnimTreeHelper& GetSubTree() const { return mAnimTree; }

private:
    void EnterIn(uint32_t previous);
    void ExitIn(uint32_t next);
    void EnterSelection(uint32_t previous);
    void UpdateSelection(float dt);
    void ExitSelection(uint32_t next);
    void EnterTurn(uint32_t previous);
    void EnterOut(uint32_t previous);
    void UpdateOut(float dt);
    void UpdateTransition(float dt);
    void ChooseStep();
    void RegisterSensorCamera();
    // The look-at record of the point; null beyond the usable points.
    const BaseArgs* GetLookAt(uint32_t point) const;
    BXVector3 GetLookAtPos(uint32_t point) const;
    uint32_t ReadSound(uint32_t offset) const;
    void StopEmittersBelow(GameObjHandle parent);

    GameObjHandle mhSensorObj = kNoGameObjHandle;
    const BaseArgs* mpSensorParams = nullptr;
    ResourceHandle mahCues[VNANIM_COUNT];
    AnimTreeHelper maWebAnimTrees[kWebCount];
    GameObjHandle mahWebs[kWebCount];
    GameObjHandle mahWebTips[kWebCount];
    uint8_t mabWebAttached[kWebCount] = {};
    uint32_t muiWebEndBone = kNoPoint;
    uint32_t muiWebTipBone = kNoPoint;
    ResourceHandle mahWebAnims[WEBANIM_COUNT][kWebCount];
    ResourceHandle mhModelCue = kNoResourceHandle;
    BXVector3 mvCamFront;
    AnimTreeHelper mAnimTree;
    int32_t miFrontWeb = kNoWeb;
    uint8_t mbTurnToPrev = 1;
    float mfShakeTimer = 0.0f;
    uint32_t muiPrevPoint = 0;
    uint32_t muiCurPoint = 0;
    GameObjHandle mhSensorCam = kNoGameObjHandle;
    GameObjHandle mhActiveCam = kNoGameObjHandle;
    GameObjHandle mhModelObj = kNoGameObjHandle;
    GameObjHandle mhWebTemplate = kNoGameObjHandle;
    uint32_t mhShakeSound = kNoSound;
    float mfTransTime = 0.0f;
    float mfTransDelay = 0.0f;
    BXMatrix4 mStartMtx;
    BXMatrix4 mEndMtx;
    uint32_t muiOutWeb = 0;
};
