// A move's requirements against the target record and the game state:
// upgrades, level, opener, animation set, hero state and position, enemy
// state, archetypes, flag rule, distance and position.
#include "CombatRig.h"

namespace CombatHelperRequirementsTest_cpp {

namespace {

using H = CombatHelper;

// One row of the table: setup changes a move and a target record that would pass as they are,
// while inCombat and animSet give the game state for the choice.
struct RequirementCase {
    const char* name;
    std::function<void(CombatMoveDesc&, CombatHelperData&)> setup;
    bool inCombat;
    uint32_t animSet;
    bool expected;
};

class CombatHelperRequirementsTest : public CombatRig {
protected:
    // Chooses from a one-move opener list; whether the move passed.
    bool Passes(const CombatMoveDesc& move, CombatHelperData record, bool inCombat, uint32_t animSet)
    {
        // A chooser that is already loaded would keep the previous case's list, so each call
        // starts from a new one.
        mHelper.reset();
        HelperWithList(22, {move});
        // This is a static that outlives the call. Setting it every time keeps one case's
        // animation set from reaching the next.
        PlayerData::smuiCombatAnimSet = animSet;
        Frame({kAttack}, {}, {{kAttack, 1.0f}});
        // Has to run before CheckCombatMove: it works out this frame's input states, and without
        // the attack press the move's input requirement would fail.
        Helper().CheckCombatInput();
        CombatData data;
        return Helper().CheckCombatMove(data, record, inCombat);
    }
};

TEST_F(CombatHelperRequirementsTest, RequirementTable)
{
    Target& target = AddTarget(BXVector3(0.0f, 0.0f, 1.0f));
    using S = CombatMoveDesc;
    using R = CombatHelperData;
    // The first row changes nothing and passes, which makes it the baseline: in the rows that
    // expect false, the refusal is due to what setup, inCombat or animSet changed.
    const RequirementCase cases[] = {
        {"plain move", [](S&, R&) {}, false, 0, true},
        {"max distance 100 means no upper limit", [](S&, R& r) { r.mfDistance = 1e6f; }, false, 0, true},
        {"beyond max distance",
         [](S& s, R& r) {
             // The record's distance is a squared one, so the move's limit is squared before
             // comparing: 2.0 becomes 4.0, and 4.5 lies beyond it.
             s.mfMaxDistance = 2.0f;
             r.mfDistance = 4.5f;
         },
         false, 0, false},
        {"below min distance",
         [](S& s, R& r) {
             // 3.9 would pass if compared with 2.0 directly. It fails because the squared minimum
             // is 4.0.
             s.mfMinDistance = 2.0f;
             r.mfDistance = 3.9f;
         },
         false, 0, false},
        {"forbidden archetype 0 forbids all", [](S& s, R&) { s.mForbiddenArchetypes = {0}; }, false, 0, false},
        {"forbidden archetype",
         [](S& s, R& r) {
             s.mForbiddenArchetypes = {5};
             r.muiArchetype = 5;
         },
         false, 0, false},
        {"allowed archetype 0 allows all",
         [](S& s, R& r) {
             // An entry of 0 matches every archetype in both lists: here it lets 7 through, and in
             // the forbidden list above it shuts everyone out.
             s.mAllowedArchetypes = {0};
             r.muiArchetype = 7;
         },
         false, 0, true},
        {"archetype not allowed",
         [](S& s, R& r) {
             s.mAllowedArchetypes = {3, 4};
             r.muiArchetype = 7;
         },
         false, 0, false},
        {"required enemy state met",
         [](S& s, R& r) {
             // One listed state is enough. The target has 0x4 but not 0x2, and the move still
             // passes.
             s.mEnemyStates = {0x2, 0x4};
             r.muiTargetStateFlags = 0x4;
         },
         false, 0, true},
        {"required enemy state missing", [](S& s, R&) { s.mEnemyStates = {0x2}; }, false, 0, false},
        {"forbidden enemy state",
         [](S& s, R& r) {
             s.mForbiddenStates = {0x100};
             r.muiTargetStateFlags = 0x100;
         },
         false, 0, false},
        {"flag rule set on archetype 13",
         [](S& s, R& r) {
             // The record's flag keeps its default, which fails rule 1 and satisfies rule 2. Rule
             // 3 is refused on archetype 15 but has no effect on 16, so the rule's reach ends
             // between those two.
             s.muiFlagRule = 1;
             r.muiArchetype = 13;
         },
         false, 0, false},
        {"flag rule clear on archetype 13",
         [](S& s, R& r) {
             s.muiFlagRule = 2;
             r.muiArchetype = 13;
         },
         false, 0, true},
        {"unknown flag rule on archetype 15",
         [](S& s, R& r) {
             s.muiFlagRule = 3;
             r.muiArchetype = 15;
         },
         false, 0, false},
        {"flag rule ignored on archetype 16",
         [](S& s, R& r) {
             s.muiFlagRule = 3;
             r.muiArchetype = 16;
         },
         false, 0, true},
        {"enemy position mismatch", [](S& s, R&) { s.muiEnemyPosition = H::kEnemyBehind; }, false, 0, false},
        {"hero state listed",
         [](S& s, R& r) {
             // 0x120 is 0x100 and 0x20 together: a shared bit is enough, and further hero states
             // do no harm.
             s.mHeroStates = {0x20};
             r.muiHeroStateFlags = 0x120;
         },
         false, 0, true},
        {"hero state not listed", [](S& s, R&) { s.mHeroStates = {0x20}; }, false, 0, false},
        {"hero position bit required", [](S& s, R&) { s.muiHeroPositionBit = 4; }, false, 0, false},
        {"hero position bit 40 is refused",
         [](S& s, R& r) {
             // Shifting a 32-bit word by 40 is undefined in C++, and on x86 it acts as a shift by
             // 8. With every bit of the record set, such a shift would find a match, so the move
             // is refused only if the range is checked first.
             s.muiHeroPositionBit = 40;
             r.muiHeroPositionBits = 0xFFFFFFFFu;
         },
         false, 0, false},
        {"opener only out of combat", [](S& s, R&) { s.muiOpenerOnly = 1; }, false, 0, true},
        {"opener only in combat", [](S& s, R&) { s.muiOpenerOnly = 1; }, true, 0, false},
        {"animation set listed", [](S& s, R&) { s.mAnimSets = {2}; }, false, 2, true},
        {"animation set not listed", [](S& s, R&) { s.mAnimSets = {2}; }, false, 3, false},
        {"animation set 1 takes every move", [](S& s, R&) { s.mAnimSets = {2}; }, false, 1, true},
        {"combat upgrade locked",
         [](S& s, R&) {
             // Kind 1 looks at the combat upgrade, which is still locked here. Kind 2, used in the
             // next test, looks at the web-rush upgrade instead.
             s.muiUpgradeKind = 1;
             s.muiCombatUpgrade = 4;
         },
         false, 0, false},
        {"unknown upgrade kind", [](S& s, R&) { s.muiUpgradeKind = 7; }, false, 0, false},
    };
    for (const RequirementCase& c : cases) {
        CombatMoveDesc move;
        move.muiNode = 230;
        // Taken anew for every case, so that a distance or archetype written by one setup does not
        // carry over.
        CombatHelperData record = RecordFor(target);
        c.setup(move, record);
        EXPECT_EQ(Passes(move, record, c.inCombat, c.animSet), c.expected) << c.name;
    }
}

TEST_F(CombatHelperRequirementsTest, UnlockedUpgradesAndLevelRule)
{
    Target& target = AddTarget(BXVector3(0.0f, 0.0f, 1.0f));
    CombatMoveDesc move;
    move.muiNode = 230;
    move.muiUpgradeKind = 2;
    move.muiWebRushUpgrade = 3;
    EXPECT_FALSE(Passes(move, RecordFor(target), false, 0));
    // Unlocked upgrades are a bit mask indexed by upgrade number, so upgrade 3 is bit 3, value 8.
    // Nothing else changes between the two calls.
    UpgradeManager::smuiWebRushUpgradesUnlocked = 1u << 3;
    EXPECT_TRUE(Passes(move, RecordFor(target), false, 0));

    CombatMoveDesc levelBound;
    // No field of this move mentions a level. The rule hangs on node 461 itself, so the same move
    // is refused at level 30 and taken at 31.
    levelBound.muiNode = 461;
    GameManager::smuiCurrentLevel = 30;
    EXPECT_FALSE(Passes(levelBound, RecordFor(target), false, 0));
    GameManager::smuiCurrentLevel = 31;
    EXPECT_TRUE(Passes(levelBound, RecordFor(target), false, 0));
}

} // namespace

} // namespace CombatHelperRequirementsTest_cpp
