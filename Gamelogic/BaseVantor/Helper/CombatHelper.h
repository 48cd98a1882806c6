// The hero's combat move chooser: follows the four combat inputs frame by
// frame, keeps one move list per attack type, decides which attack type a
// situation calls for, filters a list's moves by their requirements and
// chaining rules, avoids repeating a move until its list is used up, draws
// the order of the candidates and writes the chosen move into a CombatData.
// Main thread only.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/Helper/CombatData.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelperData.h"
#include "Gamelogic/BaseVantor/Helper/CombatRecordView.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct CombatTargettingData;
struct DodgeAttackData;

// One per combat node: whether the node's move was used since the marks
// were last cleared.
struct CombatHelperMoveTrackingData {
    uint8_t mbUsed = 0;
    int32_t miValue = -1;
};

class CombatHelper {
public:
    static constexpr uint32_t kAttackTypeCount = 32;
    static constexpr uint32_t kNoAttackType = CombatData::kNoAttackType;
    static constexpr uint32_t kNodeCount = CombatData::kNoNode;
    static constexpr uint32_t kInputCount = 5;
    static constexpr uint32_t kMaxAvailable = 30;
    static constexpr uint32_t kMaxForcedBlocked = 30;
    static constexpr uint32_t kMaxWebRush = 64;
    // Attack types after which a streak does not continue: 13, 14, 16.
    static constexpr uint32_t kNoContinuationMask = 0x16000;

    // Enums::CombatInput_e and Enums::InputState_e.
    enum CombatInput_e : uint32_t { kInputNone = 0, kInputAttack = 1, kInputDodge = 2, kInputWeb = 3, kInputJump = 4 };
    enum InputState_e : uint32_t {
        kStateNone = 0,
        kStatePressed = 1,
        kStateHeld = 2,
        kStateReleased = 3,
        kStateTapped = 4,
        kStateAny = 5,
    };
    // Flags of the input-state words, three bits per input.
    static constexpr uint32_t kFlagPressed = 1;
    static constexpr uint32_t kFlagHeld = 2;
    static constexpr uint32_t kFlagReleased = 4;
    static constexpr uint32_t kBitsPerInput = 3;

    // Enums::CombatEnemyPosition_e.
    enum CombatEnemyPosition_e : uint32_t {
        kEnemyFront = 1,
        kEnemySidePositive = 2,
        kEnemySideNegative = 3,
        kEnemyBehind = 4
    };
    // Hero-position bits.
    static constexpr uint32_t kHeroInFront = 2;
    static constexpr uint32_t kHeroBehind = 4;
    static constexpr uint32_t kEnemyFarBelow = 8;
    static constexpr uint32_t kEnemyAbove = 16;
    static constexpr uint32_t kHeightsDiffer = 32;

    // Parameter blocks (resource type 21, by name hash).
    static constexpr uint32_t kCombatParamsName = 0x8FEE844E;
    static constexpr uint32_t kWebAttackGrabListName = 0x1E75932B;
    static constexpr uint32_t kWebAttackListName = 0x8BC3AF56;

    // Messages to the target.
    static constexpr uint32_t kMsgAttackFromBehind = 0x2CF0F76D; // u8, preset 1
    static constexpr uint32_t kMsgWillBlock = 0xD17D68CE;
    static constexpr uint32_t kMsgFlowStart = 0x2F1A8D41;
    static constexpr uint32_t kMsgFlowQuery = 0x31FBF2A2;       // FlowAnswer
    static constexpr uint32_t kMsgForcedBlockMove = 0x9BFB91BC; // move record pointer
    static constexpr uint32_t kMsgSpecialMove = 0x9DFCAE65;     // move record pointer
    static constexpr uint32_t kMsgJumpChosen = 0xEE2D4D9A;
    static constexpr uint32_t kMsgFillWebRushData = 0x86CB2A1F; // CombatHelperData*
    // Posted to the currency manager when a signature move is chosen: {u32 1}.
    static constexpr uint32_t kMsgSignatureMoveUsed = 0x5224CA40;

    // The answer to kMsgFlowQuery.
    struct FlowAnswer {
        uint8_t mbSpecial = 0;
        uint8_t mbNoFinisher = 0;
        uint8_t mbUnused = 0;
        uint32_t muiCount = 0;
    };

    // Box edge length and streak threshold while the combat parameters are
    // missing; the height above which a target stands over the hero.
    static constexpr float skfDefaultBoxEdgeLength = 5.0f;
    static constexpr float skfDefaultStreakThreshold = 25.0f;
    static constexpr float skfAboveHeight = 2.0f;

    CombatHelper();
    virtual ~CombatHelper();
    CombatHelper(const CombatHelper&) = delete;
    CombatHelper& operator=(const CombatHelper&) = delete;

    // Set-up.
    void SetCombatDataBlockCRC(const unsigned int* hashes);
    void InitCombatParams();
    void EnableWebAttackGrab(bool on);
    void SetWebRushCombatDataBlockCRC(unsigned int hash);
    void SetWebRushMaxRadius();
    void ForceBlockedAttack(GameObjHandle attacker);
    void ClearForceBlockedAttack(GameObjHandle attacker);
    void ClearMnemonics();
    void ResetInputDurations();
    void ClearUsedMoves();

    // Input.
    bool CheckCombatInput();
    bool CheckCurrentOrMnemonicInputState(uint32_t input, uint32_t state) const;
    uint32_t ToFlags(uint32_t state) const;
    bool CheckInputRequirements(const CombatRecordView& move) const;

    // Choosing.
    bool CheckCombatMove(CombatData& data, CombatHelperData& record, bool inCombat);
    bool CheckCombatJump(CombatData& data, CombatHelperData& record, bool inCombat);
    bool CheckWebAttack(CombatData& data, CombatHelperData& record, bool inCombat);
    bool CheckSignatureMove(CombatData& data, CombatHelperData& record, uint32_t type, uint32_t signatureMove);
    bool CheckDodgeAttackMove(CombatData& data, CombatHelperData& record, const DodgeAttackData& dodge,
                              bool checkInput);
    void CheckWebRushMove(uint32_t type, StaticArray<CombatData, kMaxWebRush>& moves,
                          StaticArray<CombatHelperData, kMaxWebRush>& targets, unsigned int heroStateFlags,
                          StaticArray<CombatTargettingData, kMaxWebRush>& candidates, uint32_t gauge, bool inCombat);
    bool FindCombatMove(CombatData& data, uint32_t attackType, CombatHelperData& record, bool inCombat, bool checkInput,
                        uint32_t animSet, bool checkEnemy);
    uint32_t GetCombatFlow(CombatHelperData& record, bool targetIsEnemy);
    bool CheckRequirements(const CombatRecordView& move, CombatHelperData& record, bool inCombat, bool checkInput,
                           uint32_t animSet, bool checkEnemy) const;
    void InitNewCombatData(CombatData& data, const CombatRecordView& move, bool clearAvailable);

    // Queries.
    bool WillEnemyBlockAttackType(const CombatHelperData& record, uint32_t type) const;
    bool IsAttackTypeSyncExclude(const CombatHelperData& record, uint32_t type) const;
    uint32_t RetrieveEnemyPosition(const BXMatrix4& hero, const BXMatrix4& enemy, bool frontBackOnly) const;
    uint32_t RetrieveHeroPosition(const BXMatrix4& hero, const BXMatrix4& enemy, unsigned int heroStateFlags) const;

    // Fields the owning modules read and write.
    uint8_t mbStandAloneOnly = 0;
    uint8_t mbWebShotAllowed = 1;
    uint8_t mbAttackBlocked = 0;
    uint8_t mbNewTarget = 0;
    uint8_t mbMoveInputAllowed = 1;
    uint8_t mbLastEnemy = 0;
    float mfWebRushRadius = 0.0f;
    float mfCombatStreak = 0.0f;

    uint32_t GetCurrentNode() const { return muiCurrentNode; }
    uint32_t GetCurrentAttackType() const { return muiCurrentAttackType; }
    void SetCurrentAttackType(uint32_t type) { muiCurrentAttackType = type; }
    uint32_t GetCurrentInputState() const { return muiInputState; }
    uint32_t GetRememberedInputState() const { return muiRememberedInputState; }
    uint32_t GetInputStateSinceFailure() const { return muiInputStateSinceFailure; }
    uint32_t GetRelevantInputMask() const { return muiRelevantInputMask; }
    void SetRelevantInputMask(uint32_t mask) { muiRelevantInputMask = mask; }
    float GetHoldTime(uint32_t input) const { return input < kInputCount ? mafHoldTime[input] : 0.0f; }
    uint8_t GetTapCount(uint32_t input) const { return input < kInputCount ? maucTaps[input] : 0; }
    bool IsNodeUsed(uint32_t node) const { return node < kNodeCount && maTracking[node].mbUsed != 0; }
    const BaseArgs* GetCombatParams() const { return mpCombatParams; }
    // The tier chosen for the last move (a record of the combat
    // parameters), null for none.
    const BaseArgs* GetStreakTier() const { return mpStreakTier; }
    const StaticArray<GameObjHandle, kMaxForcedBlocked>& GetForcedBlocked() const { return mForcedBlocked; }
    // Combat upgrade level 0 to 3.
    static uint32_t GetCombatUpgradeLevel();
    float GetStreakThreshold() const;
    float GetBoxEdgeLength() const;

private:
    using ListLink = const BaseArgs* const*;

    // The accepted block of a list and its moves (none when the list is
    // missing or malformed).
    struct MoveList {
        const BaseArgs* mpBlock = nullptr;
        const uint8_t* mpFirst = nullptr;
        uint32_t muiStride = 0;
        uint32_t muiCount = 0;

        CombatRecordView Get(uint32_t i) const
        {
            return i < muiCount ? CombatRecordView(mpFirst + size_t{i} * muiStride, mpBlock) : CombatRecordView();
        }
    };

    static MoveList ReadList(ListLink link);
    static ListLink FindList(uint32_t hash);
    static const BaseArgs* FindBlock(uint32_t hash);
    static bool IsMoveValid(const CombatRecordView& move);
    static CombatRecordView ViewOf(const ParamDescBlocks::CombatMoveArgs* move);
    static uint32_t CurrentFrame();

    void UpdateCombatInputState();
    void UpdateCombatInputChargeup();
    void InitAvailableCombatList(ListLink list);
    bool IsHeld(uint32_t input) const;

    bool CheckUpgradeRequirements(const CombatRecordView& move) const;
    bool CheckHeroRequirements(const CombatRecordView& move, const CombatHelperData& record, bool inCombat,
                               bool checkInput, uint32_t animSet) const;
    bool CheckHeroRequirementsMoveSpecific(const CombatRecordView& move, bool inCombat) const;
    bool CheckHeroStateAndPosition(const CombatRecordView& move, const CombatHelperData& record) const;
    bool CheckEnemyRequirements(const CombatRecordView& move, const CombatHelperData& record) const;

    void GetAvailableCombatMoves(uint32_t count, const CombatData* previous);
    void ShuffleAvailableCombatMoves();
    void FailSearch();
    bool FinisherAllowed(const CombatHelperData& record, const FlowAnswer& answer, uint32_t finisher) const;
    void SendBlockNotice(const CombatRecordView& move, const CombatHelperData& record) const;
    bool IsForcedBlocked(GameObjHandle target) const;
    bool TryWebRushTarget(const CombatRecordView& move, const CombatHelperData& record) const;

    float mafHoldTime[kInputCount] = {};
    float mafReleaseTime[kInputCount] = {};
    uint8_t maucTaps[kInputCount] = {};
    uint32_t muiInputState = 0;
    uint32_t muiInputStateSinceFailure = 0xFFFFFFFFu;
    uint32_t muiRememberedInputState = 0;
    uint32_t muiRelevantInputMask = 0;
    uint32_t muiLastInputFrame = 0xFFFFFFFFu;
    uint32_t muiLastChoiceFrame = 0xFFFFFFFFu;
    uint32_t muiCurrentNode = kNodeCount;
    uint32_t muiCurrentAttackType = kNoAttackType;
    const BaseArgs* mpStreakTier = nullptr;
    ListLink mapLists[kAttackTypeCount] = {};
    StaticArray<GameObjHandle, kMaxForcedBlocked> mForcedBlocked;
    StaticArray<uint32_t, kMaxAvailable> mAvailable;
    ListLink mpWebRushList = nullptr;
    ListLink mpWebAttackList = nullptr;
    ListLink mpJumpList = nullptr;
    const BaseArgs* mpCombatParams = nullptr;
    CombatHelperMoveTrackingData maTracking[kNodeCount];
    ListLink mpCurrentList = nullptr;
};
