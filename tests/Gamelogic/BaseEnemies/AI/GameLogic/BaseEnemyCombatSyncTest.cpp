// The enemy's side of the hero's synchronised moves, followed as traces of
// what the combat table hears, what animations play and which event runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyCombatSync.h"
#include "ReactionRig.h"

namespace BaseEnemyCombatSyncTest_cpp {

namespace {

// Hurt-animation names of the fixture nodes: phase p of node n is n * 16 + p.
constexpr uint32_t kOrdinaryNode = 100;   // facing away
// With a factor of 16, the last hex digit of an animation name is its phase: phase 2 of node 40
// shows up in a trace as 282.
constexpr uint32_t kFrontNode = 40;       // facing the hero
constexpr uint32_t kNeverTurnsNode = 213; // facing away, never turns
constexpr uint32_t kSetInPositionNode = 461;
// Far above the node names, the largest of which is 461 * 16 + 4 = 0x1CD4, so a trace line cannot
// confuse this animation with a phase.
constexpr ResourceHandle kTurnAroundAnim = 0x7770;
// The clip a phase cue played, as an end reports it beside the cue.
constexpr ResourceHandle kPlayedClip = 0xC1001;
// These kinds go in the last word of each animation list entry, which is how the list ties a kind
// to an animation name.
constexpr uint32_t kKindWebGrabTurnAround = 70;
constexpr uint32_t kKindBlockStart = 18;
constexpr uint32_t kKindBlockLoop = 19;
constexpr ResourceHandle kBlockStartAnim = 0x8180;
constexpr ResourceHandle kBlockLoopAnim = 0x8190;

// For example, Anim(40, 1) is 641, printed as 281. Phases must stay below 16 or they would run
// into the next node's names.
uint32_t Anim(uint32_t node, uint32_t phase)
{
    return node * 16 + phase;
}

// Replaces the engine's animation calls with recorders and drives one enemy's sync module by hand.
// Request starts a move and runs a frame, Phase and End deliver the hero's cues and the animation
// ends, and Step adds what the combat table heard and the current event. All of it lands in mTrace
// in the order it happened, so a test compares one list of strings.
class BaseEnemyCombatSyncTest : public ReactionRig {
public:
    // The engine hooks are plain function pointers, so their lambdas can capture nothing and reach
    // the running fixture through this pointer. It is returned by reference so that SetUp can set
    // it and TearDown can clear it.
    static BaseEnemyCombatSyncTest*& Self()
    {
        static BaseEnemyCombatSyncTest* self = nullptr;
        return self;
    }

protected:
    void SetUp() override
    {
        ReactionRig::SetUp();
        Self() = this;
        // The block count is static and outlives any one enemy, so it is cleared on both sides of
        // a test; otherwise blocks from one test would bring the prompt forward in another.
        BaseEnemyCombatSync::suiNumberBlockDone = 0;
        mSavedDifficulty = DDT::smfDDTValue;
        // Saved before the hook is installed, since the hook forwards to it; saved afterwards, the
        // hook would call itself without end.
        sFindResource = gpAPIResource->FindResourceFromCRC;
        // An animation cue's handle is simply its name, so the values from Anim() can be compared
        // directly with what is played. Other resource types still go to the previous lookup.
        gpAPIResource->FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
            if (type == CM_RESOURCE_ANIMATION_CUE)
                return name;
            return sFindResource(type, name);
        };
        mSavedAnimation = gpAPIAnimation;
        // The animation table is copied and the global pointer is moved to the copy, so the hooks
        // never touch the original table. The resource table, by contrast, is patched in place and
        // must be put back.
        mAnimation = *gpAPIAnimation;
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&,
                                    const AnimCuePlayParams* params) -> unsigned int {
            Self()->Played("play", params->muiCue, params->muiFlags);
            return 1;
        };
        // The two ways of starting a cue get different words in the trace: "play" for a plain
        // start, "move" for this one.
        mAnimation.AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&,
                                        const AnimCuePlayParams* params, unsigned int) -> unsigned int {
            Self()->Played("move", params->muiCue, params->muiFlags);
            return 1;
        };
        // Answers with the last cue recorded, or with whatever the test stored there.
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return Self()->mhPlaying;
        };
        // Only the position is written; the rotation output is left as the caller had it.
        mAnimation.AnimationGetMoveBoneFinalPosition = [](ResourceHandle, BUVector3* position, BUVector4*) -> bool {
            *position = Self()->mvMoveBoneEnd;
            return true;
        };
        gpAPIAnimation = &mAnimation;
        mpHeroTarget = nullptr;
    }

    void TearDown() override
    {
        // mAnimation is a member of this fixture, so the global pointer must leave it before the
        // fixture is destroyed.
        gpAPIAnimation = mSavedAnimation;
        gpAPIResource->FindResourceFromCRC = sFindResource;
        DDT::smfDDTValue = mSavedDifficulty;
        BaseEnemyCombatSync::suiNumberBlockDone = 0;
        // Cleared only after the hooks that use it are out of the animation table.
        Self() = nullptr;
        ReactionRig::TearDown();
    }

    void Played(const char* how, ResourceHandle anim, uint32_t flags)
    {
        // Remembering the cue lets the module's later query for the playing animation see the one
        // it has just started.
        mhPlaying = anim;
        char line[64];
        std::snprintf(line, sizeof line, "%s %X %X", how, anim, flags);
        mTrace.push_back(line);
    }

    // The hurt table of the fixture nodes, the animation list with the
    // turn-around and block animations.
    void AddSyncPackage()
    {
        // Both tables are written as records by hand. Each count comes from its list's size, so a
        // node or animation can be added without touching the header.
        romwriter::ArgsRecordWriter hurt(kPlainType);
        const std::vector<uint32_t> nodes{kOrdinaryNode, kFrontNode, kNeverTurnsNode, kSetInPositionNode};
        hurt.U16(4).U16(static_cast<uint16_t>(nodes.size()));
        // Twelve 32-bit words: five leading words, the last of them the node, then seven phase
        // slots. It must change if a word is added to the entry.
        constexpr uint32_t kEntrySize = 48;
        for (uint32_t node : nodes) {
            hurt.U32(kEntrySize).U32(kPlainType).U32(1).U32(0).U32(node);
            // Phases 1, 2, 4, unused, 3, 5, 6; node 100 has no phase 3.
            for (uint32_t phase : {1u, 2u, 4u, 0u, 3u, 5u, 6u})
                hurt.U32(phase == 0 || (phase == 3 && node == kOrdinaryNode) || phase > 4 ? 0xFFFFFFFFu
                                                                                          : Anim(node, phase));
        }
        mSlotBlocks[EnemyParamsHelper::SLOT_HURT_ANIMATIONS] = {hurt.Build()};
        romwriter::ArgsRecordWriter anims(kPlainType);
        const std::vector<std::pair<uint32_t, uint32_t>> list{{kTurnAroundAnim, kKindWebGrabTurnAround},
                                                              {kBlockStartAnim, kKindBlockStart},
                                                              {kBlockLoopAnim, kKindBlockLoop}};
        anims.U16(4).U16(static_cast<uint16_t>(list.size()));
        // Each entry is five words, 20 bytes, ending with the animation name and its kind.
        for (const auto& entry : list)
            anims.U32(20).U32(kPlainType).U32(1).U32(entry.first).U32(entry.second);
        mSlotBlocks[EnemyParamsHelper::SLOT_ANIMATIONS] = {anims.Build()};
        AddEnemyPackage();
    }

    // Builds an enemy ready to take a sync request. What the set-up itself logged and traced is
    // thrown away, so a test's trace starts empty.
    GOGameObj* Fighter()
    {
        AddSyncPackage();
        GOGameObj* object = Ready();
        // Sent after the package is in place.
        Send(object, BaseEnemy::kMsgInitAnimHandle, nullptr);
        FlushAll();
        TakeLogicLog();
        mTrace.clear();
        return object;
    }

    // Starts a sync move the way the hero's message would, then runs one frame so that the state
    // change happens and the trace gets its table and event lines.
    void Request(GOGameObj* object, uint32_t attackType, uint32_t node)
    {
        // Zero-filled first, so the bytes not set below are defined. The attack type goes at
        // offset 4, the node at 8, the environment marker at 12 and the speed at 16.
        uint8_t payload[CombatSyncRequest::kSize] = {};
        std::memcpy(payload + 4, &attackType, 4);
        std::memcpy(payload + 8, &node, 4);
        payload[12] = CombatSyncRequest::kNoEnvironment;
        const float speed = 1.0f;
        // Copied bytewise because the buffer is a byte array; writing through a cast pointer would
        // break the aliasing rules.
        std::memcpy(payload + 16, &speed, 4);
        AsEnemy(object,
                [&](FixtureEnemy& e) { e.mCombatSync.HandleMessage(BaseEnemyCombatSync::kMsgSyncRequest, payload); });
        Step(object);
    }

    // No frame is run here, so a test sees only what the message handler plays at once.
    void Phase(GOGameObj* object, uint32_t phase)
    {
        AsEnemy(object, [&](FixtureEnemy& e) {
            e.mCombatSync.HandleMessage(BaseEnemyCombatSync::kMsgPlayCombatAnimation, &phase);
        });
    }

    // Reports the end of one cue directly to the module, again without running a frame.
    void End(GOGameObj* object, ResourceHandle anim)
    {
        AsEnemy(object, [&](FixtureEnemy& e) {
            // As the engine reports it: the cue that ended and the clip
            // it played, another resource.
            AnimCueEnd_MsgData end;
            // The two fields deliberately differ: a handler that compared phases with the clip
            // instead of the cue would recognise none of them.
            end.muiCue = anim;
            end.muiEndedAnim = kPlayedClip;
            e.mCombatSync.HandleAnimEnd(&end);
        });
    }

    // One frame: the enemy's and the module's transitions and updates, then
    // the posted messages; what the table heard and the event go to the trace.
    void Step(GOGameObj* object)
    {
        // The frame number must move on first, because the module refuses to complete a sync on
        // the frame that started it.
        ++muiFrame;
        Frame(object, 0.05f);
        // The module's transition runs with the enemy's instance pushed as the current one; each
        // push needs its pop. The module's own instance may be absent, and then there is no
        // transition to handle.
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        GLLogicInstance* own = Instance(object)->GetModuleRecursive(&Enemy(object)->mCombatSync);
        if (own != nullptr)
            own->HandleStateTransition();
        GLLogicMgrBC::PopLogicInstance();
        // Posted messages are delivered before the log is read, so what they caused belongs to
        // this step.
        FlushAll();
        // rfind with position 0 is a prefix test. The prefix is 14 characters long, so substr(14)
        // leaves just the message number; lines for other receivers are dropped.
        for (const std::string& line : TakeLogicLog())
            if (line.rfind("Message table ", 0) == 0)
                mTrace.push_back("table " + line.substr(14));
        // Added last, so a step's lines always finish with the event left after delivery.
        mTrace.push_back("event " + std::to_string(Enemy(object)->muiCurrentEvent));
    }

    // Swapping empties the record, so the next call returns only newer lines. Tests also call it
    // just to discard what came before.
    std::vector<std::string> TakeTrace()
    {
        std::vector<std::string> trace;
        trace.swap(mTrace);
        return trace;
    }

    static std::string Table(uint32_t id) { return "table " + std::to_string(id); }
    // Must use the same format as Played, or no expected line would match a recorded one.
    static std::string Play(uint32_t anim, uint32_t flags)
    {
        char line[64];
        std::snprintf(line, sizeof line, "play %X %X", anim, flags);
        return line;
    }
    static std::string Move(uint32_t anim, uint32_t flags)
    {
        char line[64];
        std::snprintf(line, sizeof line, "move %X %X", anim, flags);
        return line;
    }

    // Static because the resource hook captures nothing and needs it to forward other lookups.
    static inline ResourceHandle (*sFindResource)(CMResourceTypes_e, uint32_t) = nullptr;
    std::vector<std::string> mTrace;
    ResourceHandle mhPlaying = kNoResourceHandle;
    BUVector3 mvMoveBoneEnd{0.0f, 0.0f, 0.0f};
    const void* mpHeroTarget = nullptr;
    float mSavedDifficulty = 0.0f;
    APIAnimation mAnimation{};
    APIAnimation* mSavedAnimation = nullptr;
};

// The events as Step prints them: 14 while a sync runs, 0 once it has completed.
const std::string kEvent14 = "event 14";
const std::string kEvent0 = "event 0";

// The request gives the first two table messages and event 14. Phases 1 and 2 are asked for by the
// hero, while 3 and 4 follow from the end of the one before. The last two lines come from the
// closing step.
TEST_F(BaseEnemyCombatSyncTest, AnOrdinaryMoveThrowsPlaysChainsAndEnds)
{
    GOGameObj* object = Fighter();
    FixtureEnemy& enemy = *Enemy(object);
    Request(object, 1, kFrontNode);
    Phase(object, 1);
    Phase(object, 2);
    // Phase 2 is already playing when this end arrives, so it adds nothing to the trace.
    End(object, Anim(kFrontNode, 1));
    // Phase 2 ends: phase 3 follows, then phase 4.
    End(object, Anim(kFrontNode, 2));
    End(object, Anim(kFrontNode, 3));
    // Phase 4 ends: completion is asked for the next flush.
    End(object, Anim(kFrontNode, 4));
    // The end of phase 4 alone does not leave the sync; the event changes only during the step
    // below.
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_COMBAT_SYNC);
    Step(object);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{Table(CombatTableManager::kMsgSetStateBit),
                                                     Table(CombatTableManager::kMsgEnterCombat), kEvent14,
                                                     Play(Anim(kFrontNode, 1), 0x18), Play(Anim(kFrontNode, 2), 0x18),
                                                     Play(Anim(kFrontNode, 3), 0x18), Play(Anim(kFrontNode, 4), 0x18),
                                                     Table(CombatTableManager::kMsgSetStateBit), kEvent0}));
}

// Type 18 is not in the IsFinisher mask, which holds 14 and 16, yet its last phase must kill as
// well.
TEST_F(BaseEnemyCombatSyncTest, TheEndOfAFinishersLastPhaseKillsTheEnemy)
{
    constexpr uint32_t kFinishers[] = {14, 16, 18};
    // The package is added once for all three enemies, which is why this test repeats the rest of
    // Fighter's steps itself.
    AddSyncPackage();
    for (const uint32_t type : kFinishers) {
        GOGameObj* object = Ready();
        Send(object, BaseEnemy::kMsgInitAnimHandle, nullptr);
        FlushAll();
        FixtureEnemy& enemy = *Enemy(object);
        enemy.mHealth.muiMaximum = 100;
        enemy.mHealth.muiCurrent = 1;
        Request(object, type, kFrontNode);
        Phase(object, 1);
        Phase(object, 2);
        // Phase 3 never played or ended here: the module goes by the cue named in the end report.
        // No step follows, so the death must take effect within the call.
        End(object, Anim(kFrontNode, 4));
        EXPECT_EQ(enemy.mHealth.muiCurrent, 0u) << type;
        EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_DEATH) << type;
    }
}

// Uses its own payload instead of Request, whose step would already have moved to another frame.
TEST_F(BaseEnemyCombatSyncTest, CompletionNeverHappensOnTheSyncFrame)
{
    GOGameObj* object = Fighter();
    FixtureEnemy& enemy = *Enemy(object);
    AsEnemy(object, [](FixtureEnemy& e) {
        uint8_t payload[CombatSyncRequest::kSize] = {};
        const uint32_t type = 1;
        const uint32_t node = kFrontNode;
        std::memcpy(payload + 4, &type, 4);
        std::memcpy(payload + 8, &node, 4);
        e.mCombatSync.HandleMessage(BaseEnemyCombatSync::kMsgSyncRequest, payload);
        // Same frame as the request, so this call must change nothing.
        e.mCombatSync.TryCompleteSync();
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_COMBAT_SYNC);
    });
    // The frame number is the only thing that changes between the refused call and the one that
    // succeeds.
    ++muiFrame;
    AsEnemy(object, [](FixtureEnemy& e) { e.mCombatSync.TryCompleteSync(); });
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_NONE);
    FlushAll();
}

TEST_F(BaseEnemyCombatSyncTest, OnlyAPhaseOneRequestRestartsThePlayingAnimation)
{
    GOGameObj* object = Fighter();
    Request(object, 1, kFrontNode);
    TakeTrace();
    for (uint32_t phase : {1u, 2u}) {
        // The very cue about to be asked for is reported as already playing. Phase 1 must start it
        // again, one trace line; phase 2 must leave it running, no line.
        mhPlaying = Anim(kFrontNode, phase);
        Phase(object, phase);
        EXPECT_EQ(TakeTrace().size(), phase == 1 ? 1u : 0u) << phase;
    }
}

TEST_F(BaseEnemyCombatSyncTest, HitsTurnTheEnemyAroundAtTheThreshold)
{
    GOGameObj* object = Fighter();
    FixtureEnemy& enemy = *Enemy(object);
    // All three counts are equal, so the result does not depend on which of them the module picks.
    // The module holds only a pointer, so the array has to live as long as it is used.
    const int32_t turnAround[3] = {3, 3, 3};
    enemy.mCombatSync.mpTurnAroundValues = turnAround;
    enemy.mHealth.muiCurrent = 100;
    // The hero owns upgrade 6; without the parameter block the count stays 3.
    UpgradeManager::smuiCombatUpgradesUnlocked = 1u << BaseEnemyCombatSync::kUpgradeTurnAround6;
    EXPECT_EQ(enemy.mCombatSync.mpParams, nullptr);
    Request(object, 1, kOrdinaryNode);
    Phase(object, 1);
    Phase(object, 2);
    // Node 100 has no phase 3 in the hurt table, so the end of phase 2 leads straight to phase 4.
    End(object, Anim(kOrdinaryNode, 2));
    TakeTrace();
    HitData hit;
    hit.direction = BXVector3(0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i) {
        // Two hits leave the flag clear and the third, i == 2, sets it, so the threshold counts
        // the hit that reaches it.
        AsEnemy(object, [&](FixtureEnemy& e) { e.mCombatSync.HandleMessageWhenActive(HitData::kMsgHit, &hit); });
        EXPECT_EQ(enemy.mCombatSync.mbTurnedAround, i == 2) << i;
    }
    // The turn-around plays at once while phase 4 plays, toward the target.
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{Move(kTurnAroundAnim, 0x200018)});
    EXPECT_EQ(enemy.mCombatSync.TurnAroundThreshold(), 3);

    // With the block, the upgrade's factor scales the count (truncated).
    static uint32_t block[5] = {20, kPlainType, 1, 0, 0};
    const float factors[2] = {2.0f, 1.5f};
    std::memcpy(&block[3], factors, sizeof(factors));
    enemy.mCombatSync.mpParams = reinterpret_cast<const BaseArgs*>(block);
    // Upgrade 6 uses the second factor: 3 * 1.5 = 4.5, cut to 4.
    EXPECT_EQ(enemy.mCombatSync.TurnAroundThreshold(), 4);
    // Assigned, not or-ed, so upgrade 6 is gone and the first factor applies: 3 * 2.0 = 6.
    UpgradeManager::smuiCombatUpgradesUnlocked = 1u << BaseEnemyCombatSync::kUpgradeTurnAround5;
    EXPECT_EQ(enemy.mCombatSync.TurnAroundThreshold(), 6);
}

TEST_F(BaseEnemyCombatSyncTest, NodeTwoThirteenNeverCountsHits)
{
    GOGameObj* object = Fighter();
    FixtureEnemy& enemy = *Enemy(object);
    // With a count of 1 a single check is enough to turn the enemy, so a node that stays put does
    // so because of its own rule and not for lack of hits.
    const int32_t turnAround[3] = {1, 1, 1};
    enemy.mCombatSync.mpTurnAroundValues = turnAround;
    enemy.mHealth.muiCurrent = 100;
    // Node 213 faces away but never turns, node 40 faces the hero, and node 100 turns. The turning
    // node comes last, so its flag cannot carry over into the other checks.
    for (uint32_t node : {kNeverTurnsNode, kFrontNode, kOrdinaryNode}) {
        Request(object, 1, node);
        AsEnemy(object, [](FixtureEnemy& e) { e.mCombatSync.CheckMustTurnAround(); });
        EXPECT_EQ(enemy.mCombatSync.mbTurnedAround, node == kOrdinaryNode) << node;
        ++muiFrame;
        // Ends this sync so that the next node starts from a fresh request.
        AsEnemy(object, [](FixtureEnemy& e) { e.mCombatSync.TryCompleteSync(); });
        Step(object);
    }
}

TEST_F(BaseEnemyCombatSyncTest, TheOutOfSyncDelayFollowsTheDifficulty)
{
    GOGameObj* object = Fighter();
    FixtureEnemy& enemy = *Enemy(object);
    // Type 24, a hard attack, reads the first triple and type 1 the second. The three values
    // belong to difficulties 0, 0.5 and 1, with straight lines between: type 1 at 0.75 lies
    // halfway from 5 to 9, which is 7. Type 14 gets -1 even with parameters set.
    const BaseEnemyCombatSync::OutOfSyncParams params{{1.0f, 2.0f, 4.0f}, {3.0f, 5.0f, 9.0f}};
    const struct {
        uint32_t attackType;
        float difficulty;
        float delay;
    } cases[] = {{1, 0.5f, 5.0f}, {1, 0.0f, 3.0f}, {1, 0.75f, 7.0f}, {24, 0.5f, 2.0f}, {14, 0.5f, -1.0f}};
    for (const auto& c : cases) {
        DDT::smfDDTValue = c.difficulty;
        enemy.mCombatSync.mRequest.muiAttackType = c.attackType;
        // Without parameters the answer is -1 whatever the attack type or difficulty.
        EXPECT_FLOAT_EQ(enemy.mCombatSync.OutOfSyncDelay(), -1.0f);
        enemy.mCombatSync.mpOutOfSyncParams = &params;
        EXPECT_FLOAT_EQ(enemy.mCombatSync.OutOfSyncDelay(), c.delay) << c.attackType << " " << c.difficulty;
        // Cleared so that the next case again begins without parameters, and so that the module
        // keeps no pointer to this local.
        enemy.mCombatSync.mpOutOfSyncParams = nullptr;
    }
}

TEST_F(BaseEnemyCombatSyncTest, ABlockingEnemyEntersTheBlockState)
{
    GOGameObj* object = Fighter();
    FixtureEnemy& enemy = *Enemy(object);
    // Set before the request, because handling the request chooses the state to activate.
    enemy.mbBlocking = 1;
    Request(object, 1, kFrontNode);
    // The first check is the state the request chose, the second the state the module is really in
    // after the step inside Request.
    EXPECT_EQ(enemy.mCombatSync.muiStateOnActivate, BaseEnemyCombatSync::STATE_EXTERNALLY_CONTROLLED_GENERIC_BLOCK);
    EXPECT_EQ(enemy.mCombatSync.GetCurrentState(0), BaseEnemyCombatSync::STATE_EXTERNALLY_CONTROLLED_GENERIC_BLOCK);
    // The block's start then loop animation; the loop's end completes.
    TakeTrace();
    End(object, kBlockStartAnim);
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{Play(kBlockLoopAnim, 0x10)});
    // Completes without another step, since Request has already moved past the frame that started
    // the sync.
    End(object, kBlockLoopAnim);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_NONE);
}

TEST_F(BaseEnemyCombatSyncTest, TheBlockPromptShowsFromTheThirdBlock)
{
    constexpr uint32_t kBlockPriority = 1;
    constexpr uint32_t kBlockText = 0x0B1B6BBA;
    GOGameObj* object = Fighter();
    for (uint32_t block = 1; block <= 3; ++block) {
        // The enter and exit functions are called directly, so the count is tested without running
        // the state machine. Leaving the first two blocks must keep the count, or the third would
        // never show the prompt.
        AsEnemy(object, [](FixtureEnemy& e) { e.mCombatSync.EnterGenericBlock(0); });
        // The block prompt has one text.
        const ButtonPromptsScreen::Texts expected =
            block < 3 ? ButtonPromptsScreen::kNothing
                      : ButtonPromptsScreen::Prompt(kBlockText, ButtonPromptsScreen::kNoText);
        EXPECT_EQ(PromptAt(kBlockPriority), expected) << block;
        if (block == 3) {
            EXPECT_EQ(PromptOnScreen(), expected);
        }
        AsEnemy(object, [](FixtureEnemy& e) { e.mCombatSync.ExitGenericBlock(0); });
    }
    // The third block's end removed the prompt and reset the count.
    EXPECT_EQ(PromptAt(kBlockPriority), ButtonPromptsScreen::kNothing);
    EXPECT_EQ(PromptOnScreen(), ButtonPromptsScreen::kNothing);
    EXPECT_EQ(BaseEnemyCombatSync::suiNumberBlockDone, 0u);
}

TEST_F(BaseEnemyCombatSyncTest, AWantedPositionIsKeptWithinTenMetresAndAStillAnimationScalesByOne)
{
    GOGameObj* object = Fighter();
    FixtureEnemy& enemy = *Enemy(object);
    PlayerData::smHeroPos = BXMatrix4();
    Request(object, 1, kFrontNode);
    // The limit itself is accepted: 10.0 is kept and 10.01 is not. The second case expects 0
    // rather than the 10 stored by the first, so a position too far away clears the old one
    // instead of leaving it.
    const struct {
        float z;
        float keptZ;
    } cases[] = {{10.0f, 10.0f}, {10.01f, 0.0f}};
    for (const auto& c : cases) {
        float wanted[3] = {0.0f, 0.0f, c.z};
        AsEnemy(object, [&](FixtureEnemy& e) {
            e.mCombatSync.HandleMessageWhenActive(BaseEnemyCombatSync::kMsgWantedPosition, wanted);
        });
        EXPECT_FLOAT_EQ(enemy.mCombatSync.mvWantedPos.z, c.keptZ) << c.z;
    }
    // The phase-2 animation travels 2 m: 5 m away scales by 2.5; a still
    // one scales by 1 instead of dividing by zero.
    static BUVector3 scale;
    // The hook cannot capture, hence the static. The scale is copied out during the call, so
    // nothing depends on the parameters living on afterwards.
    mPhysic.ModuleSetParams = [](unsigned int, const void* params) {
        scale = static_cast<const PSMoveByAnimationParams*>(params)->linearScales;
    };
    const struct {
        float travel;
        float scale;
    } travels[] = {{2.0f, 2.5f}, {0.0f, 1.0f}};
    for (const auto& t : travels) {
        // Sets what the move-bone hook reports as the end position, and so how far the animation
        // travels.
        mvMoveBoneEnd = BUVector3(0.0f, 0.0f, t.travel);
        float wanted[3] = {0.0f, 0.0f, 5.0f};
        AsEnemy(object, [&](FixtureEnemy& e) {
            e.mCombatSync.HandleMessageWhenActive(BaseEnemyCombatSync::kMsgWantedPosition, wanted);
        });
        // 5 / 2 = 2.5 applies to both horizontal axes; the height stays at 1 so that the stretch
        // never lifts or sinks the enemy.
        EXPECT_FLOAT_EQ(scale.x, t.scale) << t.travel;
        EXPECT_FLOAT_EQ(scale.y, 1.0f) << t.travel;
        EXPECT_FLOAT_EQ(scale.z, t.scale) << t.travel;
    }
}

// Node 461 is in the set-in-position, web-thread and facing-away sets at once. Phase 1 must start
// as a plain play and phases 2 and 4 as moves, all with flags 0x200018 where the ordinary move
// above has 0x18.
TEST_F(BaseEnemyCombatSyncTest, SetInPositionMovesPlayAndMoveInTheirEarlyPhases)
{
    GOGameObj* object = Fighter();
    Request(object, 1, kSetInPositionNode);
    TakeTrace();
    Phase(object, 1);
    Phase(object, 2);
    Phase(object, 4);
    // A web-thread node too: phase 4 plays and moves toward the hero.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{Play(Anim(kSetInPositionNode, 1), 0x200018),
                                                     Move(Anim(kSetInPositionNode, 2), 0x200018),
                                                     Move(Anim(kSetInPositionNode, 4), 0x200018)}));
}

TEST_F(BaseEnemyCombatSyncTest, AnExcludedMoveMakesPhaseRequestsDoNothing)
{
    GOGameObj* object = Fighter();
    Request(object, 1, kFrontNode);
    AsEnemy(object,
            [](FixtureEnemy& e) { e.mCombatSync.HandleMessage(BaseEnemyCombatSync::kMsgMoveExcluded, nullptr); });
    // Taken after the exclusion message, so the check below sees only what the phase request does.
    TakeTrace();
    Phase(object, 1);
    EXPECT_TRUE(TakeTrace().empty());
}

// Wall impacts: a wall that answers every ray, phase 4 playing with a
// clock the test sets, one second long.
class BaseEnemyCombatSyncWallTest : public BaseEnemyCombatSyncTest {
protected:
    // The cast holds because these hooks are installed only by this fixture's SetUp, where the
    // pointer has just been set to such an object.
    static BaseEnemyCombatSyncWallTest* Wall() { return static_cast<BaseEnemyCombatSyncWallTest*>(Self()); }

    void SetUp() override
    {
        // The base must run first: it fills mAnimation by copying the whole table, which would
        // wipe out any hook set earlier.
        BaseEnemyCombatSyncTest::SetUp();
        sResourceType = gpAPIResource->GetResourceType;
        // Every handle passes as an animation, since the fixture's made-up names have no real
        // resource behind them.
        gpAPIResource->GetResourceType = [](ResourceHandle) -> uint32_t { return CM_RESOURCE_HANIM; };
        mAnimation.AnimCueGetPlayingAnim = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> ResourceHandle {
            return Wall()->mhPlaying;
        };
        mAnimation.AnimCueGetStatus = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return 0;
        };
        mAnimation.AnimCueGetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> float {
            return Wall()->mfTime;
        };
        // With a length of one second, mfTime is also the fraction of the animation played: 0.2 is
        // inside the first quarter, 0.3 outside.
        mAnimation.AnimationGetDuration = [](ResourceHandle) -> float { return 1.0f; };
        // Reports a hit for every ray but leaves the output untouched, so the outcome rests on the
        // normal and position that the test passes in.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn&, PSRayIntersectionOut&) -> unsigned int { return 1; };
    }

    void TearDown() override
    {
        // Undone before the base restores the rest, in the reverse order of SetUp.
        gpAPIResource->GetResourceType = sResourceType;
        BaseEnemyCombatSyncTest::TearDown();
    }

    static inline uint32_t (*sResourceType)(ResourceHandle) = nullptr;
    float mfTime = 0.0f;
};

TEST_F(BaseEnemyCombatSyncWallTest, OnlyTheFirstQuarterOfPhaseFourTakesAWallUnlessTheMoveIsLate)
{
    GOGameObj* object = Fighter();
    Request(object, 1, kFrontNode);
    struct Case {
        uint32_t attackType;
        float time;
        bool allowed;
        uint8_t position;
        BXVector3 normal;
        bool takes;
    };
    // Unit normals that differ in how much they point along x: 0, 1, 0.6 and 0.8. Position 0
    // refuses 1 but takes 0.8; position 4 refuses 0.8 but takes 0.6.
    const BXVector3 along(0.0f, 0.0f, 1.0f);
    const BXVector3 square(1.0f, 0.0f, 0.0f);
    const BXVector3 slanted(0.6f, 0.0f, 0.8f);
    const BXVector3 shallow(0.8f, 0.0f, 0.6f);
    // Type 1 depends on the clock: 0.2 takes the wall, 0.3 does not. Type 30 depends on the
    // allowed flag instead: refused at 0.1 without it, taken at 0.9 with it.
    const Case cases[] = {
        {1, 0.2f, false, 4, along, true},
        {1, 0.3f, false, 4, along, false},
        {30, 0.1f, false, 4, along, false},
        {30, 0.9f, true, 4, along, true},
        // Positions 0 to 2 ignore only a square wall; others also a slanted one.
        {1, 0.1f, false, 0, square, false},
        {1, 0.1f, false, 0, shallow, true},
        {1, 0.1f, false, 4, shallow, false},
        {1, 0.1f, false, 4, slanted, true},
        // A floor is no wall.
        {1, 0.1f, false, 4, BXVector3(0.0f, 1.0f, 0.0f), false},
    };
    // The wall rule concerns phase 4, so its cue is reported as playing throughout.
    mhPlaying = Anim(kFrontNode, 4);
    AsEnemy(object, [&](FixtureEnemy& e) {
        for (const Case& c : cases) {
            // Put back for each case, because a wall that was taken leaves a state change pending
            // that would otherwise affect the next case.
            PutInState(e.mCombatSync, BaseEnemyCombatSync::STATE_EXTERNALLY_CONTROLLED);
            e.mCombatSync.mRequest.muiAttackType = c.attackType;
            e.mCombatSync.mRequest.mucPosition = c.position;
            e.mCombatSync.mbWallCollisionAllowed = c.allowed;
            mfTime = c.time;
            EXPECT_EQ(e.mCombatSync.HandleGenericColWithEnv(c.normal, BXVector3(0.0f, 0.5f, 1.0f)), c.takes)
                << c.attackType << " " << c.time << " " << int(c.position) << " " << c.normal.x;
            // No frame is run, so the requested state shows up as the next state; a refused wall
            // must leave it unchanged.
            EXPECT_EQ(e.mCombatSync.GetNextState(0),
                      c.takes ? BaseEnemyCombatSync::STATE_EXTERNALLY_CONTROLLED_COLLIDED_WITH_WALL
                              : BaseEnemyCombatSync::STATE_EXTERNALLY_CONTROLLED);
        }
    });
}

TEST_F(BaseEnemyCombatSyncWallTest, LeavingTheWebGrabForAnyStateButTheFirstTwoLaunchesTheEnemy)
{
    GOGameObj* object = Fighter();
    Request(object, 1, kFrontNode);
    struct Case {
        uint32_t next;
        bool launches;
    };
    // Having no next state counts as leaving, so a module that is simply being shut down launches
    // the enemy too.
    const Case cases[] = {
        {BaseEnemyCombatSync::STATE_EXTERNALLY_CONTROLLED, false},
        {BaseEnemyCombatSync::STATE_EXTERNALLY_CONTROLLED_WEB_GRAB, false},
        {BaseEnemyCombatSync::STATE_EXTERNALLY_CONTROLLED_COLLIDED_WITH_WALL, true},
        {BaseObject::kNoState, true},
    };
    AsEnemy(object, [&](FixtureEnemy& e) {
        for (const Case& c : cases) {
            // Both values are reset because a launching case changes them, and the last two cases
            // both launch.
            e.muiCurrentEvent = BaseEnemy::EVENT_COMBAT_SYNC;
            e.mCombatSync.mbLaunchThrown = false;
            // The argument is the state about to be entered; it alone differs between the cases.
            e.mCombatSync.ExitWebGrab(c.next);
            EXPECT_EQ(e.mCombatSync.mbLaunchThrown, c.launches) << c.next;
            EXPECT_EQ(e.muiCurrentEvent, c.launches ? BaseEnemy::EVENT_LAUNCH : BaseEnemy::EVENT_COMBAT_SYNC);
        }
    });
}

TEST_F(BaseEnemyCombatSyncWallTest, AWallImpactFromTheFrontEndsLyingInTheSecondPose)
{
    constexpr ResourceHandle kLowOther = 0x9150;
    GOGameObj* object = Fighter();
    Request(object, 1, kFrontNode);
    AsEnemy(object, [&](FixtureEnemy& e) {
        // The handle matches none of the fixture's other animations, so only a comparison with
        // slot 5 can recognise it when it ends.
        e.mCombatSync.mahWebGrabAnims[5] = kLowOther;
        PutInState(e.mCombatSync, BaseEnemyCombatSync::STATE_EXTERNALLY_CONTROLLED_COLLIDED_WITH_WALL);
        // From the front the slot-5 impact ends lying down, in the second pose.
        e.mCombatSync.mRequest.mucPosition = 0;
        // True means the ended animation was taken as the end of the impact; the enemy then goes
        // to the ground event instead of dying.
        EXPECT_TRUE(e.mCombatSync.HandleCheckWallRecovery(kLowOther));
        EXPECT_TRUE(e.mGroundVulnerable.mbAltPose);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_GROUND_VULNERABLE);
    });
}

TEST_F(BaseEnemyCombatSyncWallTest, AWallImpactFromTheFrontThatDoesNotEndOnTheGroundIsFatal)
{
    GOGameObj* second = Fighter();
    Request(second, 1, kFrontNode);
    AsEnemy(second, [&](FixtureEnemy& e) {
        // Well above zero, so reaching 0 shows that the impact takes all the remaining health.
        e.mHealth.muiCurrent = 40;
        PutInState(e.mCombatSync, BaseEnemyCombatSync::STATE_EXTERNALLY_CONTROLLED_COLLIDED_WITH_WALL);
        e.mCombatSync.mRequest.mucPosition = 1;
        // The ended cue is phase 4 and not a slot-5 impact, so the enemy has no lying pose to
        // recover from.
        EXPECT_TRUE(e.mCombatSync.HandleCheckWallRecovery(Anim(kFrontNode, 4)));
    });
    // Posted messages are delivered before the health and the experience flag are checked.
    FlushAll();
    EXPECT_EQ(Enemy(second)->mHealth.muiCurrent, 0u);
    EXPECT_EQ(Enemy(second)->mbExperienceGiven, 1);
}

} // namespace

} // namespace BaseEnemyCombatSyncTest_cpp
