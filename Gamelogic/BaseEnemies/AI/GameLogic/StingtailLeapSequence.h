// The stingtail leap sequence: a creature boss leaves the ground, jumps
// from perch to perch among the nodes of a leap graph, waits on each perch
// and finally jumps back down. Each activation performs one segment (the
// take-off, one perch-to-perch jump, a wait, or the return) and hands
// control back to the combat tree; the owner keeps the sequence's memory
// and answers the module's questions by message. The body follows a
// straight spline between the two spots while the animations give it
// take-off, flight and landing poses.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class AnimTreeHelper;
class BaseEnemy;
class BXMatrix3;

class StingtailLeapSequence : public AttackModule {
public:
    static constexpr uint32_t kStateGroundToLeap = 0;
    static constexpr uint32_t kStateLeapToLeap = 1;
    static constexpr uint32_t kStateWait = 2;
    static constexpr uint32_t kStateLeapToGround = 3;
    static constexpr uint32_t kStateCount = 4;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kNoState = 0xFFFF;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    // A node index asking for a random perch.
    static constexpr uint32_t kAnyNode = 0xFFFFFFFFu;
    static constexpr uint32_t kGroundNode = 0;
    // Graphs of more nodes than this are not leap graphs.
    static constexpr uint32_t kMaxNodes = 7;

    // Module arguments.
    static constexpr uint32_t kArgBlock = 0x10;
    // Sequence block.
    static constexpr uint32_t kLeapGraph = 0x0C;
    static constexpr uint32_t kGroundLandAnim = 0x20;
    static constexpr uint32_t kGroundFlightAnim = 0x24;
    static constexpr uint32_t kGroundTakeOffAnim = 0x28;
    static constexpr uint32_t kPerchLandAnim = 0x2C;
    static constexpr uint32_t kPerchFlightAnim = 0x30;
    static constexpr uint32_t kPerchTakeOffAnim = 0x34;
    static constexpr uint32_t kFirstLandAnim = 0x38;
    static constexpr uint32_t kFirstFlightAnim = 0x3C;
    static constexpr uint32_t kFirstTakeOffAnim = 0x40;
    static constexpr uint32_t kSpareAnim = 0x44;
    static constexpr uint32_t kMaxLeaps = 0x48;
    static constexpr uint32_t kPerchWaitAnim = 0x4C;
    static constexpr uint32_t kPerchLeapRange = 0x50;
    static constexpr uint32_t kGroundLeapRange = 0x54;

    // The owner's protocol (i32 payloads).
    static constexpr uint32_t kMsgGetStartState = 0x66EFB21D;
    static constexpr uint32_t kMsgSegmentOver = 0x43E43903;
    static constexpr uint32_t kMsgSetLeapCount = 0x65A159BA;
    static constexpr uint32_t kMsgGetLeapCount = 0x1ABFEACD;
    static constexpr uint32_t kMsgAddLeap = 0xBC0FC570;
    static constexpr uint32_t kMsgSetLeapLimit = 0x32D055D5;
    static constexpr uint32_t kMsgGetLeapLimit = 0x3DCE8356;
    static constexpr uint32_t kMsgGetNode = 0x459549ED;
    static constexpr uint32_t kMsgSetNode = 0x77833BF4;
    static constexpr uint32_t kMsgPerchAt = 0x4E2F55AE; // PerchFrame
    static constexpr uint32_t kMsgPerchOff = 0xB3226629;
    static constexpr uint32_t kMsgPhysicsOff = 0x256F95FB;
    static constexpr uint32_t kMsgPhysicsOn = 0x22BA9989;
    // Start states the owner is told at a segment's end.
    static constexpr int32_t kStartNewSequence = 0;
    static constexpr int32_t kStartOnPerch = 2;
    // The owner's bank flag while the sequence runs.
    static constexpr uint32_t kBankInSequence = 0x2000;
    // The move-by-animation set-up while the sequence runs.
    static constexpr uint32_t kMoveByAnimFlags = 0x81;

    // Payload of kMsgPerchAt: a node's axes and position.
    struct PerchFrame {
        BXVector3 mvAxisY;
        BXVector3 mvAxisZ;
        BXVector3 mvPosition;
    };
    static_assert(sizeof(PerchFrame) == 36, "three packed vectors");

    explicit StingtailLeapSequence(Enums::EnemyCombatModule_e kind);
    ~StingtailLeapSequence() override;

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData&) override {}
    void InitData(const BaseArgs* args) override;
    bool CanNavigate() override { return false; }
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;

    bool FindLeapTargetPos(BXVector3& target, unsigned int node);
    void PerformLeap(ResourceHandle animation, unsigned int node);
    void CreateSpline(const BXVector3& from, const BXVector3& to);
    void UpdateStingtailLeap(float dt);

    bool IsConfigured() const { return mpBlock != nullptr; }
    bool IsFlying() const { return mbFlying != 0; }
    float GetFlightDuration() const { return mfFlightDuration; }
    GameObjHandle GetSpline() const { return mhSpline; }
    const BXVector3& GetJumpTarget() const { return mvJumpTarget; }

private:
    enum Anim_e : uint32_t {
        ANIM_GROUND_LAND,
        ANIM_GROUND_FLIGHT,
        ANIM_GROUND_TAKE_OFF,
        ANIM_PERCH_LAND,
        ANIM_PERCH_FLIGHT,
        ANIM_PERCH_TAKE_OFF,
        ANIM_FIRST_LAND,
        ANIM_FIRST_FLIGHT,
        ANIM_FIRST_TAKE_OFF,
        ANIM_SPARE,
        ANIM_PERCH_WAIT,
        ANIM_COUNT,
    };

    AnimTreeHelper& CombatAnims() const;
    int32_t Ask(uint32_t id) const;
    void Tell(uint32_t id, int32_t value) const;
    void TellOwner(uint32_t id) const;
    void EndSegment(int32_t start);
    void PlayMoving(ResourceHandle animation, const BXVector3& position, const BXMatrix3& orientation);
    void SetMoveByAnimation();

    void EnterGroundToLeap(uint32_t previous);
    void EnterLeapToLeap(uint32_t previous);
    void EnterWait(uint32_t previous);
    void ExitWait(uint32_t next);
    void EnterLeapToGround(uint32_t previous);
    void ExitLeapToGround(uint32_t next);
    void UpdateWait(float dt);

    ResourceHandle mahAnims[ANIM_COUNT];
    BXVector3 mvJumpTarget{0.0f, 0.0f, 0.0f};
    GameObjHandle mhLeapGraph = kNoGameObjHandle;
    float mfFlightTimer = 0.0f;
    float mfFlightDuration = 0.0f;
    const BaseArgs* mpBlock = nullptr;
    MoveHelper mMove;
    GameObjHandle mhSpline = kNoGameObjHandle;
    bool mbSplineCreated = false;
    uint8_t mbFlying = 0;
};
