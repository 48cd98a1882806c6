// The hero's main module for crouching on a perch point: other modules hand
// over the point, its orientation and the object perched on; the module plays
// the entry, keeps the hero on the point (also a moving one), lets the perch
// camera turn him, and leaves through its check list, a push off the perch,
// an interaction with the perched-on object or a scripted listener's module.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct AnimTransBone;
struct LogicModuleDisabled_MsgData;
struct LogicModuleEnabled_MsgData;

class VantorPerch : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_IN = 0,
        STATE_IDLE = 1,
        STATE_TURN = 2,
        STATE_PERCHED = 3,
        STATE_COUNT = 4,
    };

    static constexpr uint32_t kModuleType = 14;
    static constexpr uint32_t kStateFlag = 0x8800;
    // A module whose state flag has this bit hands over straight to Idle.
    static constexpr uint32_t kStateFlagNoIntro = 0x4;

    // Cues (type 23).
    static constexpr uint32_t kPerchTreeAnimName = 0x61DD7C5D;
    static constexpr uint32_t kInAnimName = 0x4FFE674A;
    static constexpr uint32_t kIdleReturnAnimAName = 0x768910D6;
    static constexpr uint32_t kIdleReturnAnimBName = 0xD66A6828;
    static constexpr uint32_t kPerchedAnimName = 0xF01C2385;
    static constexpr uint32_t kOverlayAnimName = 0xF9793050;
    // The hero's main blender and the perch tree's blender.
    static constexpr uint32_t kBlenderMain = 0xB37092DC;
    static constexpr uint32_t kBlenderPerch = 0x2511AA4A;
    // The bone the perch camera follows.
    static constexpr uint32_t kCameraBoneName = 0x5284488D;

    static constexpr float kfDefaultEntryBlend = 0.25f;
    // A push off the perch: along the facing within 10 degrees, for this
    // long (scaled by the ramp), with a stick above kfDetachStick.
    static constexpr float skfDetachStickAngleThreshold = 0.98480775f;
    static constexpr float kfDetachTime = 0.05f;
    static constexpr float kfDetachStick = 0.1f;
    static constexpr float kfDetachRampRate = 4.0f;
    // The ledge spline found from the perch point.
    static constexpr float kfLedgeSearchRadius = 0.25f;
    // The camera's lowest pitch.
    static constexpr float kfMinCameraPitch = -0.7853982f;
    // Re-register the perch camera after this long without it.
    static constexpr float kfCameraRetryTime = 0.7f;
    // In hands over to the idle cue this long before its entry cue ends.
    static constexpr float kfIdleLead = 0.5f;

    // Hero camera types.
    static constexpr uint32_t kCameraPerch = 1;
    static constexpr uint32_t kCameraLedge = 3;
    static constexpr uint32_t kCameraNotices = 19;

    // Messages handled while active.
    static constexpr uint32_t kMsgCueBlendedIn = 118;
    static constexpr uint32_t kMsgUpdatePerch = 0x6D8EC8BF;
    static constexpr uint32_t kMsgUpdateMovingPerch = 0x59E12933;
    static constexpr uint32_t kMsgGetViewTransform = 0x5F82672B;
    static constexpr uint32_t kMsgPlaceOnPerch = 0x282CDF34;
    static constexpr uint32_t kMsgGetPerchObject = 0xAFF97C45;
    static constexpr uint32_t kMsgGetPerchPoint = 0xC221A9CB;
    static constexpr uint32_t kMsgOwnsCamera = 0xB7260BDC;
    // Sent to the cameras.
    static constexpr uint32_t kMsgNoticeStart = 0x6011FAB9;
    static constexpr uint32_t kMsgNoticeNotFromRush = 0xA975B724;
    static constexpr uint32_t kMsgCamPerching = 0xDA537C2A;
    static constexpr uint32_t kMsgCamPerchOri = 0x88501D0B;
    static constexpr uint32_t kMsgCamBonePos = 0x23B5BA48;
    static constexpr uint32_t kMsgCamUpdate = 0xABB3E3C3;
    static constexpr uint32_t kMsgCamGetValues = 0xFCD4C206;
    static constexpr uint32_t kMsgCamIdleReturn = 0x999568B5;
    static constexpr uint32_t kMsgCamPerchMoved = 0xAF3213E4;
    // Sent to the perched-on object when INTERACT is pressed.
    static constexpr uint32_t kMsgInteract = 0x2EBA59A6;
    // Asked of the scripted listener at activation.
    static constexpr uint32_t kMsgCustomModule = 0x1FC6D9BF;
    // Logic input INTERACT.
    static constexpr uint32_t kInputInteract = 57;
    static constexpr uint32_t kInputMask = 128;

    // The camera-update record of kMsgUpdatePerch and kMsgUpdateMovingPerch.
    struct CameraUpdate_MsgData {
        BXMatrix3 mFrame;
        float mfYaw;
        float mfPitch;
    };
    // The answer of kMsgGetViewTransform: three rows with w 0, the position.
    struct ViewRow {
        BXVector3 mVector;
        float mfW;
    };

    VantorPerch();
    ~VantorPerch() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t GetModuleType() const override { return kModuleType; }
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t GetStateFlag() override { return kStateFlag; }

    // List 28.
    bool CheckInteraction(float dt);
    bool CheckCustomModule(uint32_t msg);
    bool InitPerchTree();
    bool InitIdleTree();
    void RegisterPerchCam(bool enter);
    void GetCameraTransBone(AnimTransBone& bone);
    void UpdateDetach(float dt);
    void UpdateYaw(const BXMatrix3& cameraFrame, bool allowTurn);
    void SetPosToWantedAt(float yaw);

    // What the modules that hand the hero over set first: the perch point
    // (following the anchor object when there is one) and orientation.
    void SetForcedPerch(const BXVector3& pos, const BXMatrix3& ori, GameObjHandle anchor);
    bool IsForced() const { return mbForced; }
    BXVector3 GetForcedPos() const { return mPerchPoint.GetPos(); }
    const BXMatrix3& GetForcedOri() const { return mPerchOri; }
    GameObjHandle GetForcedAnchor() const { return mhPerchObject; }
    // The entry cue (-1: the module's own) with its blend.
    void SetEntryAnim(ResourceHandle anim, float blend)
    {
        mhEntryAnim = anim;
        mfEntryBlendTime = blend;
    }
    ResourceHandle GetEntryAnim() const { return mhEntryAnim; }
    float GetEntryBlend() const { return mfEntryBlendTime; }
    // Scripted entries: transitions locked, intro forced.
    void SetEntryFlags(bool transitionsLocked, bool forceIntro)
    {
        mbTransitionsLocked = transitionsLocked;
        mbForceIntro = forceIntro;
    }
    bool GetFirstEntryFlag() const { return mbTransitionsLocked; }
    bool GetSecondEntryFlag() const { return mbForceIntro; }
    // The spawn at a perch: the next activation ignores the module before.
    void SetSkipIntro(bool on) { mbSkipIntro = on; }

    // What tests read.
    GameObjHandle GetCamera() const { return mhCamera; }
    float GetDetachTime() const { return mfDetachTime; }
    float GetDetachRamp() const { return mfDetachRamp; }
    const BXVector3& GetDetachDir() const { return mvDetachDir; }
    float GetTurnYaw() const { return mfTurnYaw; }
    bool IsPlayIntro() const { return mbPlayIntro; }
    bool IsLedgeCamActive() const { return mbLedgeCamActive; }
    bool IsAlignToCamera() const { return mbAlignToCamera; }
    const BXVector3& GetWantedAt() const { return mvWantedAt; }

private:
    void EnterIn(uint32_t previous);
    void UpdateIn(float dt);
    void ExitIn(uint32_t next);
    void EnterIdle(uint32_t previous);
    void UpdateIdle(float dt);
    void EnterTurn(uint32_t previous);
    void UpdateTurn(float dt);
    void EnterPerched(uint32_t previous);
    void UpdatePerched(float dt);
    void ExitPerched(uint32_t next);

    void PrepareCamera(VantorModule* previous);
    void HandleCameraUpdate(CameraUpdate_MsgData& update);
    void HandleMovingCameraUpdate(CameraUpdate_MsgData& update);
    void PlaceOnPerch();
    void SendToCamera(uint32_t id, void* data) const;
    void SendNotice(uint32_t id, uint8_t value) const;
    bool IsActiveCamera() const;
    void SetHeroOri(const BXVector3& up, const BXVector3& front) const;
    uint32_t CurrentState() const { return GetCurrentState(kExecutingSlot); }

    ResourceHandle mhPerchTreeAnim = kNoResourceHandle;
    ResourceHandle mhInAnim = kNoResourceHandle;
    ResourceHandle mhIdleReturnAnimA = kNoResourceHandle;
    ResourceHandle mhIdleReturnAnimB = kNoResourceHandle;
    ResourceHandle mhPerchedAnim = kNoResourceHandle;
    ResourceHandle mhOverlayAnim = kNoResourceHandle;
    ResourceHandle mhEntryAnim = kNoResourceHandle;
    float mfEntryBlendTime = kfDefaultEntryBlend;
    PositionHelper mPerchPoint;
    GameObjHandle mhPerchObject = kNoGameObjHandle;
    BXMatrix3 mPerchOri = BXMatrix3::sZero;
    BXMatrix3 mPerchPointOri = BXMatrix3::sZero;
    BXVector3 mvPerchFront = BXVector3::sZero;
    BXVector3 mvWantedAt = BXVector3::sZero;
    BXVector3 mvDetachDir = BXVector3::sInvalid;
    float mfDetachTime = 0.0f;
    float mfDetachRamp = 1.0f;
    float mfTurnYaw = 0.0f;
    GameObjHandle mhCamera = kNoGameObjHandle;
    float mfCameraTimer = 0.0f;
    AnimTreeHelper mPerchTree;
    AnimTreeHelper mOverlayTree;
    bool mbPlayIntro = true;
    bool mbUsePerchCamFromLedge = true;
    bool mbAlignToCamera = false;
    bool mbLedgeCamActive = false;
    bool mbTransitionsLocked = false;
    bool mbForceIntro = false;
    bool mbSkipIntro = false;
    // A perch point has been handed over.
    bool mbForced = false;
};
