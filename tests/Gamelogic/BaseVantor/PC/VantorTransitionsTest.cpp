// Module switching: the transition-check lists walked under the allowed
// groups, death holding the main slot, power states, and group bytes sent
// by objects.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"

namespace VantorTransitionsTest_cpp {

namespace {

// Gives each test an active hero and ways to see which checks a walk ran: counted input reads,
// counted ledge searches, the crawl's timer and the selector's permissions. A test sets the group
// or inputs, calls Check, and then Switch if it wants to see the chosen module take over.
class VantorTransitionsTest : public VantorFixture {
protected:
    // The input numbers whose reads stand in for calls of the swing checks and the combat checks.
    static constexpr uint32_t kInputWebSwing = 54;
    static constexpr uint32_t kInputDodge = 80;

    void SetUp() override
    {
        // The base fixture has to be up before a hero can be created, and the hero is activated
        // here so that its modules sit in their slots when a test starts.
        VantorFixture::SetUp();
        mpHero = CreateHero();
        ActivateHero();
        // One ledge spline far away: the ledge run's searches ask for its
        // bounding sphere.
        smuiLedgeSearches = 0;
        // Keeps the old table for TearDown, then works on a copy in which one function is
        // replaced. The other spline functions behave as before.
        mpPreviousSpline = gpAPIBSpline;
        mSpline = *gpAPIBSpline;
        // The lambda becomes a plain function pointer and can capture nothing, which is why the
        // counter and the distance it uses are static members.
        mSpline.GetBSphere = [](GameObjHandle, GetObjParams*, BUVector3* centre, float* radius) {
            ++smuiLedgeSearches;
            *centre = BUVector3(kfFarAway, kfFarAway, kfFarAway);
            *radius = 0.0f;
        };
        gpAPIBSpline = &mSpline;
        // The list is shared and may hold entries from elsewhere. Emptying it first leaves exactly
        // one spline, so one walk through the ledge check adds 1 to the counter.
        LedgeRunManager::smhSplines.Clear();
        LedgeRunManager::smhSplines.PushBack(Plain()->GetHandle());
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse. The global must stop pointing at mSpline before this fixture
        // object goes away, and the spline list must not keep the handle of an object the base
        // fixture is about to clean up.
        LedgeRunManager::smhSplines.Clear();
        gpAPIBSpline = mpPreviousSpline;
        VantorFixture::TearDown();
    }

    // The calls each check-owning module of list 0 received (for the photo
    // module, the reads of its standby button; for the combat module, the reads of the dodge input, its dodge check's
    // one among them), in list order of the module
    // classes; the crawl's walk onto a wall, which
    // resets its hold timer when no wall is ahead, counts 1 once it ran; the
    // swing from the ground and the indoor swing, the reads of their swing
    // button; the ledge run's walk-on, its searches for a ledge; for the
    // selector, how many of its two permissions (rush,
    // airborne) the walk raised.
    std::vector<uint32_t> List0Calls()
    {
        // The crawl figure is meaningful only if the test has put a nonzero time into its timer
        // beforehand: 1.0 still standing gives 0, a reset to 0.0 gives 1. The order of the values
        // must match the expected rows in the list-zero test.
        Vantor& h = *mpHero;
        return {mInputDownCalls[VantorPhoto::kInputStandby],
                mInputDownCalls[VantorInteraction::kInputInteract],
                mInputDownCalls[kInputDodge],
                h.GetCrawl().GetStateTimer() == 0.0f ? 1u : 0u,
                mInputReads[kInputWebSwing],
                smuiLedgeSearches,
                SelectorPermissions()};
    }

    // The selector's permission answers: rush (or rush back) and airborne.
    uint32_t SelectorPermissions()
    {
        // Both bytes start at zero, so a message that leaves them alone counts as no permission.
        // The sum is 0, 1 or 2.
        uint8_t allowed = 0;
        uint8_t airborne = 0;
        Send(VantorWebRushSelector::kMsgGetAllowed, &allowed);
        Send(VantorWebRushSelector::kMsgGetAirborne, &airborne);
        return uint32_t{allowed} + airborne;
    }

    // The selector starts allowed; a frame's walk must raise it again.
    void ForbidWebRush() { Send(VantorWebRushSelector::kMsgForbid, nullptr); }

    bool Check(Vantor::CheckStates_e list)
    {
        // Walks one list for a single frame of 0.016 seconds. A true result means that a check
        // passed and chose a next module; the module in the slot does not change until Switch.
        bool passed = false;
        AsHero([&](Vantor& hero) { passed = hero.CheckTransition(list, 0.016f); });
        return passed;
    }

    // Sends the group as a raw byte, the way objects do, so values that have no group of their
    // own, such as 5 or 200, can be tried as well.
    void SetGroupByMessage(uint8_t group) { Send(0x69E40CA0, &group); }

    // With a radius of zero at this distance the spline is out of the hero's reach. The ledge
    // search is therefore counted but finds nothing, and the walk goes on to the entries after it.
    static constexpr float kfFarAway = 1000.0f;
    static inline uint32_t smuiLedgeSearches = 0;
    // The altered copy that the global points to during a test. It is a member, not a local of
    // SetUp, because it has to last until TearDown.
    APIBSpline mSpline;
    APIBSpline* mpPreviousSpline = nullptr;

    // Set anew by each SetUp. In a test that calls TearDown and SetUp itself, a copy of the old
    // pointer must not be used afterwards.
    Vantor* mpHero = nullptr;
};

// Walks list 0 under several groups. With group 0 just the combat and selector columns are
// nonzero; with group 6 every check runs. No input is held, so no check passes, and the walk has
// to reach the end of the list for the last column to fill.
TEST_F(VantorTransitionsTest, ListZeroUnderTheGroups)
{
    struct Case {
        uint8_t group;
        std::vector<uint32_t> calls; // photo, interaction, combat dodge, crawl, swing, ledge, selector x2
    };
    // The combat column is 3 in every row, and the last one is 2 because both permissions are
    // raised. The rows for 5 and 200 equal the one for 6, which shows an unknown group letting
    // everything through.
    const Case cases[] = {
        {0, {0, 0, 3, 0, 0, 0, 2}},
        {6, {1, 1, 3, 1, 2, 1, 2}},
        // Groups without a mask (sent by data) restrict nothing and read no mask.
        {5, {1, 1, 3, 1, 2, 1, 2}},
        {200, {1, 1, 3, 1, 2, 1, 2}},
    };
    for (const Case& c : cases) {
        // Each case needs a new hero and counters that start at zero. The pairing stays balanced:
        // this call ends the SetUp that the framework or the previous round made, and the last
        // SetUp here is ended by the framework.
        TearDown();
        SetUp();
        SetGroupByMessage(c.group);
        // Must follow SetUp, since a new hero's selector starts out allowed, and must precede
        // Check, so that a permission read afterwards was raised by this walk.
        ForbidWebRush();
        // A nonzero time makes the crawl check visible: it is still 1.0 under group 0 and has been
        // reset to 0.0 under the others.
        mpHero->GetCrawl().SetStateTimer(1.0f);
        // The result must be false: a passing check would end the walk early and leave the later
        // columns at zero.
        EXPECT_FALSE(Check(Vantor::CHECK_GROUNDMOVE)) << int(c.group);
        EXPECT_EQ(List0Calls(), c.calls) << int(c.group);
    }
}

// Every list holds, in order, the checks of the hero's own modules, the
// stand-ins included, so that a module replacing its stand-in is called from
// the same places without a change to the lists.
TEST_F(VantorTransitionsTest, EachListHoldsItsChecksInOrderOnTheHerosModules)
{
    // One expected list entry. The module and the function are both needed, since one module can
    // appear several times in a list with different checks, as combat does three times in list 0.
    struct Entry {
        const VantorBaseModule* module;
        Vantor::CheckFn check;
    };
    Vantor& h = *mpHero;
// Builds an entry from the getter, the module class and the check. The cast brings checks of
// different classes to one common member pointer type, a conversion the language does not make by
// itself from derived to base. The macro uses the local h, so it works inside this test alone.
#define E(getter, Class, fn)                                                                                           \
    Entry                                                                                                              \
    {                                                                                                                  \
        &h.getter(), static_cast<Vantor::CheckFn>(&Class::fn)                                                          \
    }
    // The expected content of each list by index. Order matters because the walk ends at the first
    // check that passes, so an earlier entry wins when two could pass. For example, list 2 tries
    // CheckCombat before CheckDodgeAttack, while list 35 tries them the other way round. An empty
    // row, as for 15 and 43, stands for a list that does not exist.
    const std::vector<std::pair<uint32_t, std::vector<Entry>>> lists = {
        {0,
         {E(GetPhoto, VantorPhoto, CheckPhoto1st), E(GetInteraction, VantorInteraction, CheckInteraction),
          E(GetCombat, VantorCombat, CheckCombat), E(GetCrawl, VantorCrawl, CheckWalkToWall),
          E(GetObstacleAvoidance, VantorObstacleAvoidance, CheckAvoid), E(GetCombat, VantorCombat, CheckDodgeAttack),
          E(GetCombat, VantorCombat, CheckWebAttack), E(GetJump, VantorJump, CheckJump),
          E(GetWebSwing, VantorWebSwing, CheckWebSwingFromGround),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors),
          E(GetLedgeRun, VantorLedgeRun, CheckWalkToLedge), E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRushAirborne)}},
        {1, {E(GetInteraction, VantorInteraction, CheckInteraction)}},
        {2,
         {E(GetPhoto, VantorPhoto, CheckPhoto1st), E(GetInteraction, VantorInteraction, CheckInteraction),
          E(GetCombat, VantorCombat, CheckCombat), E(GetCombat, VantorCombat, CheckDodgeAttack),
          E(GetCombat, VantorCombat, CheckWebAttack), E(GetJump, VantorJump, CheckJump),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors),
          E(GetWebSwing, VantorWebSwing, CheckWebSwingFromGround), E(GetLedgeRun, VantorLedgeRun, CheckLandOnLedge),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRushAirborne)}},
        {3,
         {E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors),
          E(GetWebSwing, VantorWebSwing, CheckWebSwing), E(GetCrawl, VantorCrawl, CheckWallStick),
          E(GetCombat, VantorCombat, CheckCombat), E(GetCombat, VantorCombat, CheckDodgeAttack),
          E(GetCombat, VantorCombat, CheckWebAttack), E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {4,
         {E(GetWebSwing, VantorWebSwing, CheckWebSwing), E(GetCrawl, VantorCrawl, CheckWallStick),
          E(GetCombat, VantorCombat, CheckCombat), E(GetCombat, VantorCombat, CheckDodgeAttack),
          E(GetCombat, VantorCombat, CheckWebAttack), E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {5,
         {E(GetGroundMove, VantorGroundMove, CheckLand), E(GetWebSwing, VantorWebSwing, CheckWebSwing),
          E(GetCrawl, VantorCrawl, CheckWallStick), E(GetCombat, VantorCombat, CheckCombat),
          E(GetCombat, VantorCombat, CheckDodgeAttack), E(GetCombat, VantorCombat, CheckWebAttack),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {6,
         {E(GetWebSwing, VantorWebSwing, CheckWebSwing),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors),
          E(GetLedgeRun, VantorLedgeRun, CheckLandOnLedge), E(GetGroundMove, VantorGroundMove, CheckLand),
          E(GetCrawl, VantorCrawl, CheckWallStick), E(GetCombat, VantorCombat, CheckCombat),
          E(GetCombat, VantorCombat, CheckDodgeAttack), E(GetCombat, VantorCombat, CheckWebAttack),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {7,
         {E(GetWebSwing, VantorWebSwing, CheckWebSwing), E(GetLedgeRun, VantorLedgeRun, CheckLandOnLedge),
          E(GetGroundMove, VantorGroundMove, CheckLand), E(GetCrawl, VantorCrawl, CheckWallStick),
          E(GetCombat, VantorCombat, CheckCombat), E(GetCombat, VantorCombat, CheckWebAttack),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {8, {E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {9,
         {E(GetGroundMove, VantorGroundMove, CheckLand), E(GetCrawl, VantorCrawl, CheckWallStick),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors), E(GetCombat, VantorCombat, CheckCombat),
          E(GetCombat, VantorCombat, CheckDodgeAttack), E(GetCombat, VantorCombat, CheckWebAttack),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {10, {E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush), E(GetCrawl, VantorCrawl, CheckWallStick)}},
        {11, {E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush), E(GetCrawl, VantorCrawl, CheckWallStick)}},
        {12,
         {E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush), E(GetGroundMove, VantorGroundMove, CheckLand),
          E(GetCrawl, VantorCrawl, CheckWallStick),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors)}},
        {13, {E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {14,
         {E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors),
          E(GetWebSwing, VantorWebSwing, CheckWebSwing)}},
        {15, {}},
        {16,
         {E(GetPhoto, VantorPhoto, CheckPhoto1st), E(GetWebSwing, VantorWebSwing, CheckWebSwing),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors), E(GetCrawl, VantorCrawl, CheckWallToJump),
          E(GetCrawl, VantorCrawl, CheckWallMove), E(GetCrawl, VantorCrawl, CheckWallIdle),
          E(GetCombat, VantorCombat, CheckCombat), E(GetCombat, VantorCombat, CheckWebAttack),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRushAirborne)}},
        {17,
         {E(GetPhoto, VantorPhoto, CheckPhoto1st), E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush),
          E(GetWebSwing, VantorWebSwing, CheckWebSwing),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors), E(GetCombat, VantorCombat, CheckCombat),
          E(GetCombat, VantorCombat, CheckWebAttack), E(GetCrawl, VantorCrawl, CheckWallToJump),
          E(GetCrawl, VantorCrawl, CheckWallIdle)}},
        {18,
         {E(GetInteraction, VantorInteraction, CheckInteraction),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush), E(GetWallIdle, VantorWallIdle, CheckWallIdle),
          E(GetCrawl, VantorCrawl, CheckWallToJump), E(GetCrawl, VantorCrawl, CheckWallToWalk),
          E(GetCrawl, VantorCrawl, CheckWallMove), E(GetWallRun, VantorWallRun, CheckCrawlToWallRun)}},
        {19,
         {E(GetInteraction, VantorInteraction, CheckInteraction),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush), E(GetWallIdle, VantorWallIdle, CheckWallIdle),
          E(GetCrawl, VantorCrawl, CheckWallToJump), E(GetCrawl, VantorCrawl, CheckWallToWalk),
          E(GetCrawl, VantorCrawl, CheckWallMove), E(GetWallRun, VantorWallRun, CheckCrawlToWallRun)}},
        {20,
         {E(GetGroundMove, VantorGroundMove, CheckLand), E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush),
          E(GetWebSwing, VantorWebSwing, CheckWebSwing),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors)}},
        {21,
         {E(GetLedgeRun, VantorLedgeRun, CheckLandOnLedge),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {22, {E(GetCrawl, VantorCrawl, CheckWallToWalk), E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {23, {E(GetCrawl, VantorCrawl, CheckWallMove)}},
        {24, {E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors)}},
        {25,
         {E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush), E(GetWallRun, VantorWallRun, CheckWallRunToCrawl),
          E(GetWallRun, VantorWallRun, CheckWallRunToSwing)}},
        {26,
         {E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush), E(GetCombat, VantorCombat, CheckCombat),
          E(GetCombat, VantorCombat, CheckDodgeAttack), E(GetCombat, VantorCombat, CheckWebAttack)}},
        {27, {E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {28,
         {E(GetPhoto, VantorPhoto, CheckPhoto1st), E(GetJump, VantorJump, CheckJump),
          E(GetWebSwing, VantorWebSwing, CheckWebSwingFromGround),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors),
          E(GetLedgeRun, VantorLedgeRun, CheckLedgeMove), E(GetCombat, VantorCombat, CheckCombat),
          E(GetObstacleAvoidance, VantorObstacleAvoidance, CheckAvoid), E(GetPerch, VantorPerch, CheckInteraction),
          E(GetObstacleAvoidance, VantorObstacleAvoidance, CheckDrop), E(GetCombat, VantorCombat, CheckWebAttack),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRushAirborne)}},
        {29,
         {E(GetPhoto, VantorPhoto, CheckPhoto1st), E(GetJump, VantorJump, CheckJump),
          E(GetWebSwing, VantorWebSwing, CheckWebSwingFromGround),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors), E(GetCombat, VantorCombat, CheckCombat),
          E(GetCombat, VantorCombat, CheckWebAttack), E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRushAirborne)}},
        {30,
         {E(GetJump, VantorJump, CheckJump), E(GetWebSwing, VantorWebSwing, CheckWebSwingFromGround),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRushAirborne)}},
        {31,
         {E(GetJump, VantorJump, CheckJump), E(GetWebSwing, VantorWebSwing, CheckWebSwingFromGround),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors), E(GetCombat, VantorCombat, CheckCombat),
          E(GetObstacleAvoidance, VantorObstacleAvoidance, CheckAvoid),
          E(GetObstacleAvoidance, VantorObstacleAvoidance, CheckDrop), E(GetCombat, VantorCombat, CheckWebAttack),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRushAirborne)}},
        {32,
         {E(GetJump, VantorJump, CheckJump), E(GetWebSwing, VantorWebSwing, CheckWebSwingFromGround),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors), E(GetCombat, VantorCombat, CheckCombat),
          E(GetObstacleAvoidance, VantorObstacleAvoidance, CheckAvoid),
          E(GetObstacleAvoidance, VantorObstacleAvoidance, CheckDrop), E(GetCombat, VantorCombat, CheckWebAttack),
          E(GetCrawl, VantorCrawl, CheckWalkToWall), E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRushAirborne)}},
        {33,
         {E(GetJump, VantorJump, CheckJump), E(GetFall, VantorFall, CheckFall),
          E(GetWebSwing, VantorWebSwing, CheckWebSwing),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors),
          E(GetGroundMove, VantorGroundMove, CheckMove)}},
        {34,
         {E(GetCombat, VantorCombat, CheckCombat), E(GetCombat, VantorCombat, CheckDodgeAttack),
          E(GetCombat, VantorCombat, CheckWebAttack), E(GetJump, VantorJump, CheckJump),
          E(GetWebSwing, VantorWebSwing, CheckWebSwing),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors)}},
        {35,
         {E(GetCombat, VantorCombat, CheckDodgeAttack), E(GetCombat, VantorCombat, CheckCombat),
          E(GetCombat, VantorCombat, CheckWebAttack)}},
        {36, {E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {37,
         {E(GetGroundMove, VantorGroundMove, CheckMove), E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {38,
         {E(GetWebSwing, VantorWebSwing, CheckWebSwing),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {39,
         {E(GetJump, VantorJump, CheckJump), E(GetWebSwing, VantorWebSwing, CheckWebSwingFromGround),
          E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush)}},
        {40, {E(GetJump, VantorJump, CheckJump)}},
        {41,
         {E(GetWebRushSelector, VantorWebRushSelector, AllowWebRush),
          E(GetWebSwingIndoors, VantorWebSwingIndoors, CheckWebSwingIndoors),
          E(GetWebSwing, VantorWebSwing, CheckWebSwing), E(GetCrawl, VantorCrawl, CheckWallStick)}},
        {42, {E(GetGroundMove, VantorGroundMove, CheckMove)}},
        {43, {}},
    };
#undef E
    // The rows run from 0 to 43, so this holds for 44 lists. A list added to the hero without a
    // row here ends the test at this line.
    ASSERT_EQ(lists.size(), Vantor::kCheckListCount);
    for (const auto& [index, expected] : lists) {
        const Vantor::CheckInfo* list = h.GetCheckList(index);
        // A list without checks is a null pointer, not an array holding nothing but its end
        // marker.
        if (expected.empty()) {
            EXPECT_EQ(list, nullptr) << index;
            continue;
        }
        // Ends the test on a null list, because the loop below reads through the pointer.
        ASSERT_NE(list, nullptr) << index;
        size_t count = 0;
        // The arrays carry no length; an entry with a null module marks the end. A list without
        // that marker would be read past its last entry.
        while (list[count].mpModule != nullptr)
            ++count;
        // Must hold before the entries are compared, since the loop indexes the expected row with
        // the counted length.
        ASSERT_EQ(count, expected.size()) << index;
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(list[i].mpModule, expected[i].module) << index << " entry " << i;
            // Checks the function as well as the module. With the module alone, two swapped combat
            // entries would look the same.
            EXPECT_TRUE(list[i].mCheck == expected[i].check) << index << " entry " << i;
        }
    }
}

TEST_F(VantorTransitionsTest, TheWalkStopsAtTheFirstPassingCheck)
{
    // Lowers both permissions first, so that they can show whether the walk reached the selector
    // entries at the end of the list.
    ForbidWebRush();
    // The photo check is the first entry of list 0 and passes once this button is down. One read
    // of the button, no ledge search and no permission raised together show that the walk went no
    // further.
    mInputsDown.insert(VantorPhoto::kInputStandby);
    EXPECT_TRUE(Check(Vantor::CHECK_GROUNDMOVE));
    EXPECT_EQ(mInputDownCalls[VantorPhoto::kInputStandby], 1u);
    EXPECT_EQ(smuiLedgeSearches, 0u);
    EXPECT_EQ(SelectorPermissions(), 0u);
    // The passing check has merely queued the photo module; the switch puts it into the main slot.
    Switch();
    EXPECT_EQ(mpHero->GetCurrentMainModuleType(), Vantor::VNMODULE_PHOTO);
}

TEST_F(VantorTransitionsTest, AbsentListsFailAtOnce)
{
    ForbidWebRush();
    // A list can be absent in several ways: a state that has no list, the value for no state, and
    // 44, the first index past the last list 43. Each must give false without reading an array.
    EXPECT_FALSE(Check(Vantor::CHECK_WEBRUSHBACK));
    EXPECT_FALSE(Check(Vantor::CHECK_NONE));
    EXPECT_FALSE(Check(static_cast<Vantor::CheckStates_e>(44)));
    // The permissions were lowered at the start, and zero here shows that none of the three calls
    // ran a selector check.
    EXPECT_EQ(SelectorPermissions(), 0u);
}

// The walk itself is not stopped by death: the photo check passes and Check returns true. What
// death blocks is the replacement of the next module, so a true result does not promise that the
// module asked for will run.
TEST_F(VantorTransitionsTest, DeathKeepsTheMainSlotAgainstAPassingCheck)
{
    AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetDeath()); });
    mInputsDown.insert(VantorPhoto::kInputStandby);
    EXPECT_TRUE(Check(Vantor::CHECK_GROUNDMOVE));
    // Looked at before the switch, to show that the queued module was not replaced even for a
    // moment between the check and the switch.
    EXPECT_EQ(mpHero->GetNextModule(0), &mpHero->GetDeath());
    Switch();
    EXPECT_EQ(mpHero->GetCurrentMainModuleType(), Vantor::VNMODULE_DEATH);
}

TEST_F(VantorTransitionsTest, PowerStatesSetGroupFlagsAndPhoto)
{
    // What one power state must set. The group decides which checks may run; the other columns are
    // settings spread over the sense effect, the display layer, combat, jump and photo.
    struct Row {
        uint32_t state;
        uint8_t group;
        bool tingleDisabled;
        bool ghostsShown;
        uint8_t flagA;
        uint8_t flagB;
        bool humanJump;
        bool photo;
    };
    // States 3 and 4 share group 6 and differ just in the photo column. The ghost layer shows
    // exactly where the tingle effect is not disabled, and the human jump goes with states 0 and
    // 1.
    const Row rows[] = {
        {0, 2, true, false, 1, 0, true, false}, {1, 3, true, false, 1, 1, true, true},
        {2, 4, true, false, 0, 1, false, true}, {3, 6, false, true, 0, 1, false, false},
        {4, 6, false, true, 0, 1, false, true},
    };
    for (const Row& r : rows) {
        // Cleared in each round, so that the message looked for at the end must come from this
        // state change and not from an earlier one.
        mPosted.clear();
        AsHero([&](Vantor& hero) { hero.SetPowerState(static_cast<Vantor::VNPowerStates_e>(r.state)); });
        EXPECT_EQ(PlayerData::smPlayerInfo.muiPowerState, r.state);
        EXPECT_EQ(mpHero->GetAllowedGroup(), r.group) << r.state;
        EXPECT_EQ(ArkelSenseTingle::smbForceDisableTingleFX, r.tingleDisabled) << r.state;
        EXPECT_EQ(LayerShown(CONTEXTUALLAYER_POWERSTATE), r.ghostsShown) << r.state;
        EXPECT_EQ(mpHero->GetCombat().GetCombatFlagA(), r.flagA) << r.state;
        EXPECT_EQ(mpHero->GetCombat().GetCombatFlagB(), r.flagB) << r.state;
        EXPECT_EQ(mpHero->GetJump().IsHumanJump(), r.humanJump) << r.state;
        EXPECT_EQ(mpHero->GetPhoto().IsPhotoEnabled(), r.photo) << r.state;
        EXPECT_NE(FindPosted(0x7DB384EE), nullptr) << r.state;
    }

    mPosted.clear();
    // A state beyond the table is stored as it is and still announced, but changes none of the
    // settings checked here. Group 6 and the enabled photo are what state 4 left behind, so this
    // part depends on the loop above ending with that row.
    AsHero([](Vantor& hero) { hero.SetPowerState(static_cast<Vantor::VNPowerStates_e>(7)); });
    EXPECT_EQ(PlayerData::smPlayerInfo.muiPowerState, 7u);
    EXPECT_EQ(mpHero->GetAllowedGroup(), 6u);
    EXPECT_TRUE(mpHero->GetPhoto().IsPhotoEnabled());
    EXPECT_NE(FindPosted(0x7DB384EE), nullptr);
}

TEST_F(VantorTransitionsTest, AnEmptyMainSlotReportsNoModule)
{
    // Queues an empty main slot; the switch then removes the ground movement that activation had
    // put there.
    AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(nullptr); });
    Switch();
    EXPECT_EQ(mpHero->GetCurrentMainModuleType(), Vantor::VNMODULE_NONE);
    // An empty slot does not forbid a transition by itself. The group still in force from
    // activation allows every module, the tutorial included.
    EXPECT_TRUE(mpHero->IsModuleTransitionAllowed(Vantor::VNMODULE_TUTORIAL));
    // Under group 0 the answer depends on the type asked about: jump is refused and combat is let
    // through, with the main slot still empty. The value for no module is refused too, so it
    // cannot pass as a permitted type.
    AsHero([](Vantor& hero) { hero.SetAllowedModuleTransitionGroup(Vantor::VNALLOWED_GROUP0); });
    EXPECT_FALSE(mpHero->IsModuleTransitionAllowed(Vantor::VNMODULE_JUMP));
    EXPECT_TRUE(mpHero->IsModuleTransitionAllowed(Vantor::VNMODULE_COMBAT));
    EXPECT_FALSE(mpHero->IsModuleTransitionAllowed(Vantor::VNMODULE_NONE));
}

} // namespace

} // namespace VantorTransitionsTest_cpp
