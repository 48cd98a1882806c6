// The one logic object that decides which camera controller drives the
// upper screen. Cameras register into 42 slots (14 priorities x 3 layers);
// the live camera of the highest slot is active. On a change the manager
// tells both cameras, negotiates the transition kind and lets the incoming
// camera blend from the view on screen. Every frame, after physics, it
// refreshes the hero's shared data, lets the active camera move, places the
// camera holder at the camera's frame, applies the banking offset to the
// lens and tells its listeners.
#pragma once

#include "BaseUtils/Debug/BUAssert.h"

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Camera/CamPropertyData.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraManagerCameraProperties.h"
#include "Gamelogic/Common/Camera/CameraManagerPOI.h"
#include "Gamelogic/Common/Camera/CameraManagerRecord.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct CameraAnimUpdate_MsgData;
struct RegisterCamData;
struct RegisterDifferedCamData;

class CameraManager : public BaseLogic {
public:
    static constexpr uint32_t kSlotCount = uint32_t{Enums::CAMERA_PRIORITY_COUNT} * Enums::CAMERA_LAYER_COUNT;
    static constexpr uint32_t kMaxUpdateListeners = 8;
    // Name of the level's transition camera.
    static constexpr uint32_t kTransitionCameraName = 0x9125C896;
    // Added to the first manager's object.
    static constexpr uint32_t kGroupMaskBit = 0x80000;
    // The one state; idle is the runtime's empty state.
    static constexpr uint32_t kStateActive = 0;
    static constexpr uint32_t kStateCount = 1;
    // Slot 0 runs the state, slots 1 and 2 the property and point-of-interest
    // modules.
    static constexpr uint32_t kStateSlotCount = 3;
    static constexpr uint32_t kPropertySlot = 1;
    static constexpr uint32_t kPOISlot = 2;

    // Animated cameras hold this priority of the field of view; their
    // requests blend in and out over these times.
    static constexpr uint32_t kAnimatedFovPriority = 10;
    static constexpr float kAnimatedFovBlendIn = 0.1f;
    static constexpr float kAnimatedFovBlendOut = 0.5f;
    // Bit of the animation record's flags: it carries a field of view.
    static constexpr uint32_t kAnimFlagFov = 0x8;

    // Flag bits.
    static constexpr uint8_t kFlagNoCameraYet = 0x1;
    static constexpr uint8_t kFlagRecentre = 0x2;
    static constexpr uint8_t kFlagSwitchPending = 0x4;

    // Argument fields: the holder's name hash, then the parallax records
    // (limit, minimum and maximum base plane at 12, 16 and 20 of a record).
    static constexpr size_t kArgHolderName = 12;
    static constexpr size_t kArgParallax = 16;
    static constexpr size_t kParallaxLimit = 12;
    static constexpr size_t kParallaxMinBasePlane = 16;
    static constexpr size_t kParallaxMaxBasePlane = 20;
    static constexpr size_t kParallaxRecordSize = 24;

    // Data actions.
    static constexpr uint32_t kActionSetCameraAngles = 0xA1183801;
    static constexpr uint32_t kActionManualControlOff = 0xD51059E4;
    static constexpr uint32_t kActionManualControlOn = 0x780ED95D;
    static constexpr uint32_t kMsgSetCameraAngles = 0x733B0F35;
    static constexpr size_t kActionAngleYaw = 12;
    static constexpr size_t kActionAnglePitch = 16;

    // A deferred registration waiting in the entry of its slot.
    struct DifferedCamera {
        GameObjHandle mhCamera; // -1: empty
        uint8_t muiKind;
        float mfTimeLeft;
        float mfDelay;
    };
    // How deferred registrations wait.
    enum DifferedKind_e : uint8_t {
        DIFFERED_DELAY = 0,
        DIFFERED_QUIET_DELAY = 1,
        DIFFERED_UNTIL_INPUT = 2,
        DIFFERED_WAIT_FREE_SLOT = 3,
        DIFFERED_DELAY_FREE_SLOT = 4,
        DIFFERED_KIND_COUNT = 5,
    };

    // The slot query: the camera's priority and layer out ({14, 3} when it
    // holds no slot), the camera in.
    struct SlotQuery {
        uint32_t muiPriority;
        uint32_t muiLayer;
        GameObjHandle mhCamera;
    };

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;
    static inline float smfParallaxLimit = 0.75f;
    static inline float smfMinParallaxBasePlane = 0.2f;
    static inline float smfMaxParallaxBasePlane = 1.0f;

    explicit CameraManager(const BaseArgs* args);
    ~CameraManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    virtual void UpdateActiveAfterPhysic(float dt);
    virtual void HandleReset();
    virtual void HandleUnregisterAllCamera();

    // Asks the camera whether it may register and, when it answers yes,
    // posts its registration; true when it was accepted.
    static bool RegisterCamera(GameObjHandle camera, Enums::CameraPriority_e priority,
                               Enums::CameraPriorityLayer_e layer, CameraTransitions_e transition);
    static void UnregisterCamera(GameObjHandle camera);
    static GameObjHandle GetActiveCamHandle();
    // Asks the property module, at once, for a property value of a lens.
    static void CameraPropertiesSetValue(GameObjHandle lens, CamProperties_e property, float value,
                                         Enums::CameraPriority_e priority, float blendIn, float blendOut,
                                         float duration);
    // An animated camera's field of view for the lens of the record: set at
    // the animated priority, or withdrawn when the value is 0.
    static void HandleCameraAnimUpdate(const CameraAnimUpdate_MsgData& data);

    // What tests and tools read back.
    GameObjHandle GetSlot(uint32_t priority, uint32_t layer) const { return mahSlots[SlotIndex(priority, layer)]; }
    const DifferedCamera& GetDiffered(uint32_t priority, uint32_t layer) const
    {
        return maDiffered[SlotIndex(priority, layer)];
    }
    GameObjHandle GetActiveCamera() const { return mhActiveCamera; }
    GameObjHandle GetLastCamera() const { return mhLastCamera; }
    const CameraManagerRecord& GetRecord() const { return mRecord; }
    uint8_t GetFlags() const { return muiFlags; }
    float GetBasePlaneTarget() const { return mfBasePlaneTarget; }
    const CameraManagerCameraProperties& GetProperties() const { return mProperties; }
    const CameraManagerPOI& GetPOI() const { return mPOI; }

private:
    struct Frame {
        BXVector3 mRight;
        BXVector3 mUp;
        BXVector3 mFront;
        BXVector3 mPos;
    };

    static uint32_t SlotIndex(uint32_t priority, uint32_t layer)
    {
        BU_ASSERT(priority < Enums::CAMERA_PRIORITY_COUNT && layer < Enums::CAMERA_LAYER_COUNT,
                  "camera slot outside the table (requests are checked before they reach it)");
        return priority * Enums::CAMERA_LAYER_COUNT + layer;
    }
    static bool IsSlotInRange(uint32_t priority, uint32_t layer);
    static bool IsLive(GameObjHandle object);
    static uint32_t Send(GameObjHandle to, uint32_t id, void* data);
    static Frame GetFrame(GameObjHandle object);
    static void PlaceAt(GameObjHandle object, const Frame& frame);

    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void RequestActive();

    void HandleRegisterCamera(const RegisterCamData& request);
    void HandleUnregisterCamera(const RegisterCamData& request);
    void HandleUnregisterDifferedCamera(const RegisterCamData& request);
    template <class Match>
    void VisitSlots(const RegisterCamData& request, Match match);
    void FindCameraSlot(SlotQuery* query) const;
    void RemoveUpdateListener(GameObjHandle listener);
    void HandleRegisterDifferedCamera(const RegisterDifferedCamData& request);
    void UpdateDifferedCamera(float dt);
    void RegisterDiffered(uint32_t slot);
    void ClearDiffered(uint32_t slot);
    bool IsCameraInputPresent();
    void HandleCameraSwitch(uint8_t kind);
    void SwitchToNoCamera();
    // Highest occupied slot, killed cameras cleared on the way; -1 for none.
    int32_t FindHighestLiveSlot();
    void AddTransition();
    void UpdateTransition();
    void EndTransition();
    static void StoreHeroPos(const Frame& hero);
    void MeasureLens();
    void ApplyBanking();
    void FindHolder();
    void ReadParallaxArgs();
    void UpdateParallax(float dt);

    float mfBasePlaneTarget;
    Frame mSavedFrame;
    DifferedCamera maDiffered[kSlotCount];
    GameObjHandle mahSlots[kSlotCount];
    GameObjHandle mhActiveCamera = kNoGameObjHandle;
    GameObjHandle mhLastCamera = kNoGameObjHandle;
    GameObjHandle mhHolder = kNoGameObjHandle;
    CameraManagerRecord mRecord;
    GameObjHandle mahUpdateListeners[kMaxUpdateListeners];
    uint32_t muiUpdateListenerCount = 0;
    uint8_t muiFlags = kFlagNoCameraYet | kFlagRecentre;
    uint8_t muiPendingTransition = CAMERA_TRANSITION_NEGOTIATE;
    GameObjHandle mhTransitionCamera = kNoGameObjHandle;
    // This object owns smhMyHandle; a duplicate kills itself.
    bool mbIsTheManager = false;
    CameraManagerCameraProperties mProperties;
    // Destroyed before the property module it sends to.
    CameraManagerPOI mPOI;
};
