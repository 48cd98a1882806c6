// The alert: which points replace which, the walk to a high body and its
// examination, the search with the alert graph, its end, and the taunt
// token it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyAlert.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/TauntManager.h"
#include "ReactionRig.h"

namespace EnemyAlertTest_cpp {

namespace {

// Points and detectable entries share this handle, so the entry for a body can be matched with the
// point that leads to it.
constexpr GameObjHandle kBody = 0xB0D1;

// Drives the alert module of a real enemy against a ray cast and an alert graph that the fixture
// answers itself. Tests set the reply fields before the call that reads them, then check the
// recorded rays and reported nodes.
class EnemyAlertTest : public ReactionRig {
protected:
    void SetUp() override
    {
        ReactionRig::SetUp();
        // The token count is static and outlives a test, so each test must start with it full,
        // whatever the previous one left taken.
        TauntManager::smuiAvailableTokens = TauntManager::kTokenCount;
        // The callback captures nothing and finds the running fixture through Current(). A hit
        // lies straight below the ray's start at height 0; with mbGround off the return of 0 means
        // that nothing was hit.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& ray, PSRayIntersectionOut& out) -> unsigned int {
            EnemyAlertTest& rig = *static_cast<EnemyAlertTest*>(Current());
            rig.mRays.push_back(ray);
            out.point = BUVector3(ray.start.x, 0.0f, ray.start.z);
            return rig.mbGround ? 1u : 0u;
        };
        mpGraph = Built("graph");
        // The graph answers by writing into the sender's own record, so the alert reads the reply
        // from the message it sent. The lambda reads the fixture's fields at the time of the
        // message, so a test may still change them after SetUp.
        Logic(mpGraph)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == AlertGraph::kMsgMaySearch)
                *static_cast<uint8_t*>(data) = muiSearchReply;
            if (id == AlertGraph::kMsgPathRequest) {
                auto& request = *static_cast<AlertPathRequest*>(data);
                // Node ids are appended at the count the request arrives with, and the count grows
                // along with them. With the default route an empty request ends with the ids 3 and
                // 5 and a count of 2.
                for (uint32_t node : mRoute)
                    request.mauiNodeIds[request.muiNodeIdCount++] = node;
                request.mvFocusPoint = BXVector3(4.0f, 0.0f, 4.0f);
                request.mucResult = AlertPathRequest::RESULT_NODE_ROUTE;
            }
            if (id == AlertGraph::kMsgNodeLeft)
                mLeft.push_back(*static_cast<const uint32_t*>(data));
            return 1;
        };
    }

    void TearDown() override
    {
        TauntManager::smuiAvailableTokens = TauntManager::kTokenCount;
        ReactionRig::TearDown();
    }

    // The enemy's parameter block with the alert's durations (the same at
    // every difficulty).
    void AddAlertParams(float search, float shortSearch)
    {
        // Each link is two 16-bit words, of which the first holds the distance from the link to
        // its three floats. The distances are unknown until the floats' positions are, hence the
        // zeros first and the patches later. With 4-byte floats the search values start 8 bytes
        // after their link, and the short ones, 12 bytes further on, 16 bytes after theirs.
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U16(0).U16(0).U32(0).F32(0.0f).U32(kNone).F32(1.0f).F32(2.0f);
        const uint32_t searchLink = w.Pos();
        w.U16(0).U16(0);
        const uint32_t shortLink = w.Pos();
        w.U16(0).U16(0);
        w.PatchU16(searchLink, static_cast<uint16_t>(w.Pos() - searchLink));
        w.F32(search).F32(search).F32(search);
        w.PatchU16(shortLink, static_cast<uint16_t>(w.Pos() - shortLink));
        w.F32(shortSearch).F32(shortSearch).F32(shortSearch);
        // The block has to be in its slot before AddEnemyPackage is called, which is why
        // AlertedEnemy calls this method first.
        mSlotBlocks[EnemyParamsHelper::SLOT_VISION] = {w.Build()};
    }

    // Sets the active flag directly instead of calling Activate, which would use up the first
    // activation and request states of its own. Call it once per test, as it also adds the
    // package; a further enemy needs only Ready.
    GOGameObj* AlertedEnemy(float search = 10.0f, float shortSearch = 3.0f)
    {
        AddAlertParams(search, shortSearch);
        AddEnemyPackage();
        GOGameObj* object = Ready({}, ActionListWords(0));
        AsEnemy(object, [](FixtureEnemy& e) { e.mAlert.AddFlags(BaseObject::kFlagActive); });
        return object;
    }

    // The height goes into y, so a value above 0 makes a point that has to be dropped to the
    // ground. A sneak attack names no source object, while the other kinds name kBody.
    static AlertPointData Point(uint8_t kind, float height = 0.0f)
    {
        AlertPointData point;
        point.mvPosition = BXVector3(0.0f, height, 6.0f);
        point.mucPointKind = kind;
        point.mhSource = kind == AlertPointData::POINT_SNEAK_ATTACK ? kNoGameObjHandle : kBody;
        return point;
    }

    // Only places the main layer in the state and does not run its entry code, so the tests call
    // the Enter method themselves. The high body test relies on this when it expects exactly one
    // ray.
    static void SetState(EnemyAlert& alert, uint32_t state) { PutInState(alert, state, EnemyAlert::kLayerMain); }

    GOGameObj* mpGraph = nullptr;
    // Written into the record of kMsgMaySearch; set it to kSearchRefused to have the graph turn
    // the enemy away.
    uint8_t muiSearchReply = AlertGraph::kSearchAllowed;
    // Node ids handed out for a path request, in walking order: the search starts at the first
    // one.
    std::vector<uint32_t> mRoute{3, 5};
    // Nodes the alert reported as left, in the order the reports arrived.
    std::vector<uint32_t> mLeft;
    bool mbGround = true;
};

TEST_F(EnemyAlertTest, TheFirstActivationStartsTheAlertAndALaterOneResumesWithItsPoint)
{
    GOGameObj* object = AlertedEnemy();
    struct Case {
        bool first;
        uint8_t kind;
        uint32_t state;
        bool startActions;
    };
    // The start actions depend on the first activation alone: the second row has a point and skips
    // STATE_STARTING_ALERT, yet still fires them. A stored point leads to STATE_ALERT_INTERRUPTED
    // on first and later activations alike.
    const Case cases[] = {
        {true, AlertPointData::POINT_NONE, EnemyAlert::STATE_STARTING_ALERT, true},
        {true, AlertPointData::POINT_BODY, EnemyAlert::STATE_ALERT_INTERRUPTED, true},
        {false, AlertPointData::POINT_SNEAK_ATTACK, EnemyAlert::STATE_ALERT_INTERRUPTED, false},
        {false, AlertPointData::POINT_NONE, EnemyAlert::STATE_SEARCHING, false},
    };
    for (const Case& c : cases) {
        AsEnemy(object, [&](FixtureEnemy& e) {
            // All cases share one enemy, so the state requested by the previous case is cleared
            // here; otherwise a case that requested nothing could pass on the old value.
            PutInState(e.mAlert, BaseObject::kNoState, EnemyAlert::kLayerMain);
            e.mAlert.mbFirstActivation = c.first;
            e.mAlert.mAlertPoint = c.kind == AlertPointData::POINT_NONE ? AlertPointData() : Point(c.kind);
            LogicModuleEnabled_MsgData on{nullptr};
            e.mAlert.Activate(on);
            EXPECT_EQ(e.mAlert.GetNextState(EnemyAlert::kLayerMain), c.state) << c.first << " " << int(c.kind);
            EXPECT_EQ(e.mAlert.GetNextState(EnemyAlert::kLayerTaunt), EnemyAlert::STATE_TAUNT);
            EXPECT_FALSE(e.mAlert.mbFirstActivation);
        });
        // Read inside the loop because each call must yield only the lists fired since the last
        // one: the second case again expects a count of one, not two.
        const std::vector<uint32_t> lists = ListsFired();
        EXPECT_EQ(std::count(lists.begin(), lists.end(), EnemyActionLists::AlertStartActions), c.startActions ? 1 : 0);
    }
}

TEST_F(EnemyAlertTest, ASneakAttackReplacesABodyButNothingReplacesASneakAttack)
{
    GOGameObj* object = AlertedEnemy();
    struct Case {
        uint8_t stored;
        uint8_t arriving;
        bool accepted;
    };
    // Only a sneak attack gets past a stored point, and only if that point is not a sneak attack
    // itself. A point of the same kind does not replace the stored one, so a second body leaves
    // the first in place.
    const Case cases[] = {
        {AlertPointData::POINT_BODY, AlertPointData::POINT_SNEAK_ATTACK, true},
        {AlertPointData::POINT_OBJECT, AlertPointData::POINT_SNEAK_ATTACK, true},
        {AlertPointData::POINT_SNEAK_ATTACK, AlertPointData::POINT_BODY, false},
        {AlertPointData::POINT_SNEAK_ATTACK, AlertPointData::POINT_SNEAK_ATTACK, false},
        {AlertPointData::POINT_BODY, AlertPointData::POINT_BODY, false},
    };
    AsEnemy(object, [&](FixtureEnemy& e) {
        for (const Case& c : cases) {
            // Puts the state back for each case, since an accepted point requests
            // STATE_ALERT_INTERRUPTED and that would carry over into a case that must be refused.
            SetState(e.mAlert, EnemyAlert::STATE_MOVING_TO_INVESTIGATE);
            e.mAlert.mAlertPoint = Point(c.stored);
            e.mAlert.InvestigatePoint(Point(c.arriving));
            EXPECT_EQ(e.mAlert.mAlertPoint.mucPointKind, c.accepted ? c.arriving : c.stored)
                << int(c.stored) << " then " << int(c.arriving);
            // A refused point must leave the movement alone as well as the stored point.
            EXPECT_EQ(e.mAlert.GetNextState(EnemyAlert::kLayerMain),
                      c.accepted ? EnemyAlert::STATE_ALERT_INTERRUPTED : EnemyAlert::STATE_MOVING_TO_INVESTIGATE);
        }
        // While following a spread path every point is ignored.
        e.mAlert.mbFollowingSpreadPath = true;
        // This pair is accepted in the first row of the table, so the refusal here can come only
        // from the spread path flag.
        e.mAlert.mAlertPoint = Point(AlertPointData::POINT_BODY);
        e.mAlert.InvestigatePoint(Point(AlertPointData::POINT_SNEAK_ATTACK));
        EXPECT_EQ(e.mAlert.mAlertPoint.mucPointKind, AlertPointData::POINT_BODY);
    });
}

TEST_F(EnemyAlertTest, APointWhileSwitchedOffIsStoredAndRaisesTheAlertRequest)
{
    GOGameObj* object = AlertedEnemy();
    AsEnemy(object, [](FixtureEnemy& e) {
        e.mAlert.RemoveFlags(BaseObject::kFlagActive);
        // Cleared beforehand so that the flag found below must have been raised by the message.
        e.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagAwareAlert;
        AlertPointData body = Point(AlertPointData::POINT_BODY);
        // Goes through HandleMessage, the entry that also serves a module that is switched off;
        // the point must not be lost just because the alert is not running yet.
        e.mAlert.HandleMessage(AlertPointData::kMsgAlertPoint, &body);
        EXPECT_EQ(e.mAlert.mAlertPoint.mucPointKind, AlertPointData::POINT_BODY);
        EXPECT_NE(e.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareAlert, 0u);
    });
}

TEST_F(EnemyAlertTest, AHighBodyIsApproachedAtTheGroundAndExaminedFromBelow)
{
    GOGameObj* object = AlertedEnemy();
    DetectableObject body;
    body.mhObject = kBody;
    // The entry marks the body as not yet examined. The first enemy to examine it removes the
    // entry, and that is how others learn that it is done.
    DetectionManager::smDetectableArray.PushBack(body);
    AsEnemy(object, [&](FixtureEnemy& e) {
        e.mAlert.mAlertPoint = Point(AlertPointData::POINT_BODY, 4.0f);
        SetState(e.mAlert, EnemyAlert::STATE_MOVING_TO_INVESTIGATE);
        e.mAlert.EnterMovingToInvestigate(EnemyAlert::STATE_ALERT_INTERRUPTED);
        EXPECT_TRUE(e.mAlert.mbPointDropped);
        ASSERT_EQ(mRays.size(), 1u);
        // The ray starts at the body's height of 4 and runs 60 down. It ignores the body itself,
        // which would otherwise be the first thing in its way.
        EXPECT_FLOAT_EQ(mRays[0].start.y, 4.0f);
        EXPECT_FLOAT_EQ(mRays[0].rayVector.y, -60.0f);
        EXPECT_FLOAT_EQ(mRays[0].radius, 0.25f);
        EXPECT_EQ(mRays[0].ignoredObject, kBody);
        // The stored point takes the height of the hit, so the enemy walks to the ground below the
        // body. mbPointDropped remembers the change, because the point no longer shows that the
        // body was high.
        EXPECT_FLOAT_EQ(e.mAlert.mAlertPoint.mvPosition.y, 0.0f);
        EXPECT_EQ(e.mAlert.GetNextState(EnemyAlert::kLayerAim), EnemyAlert::STATE_AIMING);

        SetState(e.mAlert, EnemyAlert::STATE_INVESTIGATING_VICTIM);
        e.mAlert.EnterInvestigatingVictim(EnemyAlert::STATE_MOVING_TO_INVESTIGATE);
        EXPECT_TRUE(DetectionManager::smDetectableArray.IsEmpty());
        // The entry was still there, so this enemy examines the body and does not skip to the
        // search.
        EXPECT_NE(e.mAlert.GetNextState(EnemyAlert::kLayerMain), EnemyAlert::STATE_SEARCHING);
    });
    const std::vector<uint32_t> lists = ListsFired();
    // The dropped point selects the list for a body above, and the ordinary list must stay silent:
    // one examination fires one of the two.
    EXPECT_EQ(std::count(lists.begin(), lists.end(), EnemyActionLists::BodyAboveExaminedActions), 1);
    EXPECT_EQ(std::count(lists.begin(), lists.end(), EnemyActionLists::BodyExaminedActions), 0);
}

TEST_F(EnemyAlertTest, APointWithoutGroundBelowStaysWhereItIs)
{
    GOGameObj* object = AlertedEnemy();
    mbGround = false;
    AsEnemy(object, [&](FixtureEnemy& e) {
        e.mAlert.mAlertPoint = Point(AlertPointData::POINT_BODY, 4.0f);
        e.mAlert.EnterMovingToInvestigate(EnemyAlert::STATE_ALERT_INTERRUPTED);
        // Without a hit there is no ground height to take over, so the point keeps its 4.
        EXPECT_FLOAT_EQ(e.mAlert.mAlertPoint.mvPosition.y, 4.0f);
    });
}

TEST_F(EnemyAlertTest, ABodyAnotherEnemyExaminedSendsTheSecondStraightToSearching)
{
    GOGameObj* first = AlertedEnemy();
    GOGameObj* second = Ready({}, ActionListWords(0));
    DetectableObject body;
    body.mhObject = kBody;
    DetectionManager::smDetectableArray.PushBack(body);
    // The order matters: the first enemy uses up the only detectable entry, and the second then
    // finds none for the same body.
    for (GOGameObj* object : {first, second}) {
        AsEnemy(object, [&](FixtureEnemy& e) {
            e.mAlert.AddFlags(BaseObject::kFlagActive);
            e.mAlert.mAlertPoint = Point(AlertPointData::POINT_BODY);
            SetState(e.mAlert, EnemyAlert::STATE_INVESTIGATING_VICTIM);
            e.mAlert.EnterInvestigatingVictim(EnemyAlert::STATE_MOVING_TO_INVESTIGATE);
        });
    }
    EXPECT_NE(Enemy(first)->mAlert.GetNextState(EnemyAlert::kLayerMain), EnemyAlert::STATE_SEARCHING);
    EXPECT_EQ(Enemy(second)->mAlert.GetNextState(EnemyAlert::kLayerMain), EnemyAlert::STATE_SEARCHING);
    const std::vector<uint32_t> lists = ListsFired();
    // One list for two enemies: the second fires nothing on its way to the search. The point lies
    // at height 0 and was not dropped, so it is the ordinary list.
    EXPECT_EQ(std::count(lists.begin(), lists.end(), EnemyActionLists::BodyExaminedActions), 1);
}

TEST_F(EnemyAlertTest, ZeroSearchDurationsEndTheAlertAtOnceWithCompletion)
{
    GOGameObj* object = AlertedEnemy(0.0f, 0.0f);
    AsEnemy(object, [](FixtureEnemy& e) {
        // The awareness flag, the completion and the first activation are all set to the opposite
        // of what the end of the alert must leave, so each check below proves a change.
        e.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagAwareAlert;
        e.mMainTree.SetBehaviorCompleted(false);
        e.mAlert.mbFirstActivation = false;
        SetState(e.mAlert, EnemyAlert::STATE_INVESTIGATING_VICTIM);
        // With a duration of zero the alert ends inside this call, without passing through
        // STATE_SEARCHING. The first activation is restored, so the next alert starts from the
        // beginning.
        e.mAlert.BeginPatrol();
        EXPECT_TRUE(e.mMainTree.IsBehaviorCompleted());
        EXPECT_TRUE(e.mAlert.mbFirstActivation);
        EXPECT_EQ(e.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareAlert, 0u);
        EXPECT_NE(e.mAlert.GetNextState(EnemyAlert::kLayerMain), EnemyAlert::STATE_SEARCHING);
    });
}

TEST_F(EnemyAlertTest, TheSearchJoinsTheGraphReportsEachNodeLeftAndEndsAfterTheShortSearch)
{
    GOGameObj* object = AlertedEnemy(10.0f, 3.0f);
    AsEnemy(object, [&](FixtureEnemy& e) {
        e.mMainTree.SetBehaviorCompleted(false);
        // The graph must be known before the search is entered, since an alert without one ends
        // right there.
        e.mAlert.mhAlertGraph = mpGraph->GetHandle();
        SetState(e.mAlert, EnemyAlert::STATE_SEARCHING);
        e.mAlert.EnterSearching(EnemyAlert::STATE_STARTING_ALERT);
    });
    // The search joins the graph when its posted message comes back.
    FlushAll();
    AsEnemy(object, [&](FixtureEnemy& e) {
        EXPECT_EQ(e.mAlert.GetNextModule(EnemyAlert::kLayerPatrol), &e.mAlert.mSearchPatrol);
        EXPECT_EQ(e.mAlert.GetNextState(EnemyAlert::kLayerAim), EnemyAlert::STATE_AIMING);
        EXPECT_EQ(e.mAlert.mSearchRoute.CurrentNode(), 3u);
        EXPECT_FLOAT_EQ(e.mAlert.mSearchPatrol.mFocusPoint.x, 4.0f);

        // The short search of 3 seconds counts from the start of the search, not from the message.
        // Two updates bring the time to 2.0 before kMsgAllSearched arrives; 0.5 more gives 2.5,
        // still short, and the last 0.5 reaches 3.0 and completes the behaviour. Without the
        // message the search would have 10 seconds.
        e.mAlert.UpdateSearching(1.0f);
        // Moves the route from node 3 to node 5; node 3 is the one reported as left.
        e.mAlert.mSearchRoute.Advance();
        e.mAlert.UpdateSearching(1.0f);
        e.mAlert.HandleMessage(EnemyAlert::kMsgAllSearched, nullptr);
        e.mAlert.UpdateSearching(0.5f);
        EXPECT_FALSE(e.mMainTree.IsBehaviorCompleted());
        e.mAlert.UpdateSearching(0.5f);
        EXPECT_TRUE(e.mMainTree.IsBehaviorCompleted());
        // Called by hand, as no state change is run here. The end and the exit together must
        // unregister the searcher once and fire the end list once.
        e.mAlert.ExitSearching(BaseObject::kNoState);
    });
    FlushAll();
    // Node 5 is still the current node when the search ends, so it is not reported.
    EXPECT_EQ(mLeft, std::vector<uint32_t>{3});
    const std::vector<std::string> log = TakeLogicLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), Msg("graph", AlertGraph::kMsgRegisterSearcher)), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), Msg("graph", AlertGraph::kMsgUnregisterSearcher)), 1);
    const std::vector<uint32_t> lists = ListsFired();
    EXPECT_EQ(std::count(lists.begin(), lists.end(), EnemyActionLists::SearchEndActions), 1);
}

TEST_F(EnemyAlertTest, AGraphThatRefusesOrIsMissingEndsTheAlert)
{
    muiSearchReply = AlertGraph::kSearchRefused;
    GOGameObj* object = AlertedEnemy();
    AsEnemy(object, [&](FixtureEnemy& e) {
        e.mMainTree.SetBehaviorCompleted(false);
        e.mAlert.mhAlertGraph = mpGraph->GetHandle();
        SetState(e.mAlert, EnemyAlert::STATE_SEARCHING);
        // Delivers the join message directly instead of waiting for the posted one, so the refusal
        // can be checked at once.
        e.mAlert.HandleMessageWhenActive(EnemyAlert::kMsgJoinSearch, nullptr);
        EXPECT_TRUE(e.mMainTree.IsBehaviorCompleted());
        EXPECT_EQ(e.mAlert.GetNextModule(EnemyAlert::kLayerPatrol), nullptr);

        // Reset so that the second completion cannot be mistaken for the first.
        e.mMainTree.SetBehaviorCompleted(false);
        e.mAlert.mhAlertGraph = kNoGameObjHandle;
        SetState(e.mAlert, EnemyAlert::STATE_SEARCHING);
        // The missing graph is noticed on entry, before any join message: the behaviour is
        // complete without a flush.
        e.mAlert.EnterSearching(EnemyAlert::STATE_STARTING_ALERT);
        EXPECT_TRUE(e.mMainTree.IsBehaviorCompleted());
    });
}

TEST_F(EnemyAlertTest, TheTauntTokenGoesBackWhenTheAlertIsSwitchedOffOrDestroyed)
{
    GOGameObj* object = AlertedEnemy();
    AsEnemy(object, [](FixtureEnemy& e) {
        e.mAlert.HandleMessageWhenActive(EnemyAlert::kMsgTryTaunt, nullptr);
        EXPECT_TRUE(e.mAlert.mbHoldsTauntToken);
        // There is a single token, so taking it leaves 0 and giving it back makes 1.
        EXPECT_EQ(TauntManager::smuiAvailableTokens, 0u);
        LogicModuleDisabled_MsgData off{nullptr};
        e.mAlert.Deactivate(off);
    });
    FlushAll();
    EXPECT_EQ(TauntManager::smuiAvailableTokens, 1u);
    EXPECT_FALSE(Enemy(object)->mAlert.mbHoldsTauntToken);

    AsEnemy(object, [](FixtureEnemy& e) {
        // A second alert that is in no layer of the enemy, so its owner and active flag are set by
        // hand. It is destroyed without Deactivate, which leaves the destructor alone to return
        // the token.
        auto alert = std::make_unique<EnemyAlert>(e.mPathfinding, e.mAvoidance);
        alert->RegisterOwner(&e, nullptr, e.mhSelf);
        alert->AddFlags(BaseObject::kFlagActive);
        alert->HandleMessageWhenActive(EnemyAlert::kMsgTryTaunt, nullptr);
        EXPECT_EQ(TauntManager::smuiAvailableTokens, 0u);
        alert.reset();
    });
    EXPECT_EQ(TauntManager::smuiAvailableTokens, 1u);
}

TEST_F(EnemyAlertTest, TheSpreadPathEndsOnItsLastPointWhichTheSearchPatrolFocusesOn)
{
    GOGameObj* object = AlertedEnemy();
    AsEnemy(object, [](FixtureEnemy& e) {
        e.mAlert.mSpreadPath.PushBack(BXVector3(0.0f, 0.0f, 1.0f));
        e.mAlert.mSpreadPath.PushBack(BXVector3(0.0f, 0.0f, 2.0f));
        e.mAlert.mSpreadPath.PushBack(BXVector3(0.0f, 0.0f, 3.0f));
        e.mAlert.mfSpreadPathDuration = 2.0f;
        e.mAlert.mfSpreadPathTime = 0.0f;
        // 1.5 of 2 seconds keeps the whole path, as points are not removed one by one. The next
        // 0.5 reaches the duration exactly, which already counts as the end: the path is emptied
        // and its last point, at z 3, becomes the patrol's focus.
        e.mAlert.UpdateAiming(1.5f);
        EXPECT_EQ(e.mAlert.mSpreadPath.GetCount(), 3u);
        e.mAlert.UpdateAiming(0.5f);
        EXPECT_TRUE(e.mAlert.mSpreadPath.IsEmpty());
        EXPECT_FLOAT_EQ(e.mAlert.mSearchPatrol.mFocusPoint.z, 3.0f);
    });
}

} // namespace

} // namespace EnemyAlertTest_cpp
