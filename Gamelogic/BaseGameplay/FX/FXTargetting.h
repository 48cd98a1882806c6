// A marker lying on the ground under a target object, sized by the
// target; hidden while there is no ground below it.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class BXVector3;
struct BaseArgs;

class FXTargetting : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_HIDE = 0,
        STATE_ACTIVE = 1,
        STATE_COUNT = 2,
    };

    static constexpr float kMinSize = 0.5f;
    static constexpr float kMaxSize = 4.0f;
    static constexpr float kGroundSearch = 4.0f;
    // Ray: first contact, against the level's surfaces.
    static constexpr uint32_t kRayFlags = 64;
    static constexpr uint32_t kRayEnvironmentMask = 1;
    static constexpr uint32_t kRenderNoCamera = 0;
    static constexpr uint32_t kRenderAllCameras = 15;
    // To the target: the bone to stand under (u32 reply, -1 none).
    static constexpr uint32_t kMsgGetTargetBone = 0x03E3FE05;
    static constexpr uint32_t kNoBone = 0xFFFFFFFFu;

    explicit FXTargetting(const BaseArgs* args);

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    GameObjHandle GetTarget() const { return mhTarget; }
    float GetSize() const { return mfSize; }
    bool IsHidden() const { return mbHidden; }

private:
    void EnterHide(uint32_t previous);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void AdjustScale();
    BXVector3 TargetPoint() const;
    void SetHidden(bool hidden);

    GameObjHandle mhTarget = kNoGameObjHandle;
    float mfSize = kMinSize;
    bool mbHidden = true;
};

BaseObject* GLInstanciateFXTargetting(const BaseArgs* args, uint32_t* first, uint32_t* second);
