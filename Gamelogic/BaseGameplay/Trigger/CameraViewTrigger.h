// Fires its list once the current camera has kept a set of targets in
// view for long enough: every target near enough, on screen (or reported
// visible by the renderer) and, when asked, not hidden behind geometry,
// optionally only while a watched object is inside a zone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"

struct BaseArgs;

class CameraViewTrigger : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_DONE = 1,
        STATE_COUNT = 2,
    };

    // Argument record.
    static constexpr size_t kArgVisibleTime = 12;  // f32 seconds
    static constexpr size_t kArgZone = 16;         // u32 name hash, -1 none
    static constexpr size_t kArgZoneObject = 20;   // u32 name hash, -1 the hero
    static constexpr size_t kArgTargets = 24;      // {+12 u32 object hash, +16 u32 bone hash}
    static constexpr size_t kArgMaxDistance = 28;  // f32
    static constexpr size_t kArgClearLine = 32;    // u32
    static constexpr size_t kArgDoneList = 36;     // action list
    static constexpr size_t kArgStartUnsaved = 40; // u32
    static constexpr size_t kTargetObject = 12;
    static constexpr size_t kTargetBone = 16;
    static constexpr uint32_t kNoHash = 0xFFFFFFFFu;

    static constexpr uint32_t kActionWatch = 0xD0418182;
    static constexpr uint32_t kActionDeactivate = 0x3C05F21D;
    static constexpr uint32_t kSavedSize = 4;
    static constexpr float kSphereRadius = 0.1f;
    static constexpr float kSingularDeterminant = 1e-6f;
    // Line-of-sight ray: first contact against everything.
    static constexpr uint32_t kRayFlags = 64;
    static constexpr uint32_t kRayAllMask = 0xFFFFFFFFu;
    static constexpr uint32_t kRayExclusionMask = 64;

    // Shared by every camera-view trigger, refreshed once per frame.
    static inline uint32_t smuiCurrentFrame = 0;
    static inline GameObjHandle smhCurrentCamera = kNoGameObjHandle;
    static inline BXMatrix4 smMatCurrentFrameView;
    static inline BXMatrix4 smMatCurrentFrameProj;

    explicit CameraViewTrigger(const BaseArgs* args);
    ~CameraViewTrigger() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    static void ComputeViewAndProjMat();
    bool CheckVisibilityConditions() const;

    float GetVisibleTime() const { return mfVisibleTime; }
    uint32_t GetSphereCount() const { return muiCreatedSpheres; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void EnterDone(uint32_t previous);
    void Reset();
    void CreateSpheres();
    bool IsTargetVisible(const BaseArgs& target, uint32_t& sphere, const BXVector3& eye,
                         const BXVector3& forward) const;
    bool IsLineClear(const BXVector3& eye, const BXVector3& target, GameObjHandle object) const;

    float mfVisibleTime = 0.0f;
    GameObjHandle mhZone = kNoGameObjHandle;
    GameObjHandle mhZoneObject = kNoGameObjHandle;
    uint32_t muiSphereCount = 0;
    uint32_t muiCreatedSpheres = 0;
    std::unique_ptr<uint32_t[]> mauiSpheres;
};

BaseObject* GLInstanciateCameraViewTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
