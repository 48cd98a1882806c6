// Runs a copy of an emitter from bone to bone of a 3D object, or teleports
// it between them, optionally circling each bone; passes repeat from the
// first bone or back along the chain, with pauses between them.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/FX/MovingObject/FXModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class FXBoneToBoneMoveModule : public FXModule {
public:
    // Read only in teleport mode; kArgTeleport has to be set as well.
    static constexpr size_t kArgRandomTeleport = 12;
    static constexpr size_t kArgRepeat = 16;
    static constexpr size_t kArgTeleport = 20;
    static constexpr size_t kArgEmitter = 24;
    static constexpr size_t kArgObject = 28;
    static constexpr size_t kArgCircleRadius = 32;
    static constexpr size_t kArgCircle = 36;
    static constexpr size_t kArgCirclePeriod = 40;
    static constexpr size_t kArgTeleportInterval = 44;
    // Nonzero puts the copy back on bone 0 for each new glide pass; zero reverses the chain
    // instead, so the copy runs back.
    static constexpr size_t kArgRestart = 48;
    // 0 sets no limit. It matters only when kArgRepeat is nonzero.
    static constexpr size_t kArgMostPasses = 52;
    static constexpr size_t kArgPauseMin = 56;
    // A value of 0 or less lets the next pass start without a pause.
    static constexpr size_t kArgPauseMax = 60;
    static constexpr size_t kArgSpeedMin = 64;
    static constexpr size_t kArgSpeedMax = 68;
    // Nonzero draws a new speed at each bone; otherwise one draw serves the whole pass.
    static constexpr size_t kArgSpeedPerBone = 72;
    static constexpr size_t kArgStartPaused = 76;
    static constexpr size_t kArgCircleAxis = 80;
    static constexpr size_t kArgBones = 84;
    static constexpr size_t kArgEndActions = 88;
    // Bone entries: name hash, then 1 to teleport toward the previous bone.
    static constexpr size_t kBoneName = 12;
    static constexpr size_t kBoneTowardPrevious = 16;
    // Offset 16 of the last field plus its 4 bytes.
    static constexpr uint32_t kBoneMinSize = 20;

    // AXIS_CHAIN points from the current bone to the next; any value outside X, Y and Z falls into
    // it too.
    enum CircleAxis_e : uint32_t { AXIS_CHAIN = 0, AXIS_X = 1, AXIS_Y = 2, AXIS_Z = 3 };

    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgRestart = 0xACD3BB77;
    static constexpr uint32_t kMsgPause = 0x20CE505D;
    static constexpr uint32_t kMsgNewPass = 0xBA62D7E5;
    static constexpr uint32_t kMaskEffect = 0x2000;
    static constexpr uint32_t kTimerPause = 0;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    static constexpr uint32_t kNoBone = 255;
    // The largest finite float, so the first distance measured on a fresh stretch does not look
    // like a growing one.
    static constexpr float kFar = 3.4028235e38f;
    // Closer than this (squared) counts as arrived.
    static constexpr float kArrivedSq = 0.01f;
    static constexpr float kFullTurnDegrees = 360.0f;
    static constexpr float kDegreesToRadians = 0.017453292f;

    FXBoneToBoneMoveModule();
    ~FXBoneToBoneMoveModule() override;

    void SetParams(const BaseArgs* block) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    GameObjHandle GetEmitterCopy() const { return mhCopy; }
    uint32_t GetBoneIndex() const { return muiIndex; }
    uint32_t GetPasses() const { return muiPasses; }
    const BXVector3& GetPosition() const { return mPosition; }
    bool IsPaused() const { return mucPaused != 0; }

private:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    void EnterActive(uint32_t previous);
    void ExitActive(uint32_t next);
    void PostUpdateActive(float dt);
    void Move(float dt);
    void ArriveAtLastBone();
    void UpdateTeleport(float dt);
    void UpdateCircle(float dt);
    void Teleport(uint32_t i);
    void ReInitIndexBone();
    void DeactivateObj();
    void ResolveBones();
    void FreeBones();
    void DrawSpeed();
    void StartPause();
    void SendPause() const;
    bool PassesLeft() const;
    void FireEndActions() const;
    BXVector3 BonePos(uint32_t i) const;
    uint32_t Field(size_t offset, uint32_t fallback) const;
    float FieldF(size_t offset) const;

    struct Bone {
        // An index found on the current mhObject, so the table has to be rebuilt when that object
        // changes.
        uint32_t muiBone;
        uint32_t muiTowardPrevious;
    };

    // Borrowed, never freed here, and read again during updates, so it has to outlive its use by
    // the module.
    const BaseArgs* mpBlock = nullptr;
    uint32_t muiIndex = 0;
    uint32_t muiPasses = 0;
    float mfMoveTimer = 0.0f;
    // Squared distance at the previous glide step, compared to detect a bone that moves away.
    float mfLastDistanceSq = kFar;
    float mfSpeed = 0.0f;
    // 1 or -1, negated with each reversal because that also turns the chain axis around.
    float mfCircleSign = 1.0f;
    BXVector3 mPosition;
    uint32_t muiTimer = kNoTimer;
    GameObjHandle mhSource = kNoGameObjHandle;
    GameObjHandle mhObject = kNoGameObjHandle;
    // Owned: made in EnterActive, reused while it has not been killed, and killed in the
    // destructor.
    GameObjHandle mhCopy = kNoGameObjHandle;
    Bone* mpBones = nullptr;
    uint32_t muiBoneCount = 0;
    uint8_t mucPaused = 0;
};
