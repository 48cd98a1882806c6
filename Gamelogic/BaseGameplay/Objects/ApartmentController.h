// The apartment hub. A navigation camera shows one hub object at a time
// while the hero's head follows it; the menu's horizontal input moves a
// cursor along the list and the camera walks to it one object per finished
// pan; the select input selects the object in view (through its close-up
// camera when it has one), and the object tells the controller when it is
// left again. Level actions start, suspend, resume and end the navigation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct ActionContext;
struct BaseArgs;

class ApartmentController : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_NAVIGATION = 0,
        STATE_NAVIGATION_ACTIVE = 1,
        STATE_NAVIGATION_TRANSITION = 2,
        STATE_NAVIGATION_IDLE = 3,
        STATE_SUSPENDED = 4,
        STATE_COUNT = 5,
    };

    static constexpr uint32_t kMaxObjects = 6;
    static constexpr uint32_t kNoSavedState = 0xFFFF;

    // Argument offsets, counted from the record's head.
    static constexpr size_t kArgObjects = 12; // array of u32 object name hashes
    static constexpr size_t kArgStartObject = 16;
    static constexpr size_t kArgNavigationCamera = 20;
    static constexpr size_t kArgOnReturnActions = 24;
    static constexpr size_t kArgOnGetOutActions = 28;
    static constexpr size_t kArgPanAngle = 32; // f32 degrees
    static constexpr size_t kArgOnTransitionStartActions = 36;
    static constexpr size_t kArgOnTransitionEndActions = 40;
    static constexpr size_t kArgOnReturnActionsAlt = 44;
    static constexpr size_t kArgOnGetOutActionsAlt = 48;

    static constexpr float kfDegreesToRadians = 0.017453292f;
    // The cursor moves beyond this stick value, at most once per delay.
    static constexpr float kfCursorThreshold = 0.5f;
    static constexpr float kfCursorRepeatDelay = 0.3f;
    // Camera slots of the navigation and the close-up cameras (layer 0).
    static constexpr uint32_t kNavigationCameraPriority = 6;
    static constexpr uint32_t kObjectCameraPriority = 10;
    static constexpr uint32_t kCameraLayer = 0;

    static constexpr uint32_t kGroupMask = 0xE000;
    static constexpr uint32_t kMoviePlayerName = 0xCB953528;

    // Messages.
    static constexpr uint32_t kMsgPanArrived = 0x187A10AB;
    static constexpr uint32_t kMsgCameraPanToPoint = 0xEAC7FC21;
    static constexpr uint32_t kMsgGetOut = 0xA7EF22BA;
    // bool out: true when no object wants attention.
    static constexpr uint32_t kMsgFindAttention = 0xC6498484;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgRespawnPreparation = 0x2DE0D24C;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    static constexpr uint32_t kMsgStopAllMovies = 0xCBB943D1;
    // Actions.
    static constexpr uint32_t kActionAlternateMode = 0xB1A52FE6;
    static constexpr uint32_t kActionSuspend = 0xD448A2F4;
    static constexpr uint32_t kActionResume = 0xBAF74ED9;
    static constexpr uint32_t kActionReturn = 0x545D6120;

    explicit ApartmentController(const BaseArgs* args);
    ~ApartmentController() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    virtual void EnterNavigation(uint32_t previous);
    virtual void ExitNavigation(uint32_t next);
    virtual void UpdateNavigationActive(float dt);
    virtual void EnterNavigationTransition(uint32_t previous);
    virtual void UpdateNavigationTransition(float dt);
    virtual void ExitNavigationTransition(uint32_t next);
    virtual void ExitNavigationIdle(uint32_t next);

    uint32_t GetObjectCount() const { return muiObjectCount; }
    GameObjHandle GetObject(uint32_t index) const;
    uint32_t GetSelectedIndex() const { return muiSelectedIndex; }
    uint32_t GetTargetIndex() const { return muiTargetIndex; }
    uint32_t GetPreviousIndex() const { return muiPreviousIndex; }
    uint32_t GetSavedState() const { return muiSavedState; }
    GameObjHandle GetObjectCamera() const { return mhObjectCamera; }
    uint32_t GetInputMaskKey() const { return muiInputMaskKey; }
    float GetPanAngle() const { return mfPanAngle; }
    bool IsStepReady() const { return mbStepReady; }
    bool IsCameraAligned() const { return mbCameraAligned; }
    bool IsAlternateMode() const { return mbAlternateMode; }

private:
    void ReadObjects();
    void AlignCamera();
    void UpdateInput(float dt);
    void UpdateCamera();
    void Select();
    // Pans the navigation camera to the object and points the hero's head
    // at it.
    void LookAt(uint32_t index) const;
    void SendToObject(uint32_t index, uint32_t id, void* data) const;
    // Whether the camera, as the active one, has finished blending in.
    static bool HasArrived(GameObjHandle camera);
    void PushInputMask();
    void RemoveInputMask();
    // The alternate list in alternate mode when it has actions, else the
    // plain one.
    void FireChoice(size_t plain, size_t alternate) const;
    GameObjHandle Self() const;
    static uint32_t Send(GameObjHandle to, uint32_t id, void* data);

    GameObjHandle mahObjects[kMaxObjects];
    uint32_t muiSelectedIndex = 0;
    uint32_t muiTargetIndex = 0;
    uint32_t muiPreviousIndex = 0;
    uint32_t muiObjectCount = 0;
    float mfRepeatTimer = 0.0f;
    uint32_t muiSavedState = kNoSavedState;
    GameObjHandle mhNavigationCamera = kNoGameObjHandle;
    GameObjHandle mhObjectCamera = kNoGameObjHandle;
    float mfPanAngle = 0.0f;
    uint32_t muiInputMaskKey;
    GameObjHandle mhMoviePlayer = kNoGameObjHandle;
    bool mbToObject = true;
    bool mbCameraAligned = false;
    bool mbAlternateMode = false;
    bool mbStepReady = false;
    bool mbSnapToTarget = false;
};

BaseObject* GLInstanciateApartmentController(const BaseArgs* args, uint32_t* first, uint32_t* second);
