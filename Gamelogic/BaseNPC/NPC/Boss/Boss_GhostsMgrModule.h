// The web-rush ghosts a robot boss offers the hero during its fight. The
// boss loads one set of rules per fight phase once, then only chooses the
// phase. Five times a second (or every frame when asked) the rules of the
// phase pick at most five ghosts to activate; ghosts that drop out are
// deactivated, and a picked ghost in plain view of the camera widens the
// web-rush tap zone to the whole screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace ParamDescBlocks {

// A ghost of a set: the ghost object and the boss part it depends on.
struct BossGhostArgs : BaseArgs {
    uint32_t muiGhost;
    uint32_t muiCondition;
};

struct BossGhostSetArgs : BaseArgs {
    GLArgBlockArray<BossGhostArgs> mGhosts;
};

// A ghost set named by the parameter-block resource holding it.
struct BossGhostSetEntryArgs : BaseArgs {
    float mfValue;
    uint32_t muiSet;
};

// The rules and default sets of one fight phase.
struct BossGhostsStateArgs : BaseArgs {
    GLArgArray<uint32_t> mRules;
    uint32_t muiState;
    GLArgBlockArray<BossGhostSetEntryArgs> mDefaults;
};

struct BossGhostsSettingsArgs : BaseArgs {
    static constexpr size_t kStates = 0x0C;
    GLArgBlockArray<BossGhostsStateArgs> mStates;
};

struct BossGhostRuleArgs : BaseArgs {
    uint32_t muiCriteria;
    GLArgBlockArray<BossGhostSetEntryArgs> mSets;
};

struct BossGhostCriterionArgs : BaseArgs {
    uint32_t muiType;
    uint32_t muiObject;
    uint32_t muiBone;
    float mfValue;
};

struct BossGhostCriteriaArgs : BaseArgs {
    uint32_t muiMode;
    GLArgBlockArray<BossGhostCriterionArgs> mCriteria;
};

} // namespace ParamDescBlocks

class Boss_GhostsMgrModule : public BaseModule {
public:
    using SettingsArgs = ParamDescBlocks::BossGhostsSettingsArgs;

    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT };

    enum RuleMode_e : uint32_t { RULE_ALL = 0, RULE_ANY = 1, RULE_NONE = 2 };

    enum CriteriaType_e : uint32_t {
        CRITERIA_WEBRUSH_ON = 0,
        CRITERIA_WEBRUSH_OFF = 1,
        CRITERIA_FRONT_MIN = 2,
        CRITERIA_FRONT_MAX = 3,
        CRITERIA_FRONT_EQUAL = 4,
        CRITERIA_UP_MIN = 5,
        CRITERIA_UP_MAX = 6,
        CRITERIA_UP_EQUAL = 7,
        CRITERIA_SIDE_MIN = 8,
        CRITERIA_SIDE_MAX = 9,
        CRITERIA_SIDE_EQUAL = 10,
        CRITERIA_NEAR = 11,
        CRITERIA_FAR = 12,
    };

    static constexpr uint32_t kMaxStateSets = 10;
    static constexpr uint32_t kMaxRules = 16;
    static constexpr uint32_t kMaxSets = 12;
    static constexpr uint32_t kMaxGhostsPerSet = 30;
    static constexpr uint32_t kMaxCriteria = 10;
    static constexpr uint32_t kMaxSelected = 5;
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr float kfEvaluationPeriod = 0.2f;

    // Scripted web-rush notifications the boss passes on.
    static constexpr uint32_t kMsgWebRushSignalOn = 0x4E6F957E; // GameObjHandle*, may be null
    static constexpr uint32_t kMsgWebRushSignalOff = 0xDF2A21BD;

    static constexpr uint32_t kHeroReferenceBoneName = 0x7E00B908;
    // The tap-check ray towards a ghost.
    static constexpr float kfForceRayRadius = 0.25f;
    static constexpr uint32_t kForceRayObjectMask = 0x01000002;
    static constexpr uint32_t kForceRayMapMask = 0x00080001;
    static constexpr uint32_t kForceRayExclusionMask = 512;

    struct GhostInfo {
        GameObjHandle mhGhost = kNoGameObjHandle;
        GameObjHandle mhCondition = kNoGameObjHandle;
        // The aim point in the ghost's frame; infinite until computed.
        BXVector3 mOffset;
        uint32_t muiPriority = 0;
        GhostInfo();
    };

    struct GhostSet {
        float mfValue = 0.0f;
        GhostInfo* mpGhosts = nullptr;
        uint32_t muiGhostCount = 0;
    };

    struct RuleCriteria {
        uint32_t muiType = kNoIndex;
        GameObjHandle mhObject = kNoGameObjHandle;
        uint32_t muiBone = 0;
        float mfValue = 0.0f;
    };

    struct GhostRule {
        uint32_t muiMode = RULE_ALL;
        RuleCriteria* mpCriteria = nullptr;
        uint32_t muiCriteriaCount = 0;
        GhostSet* mpSets = nullptr;
        uint32_t muiSetCount = 0;
    };

    struct GhostStateSet {
        GhostRule* mpRules = nullptr;
        uint32_t muiRuleCount = 0;
        GhostSet* mpDefaults = nullptr;
        uint32_t muiDefaultCount = 0;
    };

    Boss_GhostsMgrModule();
    ~Boss_GhostsMgrModule() override;

    // Loads the rule sets of every phase; false when the data is unusable.
    bool SetParams(const SettingsArgs* settings);
    // Chooses the phase whose rules run (kNoIndex: none) and whether they
    // run every frame rather than five times a second.
    void SetState(uint32_t index, bool everyFrame);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    // One pass of the rules, run after physics while the module is active:
    // every call with the every-frame flag, else once per 0.2 s of steps.
    void Evaluate(float dt);

    uint32_t GetActiveCount() const { return muiActiveCount; }
    GameObjHandle GetActive(uint32_t i) const { return i < muiActiveCount ? mahActive[i] : kNoGameObjHandle; }
    bool IsForced() const { return mbForced; }
    const GhostStateSet& GetStateSet(uint32_t index) const { return maStateSets[index]; }

private:
    void EnterActive(uint32_t previous);
    void ExitActive(uint32_t next);
    void UpdateActive(float dt);

    bool LoadStateEntry(const SettingsArgs& settings, const ParamDescBlocks::BossGhostsStateArgs& entry);
    bool LoadRule(uint32_t ruleName, GhostRule& rule);
    bool LoadCriteria(uint32_t criteriaName, GhostRule& rule);
    // Sets named by the entries of an array inside record.
    bool LoadSets(const BaseArgs& record, const GLArgBlockArray<ParamDescBlocks::BossGhostSetEntryArgs>& entries,
                  GhostSet*& sets, uint32_t& count);
    static bool ParseGhostSet(const ParamDescBlocks::BossGhostSetArgs* args, GhostSet& out);
    void Release();

    bool RulePasses(const GhostRule& rule) const;
    bool CheckCriteria(const RuleCriteria& criterion) const;
    // Stops once five ghosts are selected.
    void OfferSets(const GhostSet* sets, uint32_t count);
    bool ActivateGhost(GhostInfo& info);
    void CalculateGhostOffset(GhostInfo& info) const;
    bool CheckForceGhost(const GhostInfo& info) const;
    bool IsActive(GameObjHandle ghost) const;
    bool IsSelected(GameObjHandle ghost) const;
    void DeactivateAll();

    float mfTimer = 0.0f;
    const SettingsArgs* mpSettings = nullptr;
    // One set per phase index; a phase never loaded offers nothing.
    GhostStateSet maStateSets[kMaxStateSets];
    GameObjHandle mahActive[kMaxSelected] = {};
    uint32_t muiActiveCount = 0;
    GameObjHandle mahSelected[kMaxSelected] = {};
    uint32_t muiSelectedCount = 0;
    bool mbWebRushSignal = false;
    GameObjHandle mhWebRushSignalObject = kNoGameObjHandle;
    uint32_t muiCurrentIndex = kNoIndex;
    GameObjHandle mhHero = kNoGameObjHandle;
    uint32_t muiHeroBone = 0;
    bool mbEveryFrame = false;
    bool mbForced = false;
};
