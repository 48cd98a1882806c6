// The hero's main module for clinging still to a wall: the hero hangs in an
// idle pose, looks around with the wall-idle camera, and leaves through its
// check lists; a hand-over to a rush first carries the hero's root bone to
// a leaving pose (TransitionOut). Entered from the crawl by a press or a
// hold, from the end of a crawl spline, and by forced entries of other
// modules.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct ActionContext;
struct LogicModuleDisabled_MsgData;
struct LogicModuleEnabled_MsgData;

class VantorWallIdle : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_IDLE = 0,
        STATE_TRANSITIONTOIDLE = 1,
        STATE_TRANSITIONOUT = 2,
        STATE_COUNT = 3,
    };

    static constexpr uint32_t kModuleType = 22;
    static constexpr uint32_t kStateFlag = 0x8080;
    static constexpr uint32_t kAlternateState = 5;

    // Cues (type 23).
    static constexpr uint32_t kIdleCueName = 0x8BE6A169;
    static constexpr uint32_t kCrawlEntryDownCueName = 0x425DB8B8;
    static constexpr uint32_t kCrawlEntryUpCueName = 0xF2EE02C9;
    static constexpr uint32_t kWallLeftCueName = 0xBDA0B1ED;
    static constexpr uint32_t kWallRightCueName = 0xD892DB9E;
    // The wall-side layer of the module's tree.
    static constexpr uint32_t kWallSideLayer = 0x85DFEF73;
    // Camera objects looked up at construction.
    static constexpr uint32_t kCameraName = 0x798CB4FC;
    static constexpr uint32_t kCameraAltName = 0x91E1784A;
    // The priority the wall-idle camera and a handed-over one register with.
    static constexpr uint32_t kCamPriority = 7;

    // Entry kinds: set by the rush back, and every other entry.
    static constexpr uint8_t kEntryKindRushBack = 0;
    static constexpr uint8_t kEntryKindDefault = 2;
    static constexpr float kfDefaultTransitionBlend = 0.4f;
    // The look values handed on before the camera has set them.
    static constexpr float kfNoLookOut = 999.9f;

    // Logic inputs.
    static constexpr uint32_t kInputHold = 70;
    static constexpr uint32_t kInputHoldMask = 0xC0;
    static constexpr uint32_t kInputPress = 56;
    static constexpr uint32_t kInputWebAttack = 81;
    static constexpr uint32_t kInputMask = 128;
    // The hold of kInputHold that enters, seconds (strictly more).
    static constexpr float kfHoldTime = 0.5f;
    // The stick rests below this squared length.
    static constexpr float kfRestingStickSq = 0.04f;
    // A push time from here walks list 16.
    static constexpr float kfPushTimeMoving = 0.25f;

    // Messages handled whether or not the module is active.
    static constexpr uint32_t kMsgRushEndsInIdle = 0xD87DE869;
    // Messages handled while active.
    static constexpr uint32_t kMsgCueBlendedIn = 118;
    static constexpr uint32_t kMsgEnableLook = 0x2A563089;
    // Out: the nine words of the wall frame.
    static constexpr uint32_t kMsgGetWallOri = 0x48799FF9;
    // {BXMatrix4 camera pose}: starts the idle tree at the pose.
    static constexpr uint32_t kMsgStartIdleTree = 0x95F56C97;
    // Posted by the web-rush selector when it hands a target to the rush.
    static constexpr uint32_t kMsgRushChosen = 0x99131796;
    static constexpr uint32_t kMsgOwnsCamera = 0xB7260BDC;
    // Actions.
    static constexpr uint32_t kActionAlternateOn = 0xB5341756;
    static constexpr uint32_t kActionAlternateOff = 0x78442527;
    static constexpr uint32_t kActionLookAtObject = 0xE51017D3;

    // The 16-byte damaging surface under the hero; env kNoEnvironment none.
    static constexpr uint32_t kNoEnvironment = 0xFFFFFFFFu;
    struct DamageSurface {
        uint32_t muiEnvironment = kNoEnvironment;
        uint32_t muiPrimitive = 0;
        BXVector3 mPoint;
    };

    // One row of the frame sent to the wall-idle camera.
    struct CamFrameRow {
        BXVector3 mVector;
        float mfW;
    };
    static_assert(sizeof(CamFrameRow) == 16);

    VantorWallIdle();
    ~VantorWallIdle() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    uint32_t GetModuleType() const override { return kModuleType; }
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t GetStateFlag() override { return kStateFlag; }
    uint32_t GetAlternateState() override { return mbAlternateState ? kAlternateState : 0; }

    // The crawl's entry (its lists 18 and 19).
    bool CheckWallIdle(float dt);
    // From the hero's pose; false on a ceiling.
    bool ForceWallIdle(BXVector3* camLook, bool camFlag);
    // At the given idle position and frame.
    bool ForceWallIdle(const BXVector3& pos, const BXMatrix3& ori, bool wallLeft, BXVector3* camLook,
                       bool anchorOnCamera, bool camLookFlag, bool cameraActive);
    bool IsWallLeft() const { return mbWallLeft; }
    // Leaves through TransitionOut towards mpTransitionTarget.
    void StartTransitionOut();
    // Nudges the idle position off nearby geometry, hands the camera its
    // frame and registers it.
    void InitCam();
    void UpdateIdleLook(float dt, const BXVector3& dir);
    // The check list by the stick: the push time and list 16 or 17.
    void UpdateCheckStateBasedOnInput(float dt, bool* moving, bool* pushAway, float* dotOut);
    void InitCheckState();

    // What the entries of other modules hand over.
    void SetTransitionAnim(ResourceHandle cue) { mhTransitionAnim = cue; }
    void SetEntryKind(uint8_t kind) { mucEntryKind = kind; }
    void SetTransitionBlend(float blend) { mfTransitionBlend = blend; }
    void SetTransitionCamera(GameObjHandle camera) { mhTransitionCamera = camera; }
    void SetFromCrawlSpline(bool on) { mbFromCrawlSpline = on; }
    void SetWallOri(const BXMatrix3& ori) { mWallOri = ori; }
    void SetWallPos(const BXVector3& pos) { mvWallPos = pos; }
    void SetCamLookPending(bool on) { mbCamLookPending = on; }

    // What the crawl and tests read.
    bool IsPushAway() const { return mbPushAway; }
    const BXVector3& GetWallPos() const { return mvWallPos; }
    const BXMatrix3& GetWallOri() const { return mWallOri; }
    // Rises above 1 once the camera has settled on the wall.
    float GetCamValueA() const { return mfCamValueA; }
    const CamFrameRow* GetCamFrame() const { return maCamFrame; }
    ResourceHandle GetTransitionAnim() const { return mhTransitionAnim; }
    uint8_t GetEntryKind() const { return mucEntryKind; }
    float GetTransitionBlend() const { return mfTransitionBlend; }
    GameObjHandle GetTransitionCamera() const { return mhTransitionCamera; }
    bool IsFromCrawlSpline() const { return mbFromCrawlSpline; }
    float GetHoldTime() const { return mfHoldTime; }
    float GetPushTime() const { return mfPushTime; }
    uint32_t GetCheckList() const { return muiCheckList; }
    bool IsCheckByInput() const { return mbCheckByInput; }
    bool IsLookEnabled() const { return mbLookEnabled; }
    bool IsCamLookPending() const { return mbCamLookPending; }
    bool IsCameraActive() const { return mbCameraActive; }
    float GetLookX() const { return mfLookX; }
    float GetLookY() const { return mfLookY; }
    float GetLookTargetX() const { return mfLookTargetX; }
    float GetLookTargetY() const { return mfLookTargetY; }
    const DamageSurface& GetDamageSurface() const { return mDamageSurface; }
    VantorModule* GetTransitionTarget() const { return mpTransitionTarget; }
    GameObjHandle GetCameraObj() const { return mhCameraObj; }

private:
    void EnterIdle(uint32_t previous);
    void UpdateIdle(float dt);
    void EnterTransitionToIdle(uint32_t previous);
    void UpdateTransitionToIdle(float dt);
    void ExitTransitionToIdle(uint32_t next);
    void UpdateTransitionOut(float dt);

    bool InitAnimTree(bool withPose, const BXMatrix4* pose);
    bool CheckTransition(float dt);
    // Requests this module as the hero's main module unless death is
    // current or next; false when refused.
    bool RequestSelf();
    // The idle frame on the surface behind the hero, and the damaging
    // surface there.
    void SnapToWall(BXVector3& pos, BXMatrix3& ori);
    bool IsCameraRegistered() const;
    void SendToCamera(uint32_t id, void* data) const;
    void UnregisterCamera(GameObjHandle camera) const;
    void HandleWallView(const void* data);
    void SetHeroOri(const BXVector3& up, const BXVector3& front) const;
    uint32_t CurrentState() const { return GetCurrentState(kExecutingSlot); }

    ResourceHandle mhIdleAnim = kNoResourceHandle;
    ResourceHandle mhCrawlEntryDownAnim = kNoResourceHandle;
    ResourceHandle mhCrawlEntryUpAnim = kNoResourceHandle;
    ResourceHandle mhTransitionAnim = kNoResourceHandle;
    uint8_t mucEntryKind = kEntryKindDefault;
    BXVector3 mvWallPos;
    BXMatrix3 mWallOri = BXMatrix3::sIdentity;
    CamFrameRow maCamFrame[4] = {};
    GameObjHandle mhCameraObj = kNoGameObjHandle;
    GameObjHandle mhCameraObjAlt = kNoGameObjHandle;
    GameObjHandle mhTransitionCamera = kNoGameObjHandle;
    ResourceHandle mhWallLeftAnim = kNoResourceHandle;
    ResourceHandle mhWallRightAnim = kNoResourceHandle;
    AnimTreeHelper mTreeHelper;
    float mfLookX = 0.0f;
    float mfLookY = 0.0f;
    float mfLookTargetX = 0.0f;
    float mfLookTargetY = 0.0f;
    float mfLookOutX = kfNoLookOut;
    float mfLookOutY = kfNoLookOut;
    float mfCamValueA = 1.0f;
    float mfCamValueB = 1.0f;
    float mfHoldTime = 0.0f;
    float mfTransitionBlend = kfDefaultTransitionBlend;
    DamageSurface mDamageSurface;
    bool mbAnchorOnCamera = false;
    bool mbCheckByInput = true;
    bool mbStickWasNeutral = false;
    bool mbFromCrawlSpline = false;
    bool mbWallLeft = false;
    bool mbIdleBlendedIn = false;
    bool mbCamLookPending = false;
    bool mbCamLookFlag = false;
    bool mbLookEnabled = false;
    bool mbAlternateState = false;
    bool mbCamFlag = false;
    bool mbFromPhoto = false;
    bool mbCamOriented = false;
    bool mbCameraActive = false;
    bool mbPushAway = false;
    bool mbFromRush = false;
    BXVector3 mvCamLook;
    float mfPushTime = 0.0f;
    uint32_t muiCheckList = 0;
    VantorModule* mpPreviousModule = nullptr;
    VantorModule* mpTransitionTarget = nullptr;
};
