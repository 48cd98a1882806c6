// The second destroyer's camera module: registers the phase-3 fight camera
// with its point of interest and releases both again, and, in its proximity
// state, tells a camera how far the hero is from the boss.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class Destroyer02Mid;
class Destroyer02MidKnowledgeBank;

class Destroyer02MidCameraModule : public BaseModule {
public:
    enum State_e : uint32_t { STATE_PHASE1 = 0, STATE_PHASE3 = 1, STATE_COUNT = 2 };

    // Camera registration of the phase-3 fight camera.
    static constexpr uint32_t kCameraPriority = 6;
    static constexpr uint32_t kCameraLayer = 0;
    static constexpr uint32_t kCameraTransition = 3;
    static constexpr uint32_t kDropPriority = 14;
    static constexpr uint32_t kDropLayer = 3;
    // The hero's camera override slot the proximity state gives back.
    static constexpr uint8_t kHeroCameraSlot = 5;
    // Body-part entries at the end of the list that are no boss point.
    static constexpr uint32_t kTrailingBodyParts = 3;
    static constexpr float kfStickDeadZone = 0.05f;
    static constexpr float kfInputHold = 1.8f;
    static constexpr float kfDistanceSpeed = 2.0f;

    explicit Destroyer02MidCameraModule(Destroyer02Mid& boss);

    void SetObjLookAt(GameObjHandle object, uint32_t bone);
    void ForceLookAtObj(bool on, float angle);
    void StartPhase3(uint32_t cameraCRC);
    void EndPhase3();
    // The proximity camera, the curve it reads and the distance it rests at.
    void SetProximity(ResourceHandle curve, float maxSquaredDistance, GameObjHandle camera);

    bool UpdateCameraInputDetection(float dt);
    // The squared distance from the point to the closest of the boss and its
    // body parts, with that point.
    float GetClosestBossPoint(const BXVector3& from, BXVector3& closest) const;

    GameObjHandle GetPhase3Camera() const { return mhPhase3Camera; }
    GameObjHandle GetLookAtObject() const { return mhLookAt; }
    uint32_t GetLookAtBone() const { return muiLookAtBone; }
    bool GetForceLookAt() const { return mbForceLookAt != 0; }
    float GetForceLookAtAngle() const { return mfForceLookAtAngle; }
    float GetInputHold() const { return mfInputHold; }
    float GetResetTimer() const { return mfResetTimer; }

private:
    void UpdatePhase1(float dt);
    void ExitPhase1(uint32_t next);
    void EnterPhase3(uint32_t previous);
    void ExitPhase3(uint32_t next);
    const Destroyer02MidKnowledgeBank& Bank() const;

    Destroyer02Mid& mBoss;
    ResourceHandle mhDistanceCurve = kNoResourceHandle;
    float mfMaxSquaredDistance = 0.0f;
    GameObjHandle mhProximityCamera = kNoGameObjHandle;
    float mfResetTimer = 0.0f;
    float mfInputHold = 0.0f;
    GameObjHandle mhLookAt = kNoGameObjHandle;
    uint32_t muiLookAtBone = 0;
    uint8_t mbForceLookAt = 0;
    float mfForceLookAtAngle = 0.0f;
    GameObjHandle mhPhase3Camera = kNoGameObjHandle;
};
