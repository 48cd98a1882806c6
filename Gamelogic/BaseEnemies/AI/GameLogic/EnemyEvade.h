// A mini boss's evade (event 20): it counts the hero's hits down and, when
// an evade is asked for, leaps to a node of the arena's evade graph behind,
// beside or around it, within a distance band and with a clear way, its
// root motion stretched to land there. Evades chain; a vulnerable boss
// neither evades nor counts hits. The hero's combat asks it whether the
// next hit will be evaded.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BaseMiniBoss;

namespace ParamDescBlocks {
// The evade's tuning block.
struct MiniBossEvadeParamsArgs : BaseArgs {};
} // namespace ParamDescBlocks

class EnemyEvade : public BaseEnemyModule {
public:
    enum EvadeType_e : uint8_t {
        EVADETYPE_AWAY = 0,
        EVADETYPE_SIDE = 1,
        EVADETYPE_ANY = 2,
    };

    static constexpr uint32_t kStateEvading = 0;
    static constexpr uint32_t kStateCount = 1;
    static constexpr uint32_t kAnimKindEvade = 52;
    static constexpr uint32_t kAnimKindAltEvade = 53;
    static constexpr uint32_t kMaxCandidates = 32;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    static constexpr uint32_t kVulnerableTimerId = 0x7B;

    // Tuning block fields.
    static constexpr uint32_t kParamsMinHitsBeforeEvade = 12;
    static constexpr uint32_t kParamsMaxHitsBeforeEvade = 16;
    static constexpr uint32_t kParamsMinEvadeDistance = 20;
    static constexpr uint32_t kParamsMaxEvadeDistance = 24;
    static constexpr uint32_t kParamsMinChainLength = 28;
    static constexpr uint32_t kParamsMaxChainLength = 32;
    static constexpr uint32_t kParamsVulnerableTime = 36;
    static constexpr uint32_t kParamsCanDodgeWebShots = 40;
    static constexpr uint32_t kParamsEvadesBeforeAltAnim = 44;
    static constexpr uint32_t kParamsMinHitsBeforeEvadeAlt = 48;
    static constexpr uint32_t kParamsMaxHitsBeforeEvadeAlt = 52;

    // Messages.
    static constexpr uint32_t kMsgEvadeHit = 0x4EA86903;
    static constexpr uint32_t kMsgEvadeChain = 0x382DFA1A;   // u32 chain length
    static constexpr uint32_t kMsgWillEvadeHit = 0x71325554; // u8 out
    static constexpr uint32_t kMsgMakeVulnerable = 0x54775969;
    static constexpr uint32_t kMsgEndVulnerable = 0xAF0A3AFA;
    static constexpr uint32_t kMsgUseFirstHitRange = 0x3A93EE42;
    static constexpr uint32_t kMsgUseSecondHitRange = 0xA39ABFF8;

    // Destination choice.
    static constexpr float kfAwayAngle = 2.6179938f;
    static constexpr float kfSideAngleLow = 1.3089969f;
    static constexpr float kfSideAngleHigh = 1.8325957f;
    static constexpr float kfRayRise = 1.0f;
    static constexpr uint32_t kRayFlags = 64;
    // Below this root travel the evade cannot be stretched.
    static constexpr float kfMinRootTravel = 1e-6f;
    // The boss turns to the hero in the evade's last moments.
    static constexpr float kfLookTime = 0.25f;
    static constexpr uint32_t kDisableCollisionFlag = 1;

    EnemyEvade();
    ~EnemyEvade() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    void InitAnimHandle() override;

    void Init(const ParamDescBlocks::MiniBossEvadeParamsArgs& params, unsigned int graphCRC);
    bool DoEvade(EvadeType_e type);
    bool CanEvade() const;
    bool CanEvadeWebShots() const;
    void ReceiveHitFromHero();
    void BecomeVulnerable(bool force);
    void RemoveVulnerable();

    void EnterEvading(uint32_t previous);
    void UpdateEvading(float dt);
    void ExitEvading(uint32_t next);

    const ParamDescBlocks::MiniBossEvadeParamsArgs* GetParams() const { return mpParams; }
    GameObjHandle GetEvadeGraph() const { return mhEvadeGraph; }
    int32_t GetHitsBeforeEvade() const { return miHitsBeforeEvade; }
    uint32_t GetChainLength() const { return muiChainLength; }
    uint32_t GetChainDone() const { return muiChainDone; }
    EvadeType_e GetEvadeType() const { return meEvadeType; }
    bool IsVulnerable() const { return mbIsVulnerable; }
    bool UsesFirstHitRange() const { return mbUseFirstHitRange; }
    uint32_t GetVulnerableTimer() const { return muiVulnerableTimer; }
    float GetEvadeTimeLeft() const { return mfEvadeTimeLeft; }
    const BXVector3& GetDestination() const { return mvDestination; }

    ResourceHandle mhEvadeAnim = kNoResourceHandle;
    ResourceHandle mhAltEvadeAnim = kNoResourceHandle;

private:
    BaseMiniBoss& Boss() const;
    uint32_t ParamU32(uint32_t field) const;
    // HitsBeforeEvade drawn from the range in use.
    void RefillHits();
    uint32_t NodeCount() const;
    BXVector3 NodePosition(uint32_t index) const;
    // The destination for the evade type; false when the chain must end.
    bool ChooseDestination(const BXVector3& position, BXVector3& destination) const;
    // Picks among the candidates with a clear way to the boss; false when
    // every one is blocked.
    bool PickClearCandidate(BXVector3* candidates, uint32_t count, BXVector3& destination) const;
    void PlayEvade(const BXVector3& position, const BXVector3& destination);
    void SetMoveScale(const BXVector3& scale) const;
    void EndEvade() const;

    int32_t miHitsBeforeEvade = -1;
    const ParamDescBlocks::MiniBossEvadeParamsArgs* mpParams = nullptr;
    GameObjHandle mhEvadeGraph = kNoGameObjHandle;
    float mfEvadeTimeLeft = 0.0f;
    MoveHelper mLook;
    EvadeType_e meEvadeType = EVADETYPE_AWAY;
    uint32_t muiChainLength = 0;
    uint32_t muiChainDone = 0;
    bool mbIsVulnerable = false;
    uint32_t muiVulnerableTimer = kNoTimer;
    bool mbUseFirstHitRange = true;
    // The animation the running evade plays: its end continues the chain.
    ResourceHandle mhPlaying = kNoResourceHandle;
    // Where the last evade leapt to.
    BXVector3 mvDestination;
};
