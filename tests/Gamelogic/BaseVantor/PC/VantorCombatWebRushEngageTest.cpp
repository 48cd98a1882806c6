// Web-rush engagements: the state each landing move turns into, the enemy's
// placing check and its dodge roll, a ledge that makes the hero vault
// first, the multi-leap placing, the rewards, the follow-up bounce's camera
// pan, and the thread moves' section order, poses, hanging ropes and the
// hand-over to crawling, in a box world with a ceiling.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "../Helper/CombatMoveListBuilder.h"
#include "CombatBoxWorld.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "VantorCombatAnimFixture.h"

namespace VantorCombatWebRushEngageTest_cpp {

namespace {

constexpr uint32_t kAttackTypeEngagement = 29;
constexpr uint32_t kAttackTypeJump = 13;
constexpr uint32_t kMsgOutOfCombatReward = 0xD6A7E516;
constexpr uint32_t kMsgStealthReward = 0x25713E33;
constexpr uint32_t kTargetStateNoEngagement = 0x200;
constexpr uint32_t kVaultIn = 0x1D07C953;
constexpr uint32_t kVaultOut = 0xFC7F4D2E;
constexpr uint32_t kFollowUpCameraName = 0x874D45FA;
constexpr float kfEps = 1e-4f;
constexpr uint32_t kLandingNodes[] = {445, 448, 457, 480, 485};
constexpr uint32_t kAttackTypeFinisher = 14;
constexpr uint32_t kAttackTypeSignatureFollowUp = 18;
constexpr uint32_t kNodeSignatureToCeiling = 539;
constexpr uint32_t kInputWebRushBack = 61;
constexpr uint32_t kEventOpenCombo = 0x4E2790C3;
constexpr uint32_t kEventCloseCombo = 0x0854ED4F;
constexpr uint32_t kInputAttack = 79;
// The move lists of attack types 1 (attacks) and 18 (signature follow-ups).
constexpr uint32_t kAttackListName = 0x2335E5E5;
constexpr uint32_t kSignatureFollowUpListName = 0xD2B07405;
constexpr uint32_t kSignatureFollowUp = 4;
// The web-rush-back input, held by the test.
bool sbBackHeld = false;
float (*spPlainGetInput)(uint32_t, uint32_t) = nullptr;

class VantorCombatWebRushEngageTest : public VantorCombatAnimFixture {
protected:
    static VantorCombatWebRushEngageTest* Engage() { return static_cast<VantorCombatWebRushEngageTest*>(Current()); }

    void SetUp() override
    {
        VantorCombatAnimFixture::SetUp();
        gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            return Engage()->mWorld.Cast(in, out, [](PSRayIntersectionOut& hit) {
                Engage()->Send(CombatBoxWorld::kMsgRayTriangleHit, &hit);
            });
        };
        mExtraAnims = {kVaultIn, kVaultOut};
        mPlaces.clear();
        mPosted.clear();
        mPlays.clear();
        mPlaying.clear();
        muiTargetState = 0;
        for (auto& enemy : mEnemies) {
            TestLogic::MessageFn plain = Logic(enemy->mpObject)->mOnMessage;
            Enemy* self = enemy.get();
            Logic(enemy->mpObject)->mOnMessage = [plain, self](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
                if (id == VC::kMsgRetrieveCharacterStateFlag)
                    *static_cast<uint32_t*>(data) = Engage()->muiTargetState;
                if (id == VC::kMsgPlaceEnemy)
                    Engage()->mPlaces.push_back({self->Handle(), *static_cast<const VC::PlaceEnemy_MsgData*>(data)});
                return plain(logic, id, data);
            };
        }
    }

    void PlaceEnemy(uint32_t index, const BXVector3& position)
    {
        const BUVector3 p = position;
        GLAPIGameObj::SetPos(mEnemies[index]->Handle(), nullptr, nullptr, nullptr, &p);
    }

    // The combat web rush's choice reaches the module: the move on the
    // first enemy (and the second for two-enemy moves).
    void Select(uint32_t node, uint8_t inCombat = 0, bool pair = false)
    {
        MakeMove(kAttackTypeEngagement, node);
        VC::NextMoveData next;
        next.mMove = Combat().GetCurrentMove();
        next.mTarget.mhTarget = mEnemies[0]->Handle();
        next.mTarget.mhPartner = pair ? mEnemies[1]->Handle() : kNoGameObjHandle;
        next.mbInCombat = inCombat;
        Send(VC::kMsgSetNextMove, &next);
    }
    // The landing of the rush hands the move over.
    void Land()
    {
        uint8_t answer = 0;
        Send(VC::kMsgWebRushLand, &answer);
        Switch();
    }
    // The landing moves wait for the landing; the others start on the
    // choice.
    void SelectAndLand(uint32_t node, uint8_t inCombat = 0, bool pair = false)
    {
        Select(node, inCombat, pair);
        for (uint32_t landing : kLandingNodes)
            if (landing == node) {
                Land();
                return;
            }
        Switch();
    }
    uint32_t State() { return Combat().GetCurrentState(0); }

    // A move list the chooser reads, found under its name; the hero reads
    // the lists again.
    void InstallList(uint32_t name, const std::vector<CombatMoveDesc>& moves)
    {
        const std::vector<uint8_t> bytes = CombatMoveListBuilder::Build(moves);
        std::vector<uint32_t>& words = mBlocks[name];
        words.assign((bytes.size() + 3) / 4, 0);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        AsHero([&](Vantor&) { Combat().InitAnimSectionType(); });
    }

    // The state's own exit, as the module leaves it.
    void ExitState(uint32_t state)
    {
        const BaseObjectStateEntry* entry = Combat().GetStateEntry(state);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->mExit, nullptr);
        BaseObject& module = Combat();
        AsHero([&](Vantor&) { (module.*(entry->mExit))(VC::kNoCombatState); });
    }
    size_t SentCount(uint32_t id) const
    {
        size_t n = 0;
        for (const auto& enemy : mEnemies)
            n += enemy->Count(id);
        return n;
    }
    // The follow-up camera as a world object of the level that accepts
    // being registered.
    GOGameObj* AddFollowUpCamera()
    {
        GOGameObj* camera = Built("FollowUpCamera");
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kFollowUpCameraName, camera->GetHandle());
        Logic(camera)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kMayRegister && data != nullptr)
                *static_cast<uint8_t*>(data) = 1;
            return 1;
        };
        AsHero([&](Vantor&) { Combat().InitAnimHandle(); });
        return camera;
    }
    // Camera registrations (or releases) of one camera.
    std::vector<RegisterCamData> CameraRequests(uint32_t id, GameObjHandle camera) const
    {
        std::vector<RegisterCamData> found;
        for (const RegisterCamData& request : Camera(id))
            if (request.mhCamera == camera)
                found.push_back(request);
        return found;
    }

    template <typename T> std::vector<T> PostedOf(uint32_t id, GameObjHandle target) const
    {
        std::vector<T> found;
        for (const Posted& posted : mPosted) {
            if (posted.muiId != id || posted.mhTarget != target)
                continue;
            T value;
            EXPECT_EQ(posted.mBytes.size(), sizeof(value));
            std::memcpy(&value, posted.mBytes.data(), sizeof(value));
            found.push_back(value);
        }
        return found;
    }

    struct Place {
        GameObjHandle mhTarget;
        VC::PlaceEnemy_MsgData mPlace;
    };
    CombatBoxWorld mWorld;
    uint32_t muiTargetState = 0;
    std::vector<Place> mPlaces;
};

void ExpectNear(const BXVector3& got, const BXVector3& want)
{
    EXPECT_NEAR(got.x, want.x, kfEps);
    EXPECT_NEAR(got.y, want.y, kfEps);
    EXPECT_NEAR(got.z, want.z, kfEps);
}

} // namespace

// Each engagement node names its state; other nodes none.
TEST_F(VantorCombatWebRushEngageTest, NodeTable)
{
    const struct {
        uint32_t node;
        uint32_t state;
    } cases[] = {
        {445, VC::VNCOMBAT_WRENGAGEMENTLEAP},
        {482, VC::VNCOMBAT_WRENGAGEMENTLEAP},
        {446, VC::VNCOMBAT_WRENGAGEMENTATTACK},
        {447, VC::VNCOMBAT_WRENGAGEMENTATTACK},
        {448, VC::VNCOMBAT_WRENGAGEMENTMULTILEAP},
        {449, VC::VNCOMBAT_WRENGAGEMENTMULTILEAPALTERNATE},
        {450, VC::VNCOMBAT_WRENGAGEMENTMULTILEAPALTERNATE},
        {460, VC::VNCOMBAT_WRENGAGEMENTWALLTHREAD},
        {461, VC::VNCOMBAT_WRENGAGEMENTMULTIWALLTHREADB},
        {466, VC::VNCOMBAT_WRENGAGEMENTMULTIWALLTHREADB},
        {462, VC::VNCOMBAT_WRENGAGEMENTCOCOON},
        {464, VC::VNCOMBAT_WRENGAGEMENTCOCOON},
        {475, VC::VNCOMBAT_WRENGAGEMENTCOCOON},
        {465, VC::VNCOMBAT_WRENGAGEMENTWALLTHREADB},
        {469, VC::VNCOMBAT_WRENGAGEMENTWALLTHREADB},
        {467, VC::VNCOMBAT_WRENGAGEMENTCEILINGTHREAD},
        {470, VC::VNCOMBAT_WRENGAGEMENTCEILINGTHREAD},
        {468, VC::VNCOMBAT_WRENGAGEMENTMULTICEILINGTHREAD},
        {477, VC::VNCOMBAT_WRENGAGEMENTFARCOCOON},
        {478, VC::VNCOMBAT_WRENGAGEMENTKNOCKDOWN},
        {479, VC::VNCOMBAT_WRENGAGEMENTKNOCKDOWN},
        {483, VC::VNCOMBAT_WRENGAGEMENTAOE},
        {484, VC::VNCOMBAT_JUMP},
        {485, VC::VNCOMBAT_WRENGAGEMENTFOLLOWUPBOUNCE},
        {451, VC::kNoCombatState},
        {459, VC::kNoCombatState},
        {471, VC::kNoCombatState},
        {476, VC::kNoCombatState},
        {481, VC::kNoCombatState},
        {547, VC::kNoCombatState},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VC::GetWebRushEngagementState(c.node), c.state) << c.node;
}

// Landing: the move starts its state; a jump node becomes attack type 13;
// a move that is no engagement leaves the cocoon default of the landing.
TEST_F(VantorCombatWebRushEngageTest, LandingStartsTheEngagement)
{
    SelectAndLand(445);
    EXPECT_EQ(State(), VC::VNCOMBAT_WRENGAGEMENTLEAP);
    EXPECT_EQ(Combat().GetEngagementNode(), 445u);
    TearDown();
    SetUp();
    SelectAndLand(484);
    EXPECT_EQ(State(), VC::VNCOMBAT_JUMP);
    EXPECT_EQ(Combat().GetCurrentMove().muiAttackType, kAttackTypeJump);
}

// The enemy must stand in front of the hero and not too close; stealth
// take-downs always pass, the close-up nodes pass unless the target's
// state refuses. A failed check rolls away and aborts the enemy's attack.
TEST_F(VantorCombatWebRushEngageTest, PositioningCheck)
{
    struct Case {
        const char* name;
        uint32_t node;
        BXVector3 enemy;
        uint32_t targetState;
        uint32_t state;
    };
    const Case cases[] = {
        {"ahead", 445, BXVector3(0.0f, 0.0f, 3.0f), 0, VC::VNCOMBAT_WRENGAGEMENTLEAP},
        {"too close", 445, BXVector3(0.0f, 0.0f, 1.4f), 0, VC::VNCOMBAT_DODGEROLL},
        {"just far enough", 445, BXVector3(0.0f, 0.0f, 1.6f), 0, VC::VNCOMBAT_WRENGAGEMENTLEAP},
        {"behind", 445, BXVector3(0.0f, 0.0f, -3.0f), 0, VC::VNCOMBAT_DODGEROLL},
        {"beside", 445, BXVector3(3.0f, 0.0f, 0.5f), 0, VC::VNCOMBAT_DODGEROLL},
        {"stealth close", 460, BXVector3(0.0f, 0.0f, 1.0f), 0, VC::VNCOMBAT_WRENGAGEMENTWALLTHREAD},
        {"stealth refused state", 460, BXVector3(0.0f, 0.0f, 3.0f), kTargetStateNoEngagement,
         VC::VNCOMBAT_WRENGAGEMENTWALLTHREAD},
        {"close-up close", 446, BXVector3(0.0f, 0.0f, 1.0f), 0, VC::VNCOMBAT_WRENGAGEMENTATTACK},
        {"close-up refused", 446, BXVector3(0.0f, 0.0f, 3.0f), kTargetStateNoEngagement, VC::VNCOMBAT_DODGEROLL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PlaceEnemy(0, c.enemy);
        muiTargetState = c.targetState;
        SelectAndLand(c.node);
        EXPECT_EQ(State(), c.state);
        const bool rolled = c.state == VC::VNCOMBAT_DODGEROLL;
        EXPECT_EQ(Target().Count(VC::kMsgCurrentAttackAborted), rolled ? 1u : 0u);
        if (rolled)
            ExpectNear(Combat().GetWantedDirection(), BXVector3(0.0f, 0.0f, 1.0f));
    }
}

// A ledge between hero and enemy: the vault plays first with the
// engagement waiting, the enemy is told, only a rush back is allowed; the
// vault's end starts the engagement.
TEST_F(VantorCombatWebRushEngageTest, LedgeVaultsFirst)
{
    mWorld.AddBox(BXVector3(-5.0f, 0.0f, 1.4f), BXVector3(5.0f, 1.0f, 1.7f));
    Select(445);
    const size_t syncs = Target().mSyncs.size();
    Land();
    EXPECT_EQ(State(), VC::VNCOMBAT_VAULTOVER);
    EXPECT_EQ(Combat().GetVaultFollowUpState(), static_cast<uint32_t>(VC::VNCOMBAT_WRENGAGEMENTLEAP));
    EXPECT_FALSE(Combat().IsFreeWebRush());
    EXPECT_EQ(PostedCount(VC::kMsgLedgeFound, Target().Handle()), 1u);
    EXPECT_EQ(Target().mSyncs.size(), syncs);
    // The vault's own cues: in, then out, then the engagement.
    EXPECT_EQ(CombatPlays().back(), kVaultIn);
    End(kVaultIn);
    EXPECT_EQ(CombatPlays().back(), kVaultOut);
    End(kVaultOut);
    Switch();
    EXPECT_EQ(State(), VC::VNCOMBAT_WRENGAGEMENTLEAP);
    EXPECT_GT(Target().mSyncs.size(), syncs);
}

// Rewards when the engagement ends: out of combat, a leap earns 1; a
// stealth take-down counts its enemies; the node is forgotten.
TEST_F(VantorCombatWebRushEngageTest, Rewards)
{
    struct Case {
        const char* name;
        uint32_t node;
        uint8_t inCombat;
        bool pair;
        uint32_t leapRewards;
        uint32_t takedownCount;
    };
    const Case cases[] = {
        {"leap out of combat", 445, 0, false, 1, 0},
        {"leap in combat", 445, 1, false, 0, 0},
        {"single take-down", 460, 1, false, 0, 1},
        {"double take-down", 461, 0, true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SelectAndLand(c.node, c.inCombat, c.pair);
        mPosted.clear();
        AsHero([&](Vantor&) { Combat().CheckWRXp(); });
        const std::vector<uint32_t> leaps = PostedOf<uint32_t>(kMsgOutOfCombatReward, kCurrency);
        EXPECT_EQ(leaps.size(), c.leapRewards);
        for (uint32_t reward : leaps)
            EXPECT_EQ(reward, 1u);
        const auto takedowns = PostedOf<CurrencyManager::StealthTakedown_MsgData>(kMsgStealthReward, kCurrency);
        ASSERT_EQ(takedowns.size(), c.takedownCount == 0 ? 0u : 1u);
        if (c.takedownCount != 0) {
            EXPECT_EQ(takedowns[0].muiUnused0, 0u);
            EXPECT_EQ(takedowns[0].muiUnused1, kNoGameObjHandle);
            EXPECT_EQ(takedowns[0].muiCount, c.takedownCount);
        }
        EXPECT_EQ(Combat().GetEngagementNode(), VC::kNoNode);
    }
}

// A two-enemy leap, announced when its ghost is chosen, places the enemies
// on both sides of the meeting point, facing back to the hero, and tells
// both each section.
TEST_F(VantorCombatWebRushEngageTest, MultiLeapPlacesBothEnemies)
{
    PlaceEnemy(0, BXVector3(-1.0f, 0.0f, 3.0f));
    PlaceEnemy(1, BXVector3(1.0f, 0.0f, 3.0f));
    Select(448, 0, true);
    AsHero([&](Vantor&) { Combat().NotifyMultiLeapInitiated(); });
    Land();
    ASSERT_EQ(State(), VC::VNCOMBAT_WRENGAGEMENTMULTILEAP);
    ASSERT_GE(mPlaces.size(), 2u);
    const BXVector3 sync = Combat().GetSyncPoint();
    BXVector3 d = sync;
    d.y = 0.0f;
    d.Normalize();
    const BXVector3 side(d.z, 0.0f, -d.x);
    ExpectNear(mPlaces[0].mPlace.mPosition, sync + side);
    ExpectNear(mPlaces[1].mPlace.mPosition, sync - side);
    ExpectNear(mPlaces[0].mPlace.mOrientation.GetAt(), -d);
    ExpectNear(mPlaces[0].mPlace.mOrientation.GetRight(), -side);
    EXPECT_EQ(mPlaces[0].mhTarget, Combat().GetMainTarget());
    EXPECT_EQ(mPlaces[1].mhTarget, Combat().GetSecondaryTarget());
    // Section 2 plays on the hero and is posted to both; its end puts the
    // hero on the meeting point and plays the out section.
    ExpectNear(Combat().GetPerfectSyncPosition(), sync);
    EXPECT_EQ(EnemySections(Combat().GetMainTarget()).back(), VC::kSectionWindUp);
    EXPECT_EQ(EnemySections(Combat().GetSecondaryTarget()).back(), VC::kSectionWindUp);
    EXPECT_EQ(End(SectionAnim(VC::kSectionWindUp)), 1u);
    EXPECT_EQ(CombatPlays().back(), SectionAnim(VC::kSectionRecover));
    EXPECT_EQ(EnemySections(Combat().GetMainTarget()).back(), VC::kSectionRecover);
    BUVector3 hero;
    GLAPIGameObj::GetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, nullptr, &hero);
    ExpectNear(BXVector3(hero), sync);
}

// The follow-up bounce pans its camera to the target only while that
// camera is the active one.
TEST_F(VantorCombatWebRushEngageTest, FollowUpBouncePansItsOwnCamera)
{
    GOGameObj* followUp = Built("FollowUpCamera");
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kFollowUpCameraName, followUp->GetHandle());
    std::vector<CameraPanToPointData> pans;
    Logic(followUp)->mOnMessage = [&pans](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kMayRegister && data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        if (id == Camera3rd::kMsgCameraPanToPoint)
            pans.push_back(*static_cast<const CameraPanToPointData*>(data));
        return 1;
    };
    GameObjHandle active = kNoGameObjHandle;
    GOGameObj* manager = Built("CameraManager");
    Logic(manager)->mOnMessage = [&active](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kGetActiveCamHandle)
            *static_cast<GameObjHandle*>(data) = active;
        return 1;
    };
    CameraManager::smhMyHandle = manager->GetHandle();
    AsHero([&](Vantor&) { Combat().InitAnimHandle(); });
    SelectAndLand(485);
    ASSERT_EQ(State(), VC::VNCOMBAT_WRENGAGEMENTFOLLOWUPBOUNCE);
    EXPECT_EQ(Combat().GetOverrideCameraHandle(), followUp->GetHandle());
    const BaseObjectStateEntry* entry = Combat().GetStateEntry(VC::VNCOMBAT_WRENGAGEMENTFOLLOWUPBOUNCE);
    ASSERT_NE(entry, nullptr);
    BaseObject& module = Combat();
    AsHero([&](Vantor&) { (module.*(entry->mUpdate))(0.1f); });
    EXPECT_TRUE(pans.empty());
    active = followUp->GetHandle();
    AsHero([&](Vantor&) { (module.*(entry->mUpdate))(0.1f); });
    ASSERT_EQ(pans.size(), 1u);
    ExpectNear(pans[0].mPoint, BXVector3(0.0f, 1.0f, 3.0f));
    EXPECT_FLOAT_EQ(pans[0].mfPanSpeed, 3.1415927f);
    EXPECT_EQ(pans[0].mhRequester, kNoGameObjHandle);
}

// An aborted web rush forgets the move and the targets, frees the web
// rush, opens the combo window, tells the target given up, and makes the
// hero attackable again unless he holds an attack lock.
TEST_F(VantorCombatWebRushEngageTest, WebRushAbortedForgetsTheMove)
{
    struct Case {
        const char* name;
        bool attackable;
    };
    const Case cases[] = {{"attackable", true}, {"attack lock held", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // A back-only engagement has taken the free web rush away.
        SelectAndLand(446);
        ASSERT_EQ(State(), VC::VNCOMBAT_WRENGAGEMENTATTACK);
        ASSERT_FALSE(Combat().IsFreeWebRush());
        Combat().SetPreviousTarget(mEnemies[1]->Handle());
        Combat().SetHeroAttackable(c.attackable);
        PlayerData::smHeroCombatStateFlags = 0;
        const uint32_t told = mEnemies[1]->Count(VC::kMsgCurrentAttackAborted);
        Send(VC::kMsgWebRushAborted, nullptr);
        EXPECT_TRUE(Combat().IsFreeWebRush());
        const CombatData& move = Combat().GetCurrentMove();
        EXPECT_EQ(move.mpMove, nullptr);
        EXPECT_EQ(move.muiAttackType, CombatData::kNoAttackType);
        EXPECT_EQ(move.muiCombatNode, CombatData::kNoNode);
        ExpectNear(move.mOffset, BXVector3(0.0f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(move.mfDamageMultiplier, 0.0f);
        EXPECT_FLOAT_EQ(move.mfPlaybackSpeed, 1.0f);
        EXPECT_EQ(Combat().GetMainTarget(), kNoGameObjHandle);
        EXPECT_EQ(Combat().GetPreviousTarget(), kNoGameObjHandle);
        EXPECT_EQ(Combat().GetMainTargetData().mhTarget, kNoGameObjHandle);
        EXPECT_TRUE(Combat().IsComboWindowOpen());
        EXPECT_EQ(mEnemies[1]->Count(VC::kMsgCurrentAttackAborted), told + 1);
        EXPECT_EQ((PlayerData::smHeroCombatStateFlags & (1u << VNCOMBATSTATEFLAG_ACTIVE)) != 0, c.attackable);
    }
}

// Whether the hero may web-rush out of what the combat module is doing.
TEST_F(VantorCombatWebRushEngageTest, WhenWebRushMovesAreAllowed)
{
    struct Case {
        const char* name;
        // 0: no landing, the move record only.
        uint32_t node;
        uint32_t type;
        uint32_t state;
        bool can;
    };
    const Case cases[] = {
        {"no move running", 0, kAttackTypeEngagement, VC::kNoCombatState, true},
        {"attack type 12", 0, 12, VC::kNoCombatState, false},
        {"finisher", 0, 14, VC::kNoCombatState, false},
        {"signature follow-up", 0, 18, VC::kNoCombatState, false},
        // A landing move gives the free web rush up.
        {"follow-up bounce after landing", 485, kAttackTypeEngagement, VC::VNCOMBAT_WRENGAGEMENTFOLLOWUPBOUNCE, false},
        {"back-only engagement", 446, kAttackTypeEngagement, VC::VNCOMBAT_WRENGAGEMENTATTACK, false},
        {"knock-down", 478, kAttackTypeEngagement, VC::VNCOMBAT_WRENGAGEMENTKNOCKDOWN, false},
        {"area attack", 483, kAttackTypeEngagement, VC::VNCOMBAT_WRENGAGEMENTAOE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.node != 0)
            SelectAndLand(c.node);
        else
            MakeMove(c.type, 300);
        ASSERT_EQ(State(), c.state);
        bool can = !c.can;
        AsHero([&](Vantor&) { can = Combat().CanUseWebRushMoves(); });
        EXPECT_EQ(can, c.can);
    }
    // An aborted rush frees the follow-up bounce again.
    TearDown();
    SetUp();
    SelectAndLand(485);
    Send(VC::kMsgWebRushAborted, nullptr);
    ASSERT_EQ(State(), VC::VNCOMBAT_WRENGAGEMENTFOLLOWUPBOUNCE);
    bool can = false;
    AsHero([&](Vantor&) { can = Combat().CanUseWebRushMoves(); });
    EXPECT_TRUE(can);
}

// A web rush back asked for during a finisher or a dodge waits for the
// combo window, unless the selector refuses it.
TEST_F(VantorCombatWebRushEngageTest, DodgeWebRushBackWaitsForTheComboWindow)
{
    struct Case {
        const char* name;
        bool allowed;
        bool rushes;
    };
    const Case cases[] = {{"window opens later", true, true}, {"selector refuses", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        sbBackHeld = false;
        spPlainGetInput = gpAPIInput->GetInput;
        gpAPIInput->GetInput = [](uint32_t index, uint32_t mask) -> float {
            return index == kInputWebRushBack && sbBackHeld ? 1.0f : spPlainGetInput(index, mask);
        };
        GOGameObj* manager = Built("WebRushManager");
        uint32_t backs = 0;
        Logic(manager)->mOnMessage = [&backs](TestLogic&, uint32_t id, void*) -> uint32_t {
            backs += id == WebRushGhostManager::kMsgWebRushBack ? 1 : 0;
            return 1;
        };
        PlayerData::smhWebRushManager = manager->GetHandle();
        mpHero->GetWebRushSelector().SetRushBackAllowed(c.allowed);
        MakeMove(kAttackTypeFinisher, 300);
        const auto canUse = [&] {
            bool can = true;
            AsHero([&](Vantor&) { can = Combat().CanUseWebRushMoves(); });
            EXPECT_FALSE(can);
        };
        Event(kEventCloseCombo);
        sbBackHeld = true;
        canUse();
        EXPECT_EQ(backs, 0u);
        sbBackHeld = false;
        ++muiFrame;
        Event(kEventOpenCombo);
        canUse();
        EXPECT_EQ(backs, c.rushes ? 1u : 0u);
        // The request is used up.
        ++muiFrame;
        canUse();
        EXPECT_EQ(backs, c.rushes ? 1u : 0u);
        PlayerData::smhWebRushManager = kNoGameObjHandle;
    }
}

// A combat input the move lists listen to, pressed while a web rush back
// waits for the combo window, drops the rush back: the hero attacks instead.
TEST_F(VantorCombatWebRushEngageTest, CombatInputDropsTheWaitingWebRushBack)
{
    struct Case {
        const char* name;
        bool attack;
        uint32_t backs;
    };
    const Case cases[] = {{"attack pressed meanwhile", true, 0}, {"nothing else pressed", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CombatMoveDesc attack;
        attack.muiInputState = CombatHelper::kStatePressed;
        attack.muiInput = CombatHelper::kInputAttack;
        InstallList(kAttackListName, {attack});
        const uint32_t attackPressed = CombatHelper::kFlagPressed
                                       << (CombatHelper::kBitsPerInput * CombatHelper::kInputAttack);
        ASSERT_NE(Combat().GetCombatHelper().GetRelevantInputMask() & attackPressed, 0u);
        sbBackHeld = false;
        spPlainGetInput = gpAPIInput->GetInput;
        gpAPIInput->GetInput = [](uint32_t index, uint32_t mask) -> float {
            return index == kInputWebRushBack && sbBackHeld ? 1.0f : spPlainGetInput(index, mask);
        };
        GOGameObj* manager = Built("WebRushManager");
        uint32_t backs = 0;
        Logic(manager)->mOnMessage = [&backs](TestLogic&, uint32_t id, void*) -> uint32_t {
            backs += id == WebRushGhostManager::kMsgWebRushBack ? 1 : 0;
            return 1;
        };
        PlayerData::smhWebRushManager = manager->GetHandle();
        mpHero->GetWebRushSelector().SetRushBackAllowed(true);
        MakeMove(kAttackTypeFinisher, 300);
        const auto canUse = [&] {
            bool can = true;
            AsHero([&](Vantor&) { can = Combat().CanUseWebRushMoves(); });
            EXPECT_FALSE(can);
        };
        Event(kEventCloseCombo);
        sbBackHeld = true;
        canUse();
        sbBackHeld = false;
        ++muiFrame;
        if (c.attack)
            mInputsDown.insert(kInputAttack);
        canUse();
        mInputsDown.clear();
        ++muiFrame;
        Event(kEventOpenCombo);
        canUse();
        EXPECT_EQ(backs, c.backs);
        PlayerData::smhWebRushManager = kNoGameObjHandle;
    }
}

// At the end of a signature hit the signature list's follow-up for node 539
// takes the hero to the ceiling, synchronised with the target; a list
// without a follow-up leaves the state as it is.
TEST_F(VantorCombatWebRushEngageTest, SignatureHitReachesTheCeilingThroughItsList)
{
    struct Case {
        const char* name;
        uint32_t signature;
        uint32_t state;
    };
    const Case cases[] = {{"follow-up listed", kSignatureFollowUp, VC::VNCOMBAT_SIGNATUREMOVETOCEILING},
                          {"no follow-up", kSignatureFollowUp + 1, VC::VNCOMBAT_SIGNATUREMOVEHIT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CombatMoveDesc followUp;
        followUp.muiType = kAttackTypeSignatureFollowUp;
        followUp.muiNode = kNodeSignatureToCeiling;
        followUp.muiSignature = c.signature;
        InstallList(kSignatureFollowUpListName, {followUp});
        MakeMove(kAttackTypeFinisher, 300);
        AsHero([&](Vantor&) { Combat().InitCombatMoveData(VC::kNoCombatState); });
        Combat().SetMainTarget(Target().Handle());
        Combat().GetMainTargetData().mhTarget = Target().Handle();
        Combat().GetStateInfo(0)->muiCurrentState = VC::VNCOMBAT_SIGNATUREMOVEHIT;
        Combat().GetStateInfo(0)->muiNextState = BaseObjectStateInfo::kNoState;
        // The follow-up listens to the attack input, pressed as the hit ends.
        ++muiFrame;
        mInputsDown.insert(kInputAttack);
        AsHero([&](Vantor&) { Combat().GetCombatHelper().CheckCombatInput(); });
        const size_t syncs = Target().mSyncs.size();
        End(SectionAnim(VC::kSectionRecover));
        mInputsDown.clear();
        Switch();
        EXPECT_EQ(State(), c.state);
        if (c.state != VC::VNCOMBAT_SIGNATUREMOVETOCEILING)
            continue;
        EXPECT_EQ(Combat().GetCurrentMove().muiCombatNode, kNodeSignatureToCeiling);
        ASSERT_GT(Target().mSyncs.size(), syncs);
        EXPECT_EQ(Target().mSyncs.back().muiNode, kNodeSignatureToCeiling);
    }
}

// The far cocoon: the hero faces the enemy and plays sections 1, 2 and 4
// while the enemy is told 2, 4, then 7 ("none") for any other end; leaving
// hands the hero to what the environment holds, without a reward.
TEST_F(VantorCombatWebRushEngageTest, FarCocoonSectionsAndExits)
{
    struct Case {
        const char* name;
        uint32_t flags;
        int next; // 0 crawl, 1 wall idle, 2 ground
    };
    const Case cases[] = {
        {"ceiling", VC::kEnvFlagCeiling, 0}, {"wall", VC::kEnvFlagWall, 1}, {"nothing", VC::kEnvFlagNothing, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PlayerData::smuiHeroStateFlags = c.flags;
        SelectAndLand(477);
        ASSERT_EQ(State(), VC::VNCOMBAT_WRENGAGEMENTFARCOCOON);
        ExpectNear(Combat().GetPlayOrientation().GetAt(), BXVector3(0.0f, 0.0f, 1.0f));
        ExpectNear(Combat().GetPlayOrientation().GetUp(), BXVector3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(CombatPlays().back(), SectionAnim(VC::kSectionStart));
        EXPECT_TRUE(EnemySections(Target().Handle()).empty());
        End(SectionAnim(VC::kSectionStart));
        End(SectionAnim(VC::kSectionWindUp));
        const size_t plays = CombatPlays().size();
        End(kAnimBase + kAnimEntries + 1);
        EXPECT_EQ(CombatPlays().size(), plays);
        const std::vector<ResourceHandle> order{SectionAnim(VC::kSectionStart), SectionAnim(VC::kSectionWindUp),
                                                SectionAnim(VC::kSectionRecover)};
        EXPECT_EQ(CombatPlays(), order);
        EXPECT_EQ(EnemySections(Target().Handle()),
                  (std::vector<uint32_t>{VC::kSectionWindUp, VC::kSectionRecover, 7}));
        const Played* out = LastPlayOf(SectionAnim(VC::kSectionRecover));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->muiFlags, 24u);
        EXPECT_FLOAT_EQ(out->mfSpeed, 0.2f);
        BXMatrix3 frame;
        Combat().GetEnvironmentFrame().GetRotation(frame);
        ExitState(VC::VNCOMBAT_WRENGAGEMENTFARCOCOON);
        EXPECT_EQ(Target().Count(VC::kMsgWebRushEngagementCocoon), 1u);
        const auto& lists = Combat().GetFiredActionLists();
        ASSERT_FALSE(lists.IsEmpty());
        EXPECT_EQ(lists[lists.GetCount() - 1], static_cast<uint32_t>(VC::ACTIONS_ENGAGEMENT_END));
        EXPECT_EQ(Combat().GetEngagementNode(), 477u);
        BaseObject* next = mpHero->GetNextModule(Vantor::kMainSlot);
        if (c.next == 0) {
            EXPECT_EQ(next, &mpHero->GetCrawl());
            ExpectNear(mpHero->GetCrawl().GetSurfaceNormal(), frame.GetUp());
        } else if (c.next == 1) {
            EXPECT_EQ(next, &mpHero->GetWallIdle());
        } else {
            EXPECT_EQ(next, &mpHero->GetGroundMove());
        }
    }
}

// The knock-down hides the web-rush ghosts and plays section 1 on both
// sides; the area attack plays section 2 on the hero only and aborts the
// enemy's attack. Both settle their rewards when they end.
TEST_F(VantorCombatWebRushEngageTest, KnockdownAndAreaAttack)
{
    struct Case {
        const char* name;
        uint32_t node;
        uint32_t state;
        uint32_t heroSection;
        std::vector<uint32_t> enemySections;
        bool hidesGhosts;
        uint32_t aborts;
        size_t leapRewards;
        size_t takedowns;
    };
    const Case cases[] = {
        {"knock-down", 478, VC::VNCOMBAT_WRENGAGEMENTKNOCKDOWN, VC::kSectionStart, {VC::kSectionStart}, true, 0, 0, 1},
        {"area attack", 483, VC::VNCOMBAT_WRENGAGEMENTAOE, VC::kSectionWindUp, {}, false, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SelectAndLand(c.node);
        ASSERT_EQ(State(), c.state);
        EXPECT_EQ(CombatPlays().back(), SectionAnim(c.heroSection));
        EXPECT_EQ(EnemySections(Target().Handle()), c.enemySections);
        EXPECT_EQ(Target().Count(VC::kMsgCurrentAttackAborted), c.aborts);
        EXPECT_EQ(LayerShown(CONTEXTUALLAYER_COMBAT), !c.hidesGhosts);
        mPosted.clear();
        ExitState(c.state);
        EXPECT_TRUE(LayerShown(CONTEXTUALLAYER_COMBAT));
        EXPECT_EQ(PostedOf<uint32_t>(kMsgOutOfCombatReward, kCurrency).size(), c.leapRewards);
        EXPECT_EQ(PostedOf<CurrencyManager::StealthTakedown_MsgData>(kMsgStealthReward, kCurrency).size(), c.takedowns);
        EXPECT_EQ(Combat().GetEngagementNode(), VC::kNoNode);
    }
}

// The signature move to the ceiling synchronises with its target and
// plays section 1 on both sides.
TEST_F(VantorCombatWebRushEngageTest, SignatureToCeilingSyncsAndStarts)
{
    MakeMove(kAttackTypeSignatureFollowUp, kNodeSignatureToCeiling);
    Combat().SetMainTarget(Target().Handle());
    Combat().GetMainTargetData().mhTarget = Target().Handle();
    const size_t syncs = Target().mSyncs.size();
    const BaseObjectStateEntry* entry = Combat().GetStateEntry(VC::VNCOMBAT_SIGNATUREMOVETOCEILING);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->mEnter, nullptr);
    // Leaving it settles nothing.
    EXPECT_EQ(entry->mExit, nullptr);
    BaseObject& module = Combat();
    AsHero([&](Vantor&) { (module.*(entry->mEnter))(VC::kNoCombatState); });
    ASSERT_GT(Target().mSyncs.size(), syncs);
    EXPECT_EQ(Target().mSyncs[syncs].muiNode, kNodeSignatureToCeiling);
    EXPECT_EQ(CombatPlays().back(), SectionAnim(VC::kSectionStart));
    EXPECT_EQ(EnemySections(Target().Handle()), (std::vector<uint32_t>{VC::kSectionStart}));
}

// The vault registers the follow-up camera as the override camera and
// gives it back when it ends, with the combat collisions disabled for
// the engagement that follows.
TEST_F(VantorCombatWebRushEngageTest, VaultHoldsTheFollowUpCamera)
{
    GOGameObj* followUp = AddFollowUpCamera();
    static uint32_t suiDisables = 0;
    suiDisables = 0;
    gpAPIPhysic->ColPrimDisableCollisionFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int) {
        ++suiDisables;
    };
    mWorld.AddBox(BXVector3(-5.0f, 0.0f, 1.4f), BXVector3(5.0f, 1.0f, 1.7f));
    Select(445);
    Land();
    ASSERT_EQ(State(), VC::VNCOMBAT_VAULTOVER);
    EXPECT_EQ(Combat().GetOverrideCameraHandle(), followUp->GetHandle());
    const auto registered = CameraRequests(CameraMsg::kRegister, followUp->GetHandle());
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].muiPriority, 4u);
    EXPECT_EQ(registered[0].muiLayer, 0u);
    EXPECT_EQ(registered[0].muiTransition, 3u);
    // The hero turns to the enemy and stops.
    ExpectNear(Combat().GetPlayOrientation().GetAt(), BXVector3(0.0f, 0.0f, 1.0f));
    ExpectNear(BXVector3(mBody.mVelocity), BXVector3(0.0f, 0.0f, 0.0f));
    const uint32_t disables = suiDisables;
    End(kVaultIn);
    End(kVaultOut);
    Switch();
    ASSERT_EQ(State(), VC::VNCOMBAT_WRENGAGEMENTLEAP);
    EXPECT_EQ(CameraRequests(CameraMsg::kUnregister, followUp->GetHandle()).size(), 1u);
    EXPECT_NE(Combat().GetOverrideCameraHandle(), followUp->GetHandle());
    EXPECT_GT(suiDisables, disables);
}

// The thread moves in a room with a floor and a ceiling 6 above.
class VantorCombatThreadTest : public VantorCombatWebRushEngageTest {
protected:
    void SetUp() override
    {
        VantorCombatWebRushEngageTest::SetUp();
        mWorld.AddBox(BXVector3(-50.0f, -1.0f, -50.0f), BXVector3(50.0f, 0.0f, 50.0f));
        mWorld.AddBox(BXVector3(-50.0f, kfCeiling, -50.0f), BXVector3(50.0f, kfCeiling + 1.0f, 50.0f));
    }
    const Played* LastHeroBasePlay() const
    {
        for (auto it = mPlays.rbegin(); it != mPlays.rend(); ++it)
            if (it->muiCue == kHeroBaseLayer)
                return &*it;
        return nullptr;
    }

    static constexpr float kfCeiling = 6.0f;
    static constexpr uint32_t kHeroBaseLayer = 0xB37092DC;
};

// One enemy tied up a wall: sections 1 to 4 in order, section 3 aimed at
// the ceiling above the hero with the scale posted to the enemy, section 4
// from the ceiling point upside down with the hero stopped, the enemy
// cocooned and its rope asked for, no section 4 for the enemy; the exit
// hands the hero to crawling.
TEST_F(VantorCombatThreadTest, WallThreadSectionsAndHang)
{
    SelectAndLand(460);
    ASSERT_EQ(State(), VC::VNCOMBAT_WRENGAGEMENTWALLTHREAD);
    ASSERT_NE(LastHeroBasePlay(), nullptr);
    ExpectNear(Combat().GetPlayPosition(), BXVector3(0.0f, 0.0f, 0.0f));
    ExpectNear(Combat().GetPlayOrientation().GetAt(), BXVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(LastPlayOf(SectionAnim(1))->muiFlags, 0x200018u);
    EXPECT_EQ(End(SectionAnim(1)), 1u);
    EXPECT_EQ(End(SectionAnim(2)), 1u);
    EXPECT_NEAR(Combat().GetEnvironmentFrame().GetTranslation().y, kfCeiling, kfEps);
    EXPECT_EQ(LastPlayOf(SectionAnim(3))->muiFlags, 0x200018u);
    EXPECT_EQ(PostedCount(VC::kMsgThreadAnimScale, Target().Handle()), 1u);
    mBody.mVelocity = BUVector3(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(End(SectionAnim(3)), 1u);
    const std::vector<ResourceHandle> order{SectionAnim(1), SectionAnim(2), SectionAnim(3), SectionAnim(4)};
    EXPECT_EQ(CombatPlays(), order);
    EXPECT_EQ(EnemySections(Target().Handle()), (std::vector<uint32_t>{1, 2, 3}));
    // The hang.
    ExpectNear(Combat().GetPlayPosition(), Combat().GetEnvironmentFrame().GetTranslation());
    ExpectNear(Combat().GetPlayOrientation().GetUp(), BXVector3(0.0f, -1.0f, 0.0f));
    ExpectNear(Combat().GetPlayOrientation().GetRight(), BXVector3(-1.0f, 0.0f, 0.0f));
    ExpectNear(Combat().GetPlayOrientation().GetAt(), BXVector3(0.0f, 0.0f, 1.0f));
    ExpectNear(BXVector3(mBody.mVelocity), BXVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Target().Count(VC::kMsgSpawnCocoon), 1u);
    EXPECT_EQ(PostedCount(VC::kMsgSpawnHangingWebRope, mHero->GetHandle()) +
                  PostedCount(VC::kMsgSpawnHangingWebRope, 0x80000001u),
              1u);
    // An animation that is none of the move's changes nothing.
    const size_t plays = mPlays.size();
    EXPECT_EQ(End(kAnimBase + kAnimEntries + 1), 1u);
    EXPECT_EQ(mPlays.size(), plays);
    // Leaving: crawling takes over, the enemy is told, the list fires.
    ExitState(VC::VNCOMBAT_WRENGAGEMENTWALLTHREAD);
    EXPECT_EQ(Target().Count(VC::kMsgWebRushEngagementCocoon), 1u);
    const auto& lists = Combat().GetFiredActionLists();
    ASSERT_FALSE(lists.IsEmpty());
    EXPECT_EQ(lists[lists.GetCount() - 1], static_cast<uint32_t>(VC::ACTIONS_ENGAGEMENT_END));
    EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &mpHero->GetCrawl());
}

// The single ceiling thread starts 1.8 below the hero and plays section 3
// without aiming it.
TEST_F(VantorCombatThreadTest, CeilingThreadStartsBelowTheHero)
{
    SelectAndLand(467);
    ASSERT_EQ(State(), VC::VNCOMBAT_WRENGAGEMENTCEILINGTHREAD);
    ExpectNear(Combat().GetPlayPosition(), BXVector3(0.0f, -1.8f, 0.0f));
    EXPECT_EQ(LastPlayOf(SectionAnim(1))->muiFlags, 24u);
    End(SectionAnim(1));
    End(SectionAnim(2));
    EXPECT_EQ(EnemySections(Target().Handle()), (std::vector<uint32_t>{1, 2, 3}));
    End(SectionAnim(3));
    EXPECT_EQ(CombatPlays().back(), SectionAnim(4));
    EXPECT_EQ(Target().Count(VC::kMsgSpawnCocoon), 1u);
}

// Two enemies: a wall thread puts the main target at sync - side, a
// ceiling thread at sync + side; the ceiling thread hangs both.
TEST_F(VantorCombatThreadTest, TwoEnemyThreads)
{
    struct Case {
        const char* name;
        uint32_t node;
        uint32_t state;
        float mainSide;
        float startDrop;
        // Section 3 aimed at the ceiling above the meeting point, or at
        // the frame found when the move started.
        bool aimed;
    };
    const Case cases[] = {
        {"wall", 461, VC::VNCOMBAT_WRENGAGEMENTMULTIWALLTHREADB, -1.0f, 0.0f, true},
        {"ceiling", 468, VC::VNCOMBAT_WRENGAGEMENTMULTICEILINGTHREAD, 1.0f, 1.8f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SelectAndLand(c.node, 0, true);
        ASSERT_EQ(State(), c.state);
        const GameObjHandle main = Combat().GetMainTarget();
        const GameObjHandle second = Combat().GetSecondaryTarget();
        ASSERT_NE(second, kNoGameObjHandle);
        const BXVector3 sync = Combat().GetSyncPoint();
        const BXVector3 startFrame = Combat().GetEnvironmentFrame().GetTranslation();
        const BXVector3 side = Combat().GetPlayOrientation().GetRight();
        ASSERT_GE(mPlaces.size(), 2u);
        EXPECT_EQ(mPlaces[0].mhTarget, main);
        ExpectNear(mPlaces[0].mPlace.mPosition, sync + side * c.mainSide);
        EXPECT_EQ(mPlaces[1].mhTarget, second);
        ExpectNear(mPlaces[1].mPlace.mPosition, sync - side * c.mainSide);
        ExpectNear(Combat().GetPlayPosition(), BXVector3(0.0f, -c.startDrop, 0.0f));
        // Section 2 meets at the sync point; section 3 carries both up with
        // the hero's scale.
        mPlaces.clear();
        End(SectionAnim(1));
        ASSERT_EQ(mPlaces.size(), 2u);
        ExpectNear(mPlaces[0].mPlace.mPosition, sync);
        End(SectionAnim(2));
        BUVector3 hero;
        GLAPIGameObj::GetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, nullptr, &hero);
        ExpectNear(BXVector3(hero), sync);
        if (c.aimed)
            EXPECT_NEAR(Combat().GetPerfectSyncPosition().y, kfCeiling, kfEps);
        else
            ExpectNear(Combat().GetPerfectSyncPosition(), startFrame);
        // The hero's own section-3 play tells the main target first; the
        // scale from the meeting point then goes to both.
        const auto mainScales = PostedOf<BXVector3>(VC::kMsgThreadAnimScale, main);
        const auto secondScales = PostedOf<BXVector3>(VC::kMsgThreadAnimScale, second);
        ASSERT_FALSE(mainScales.empty());
        ASSERT_EQ(secondScales.size(), 1u);
        ExpectNear(mainScales.back(), secondScales[0]);
        End(SectionAnim(3));
        for (GameObjHandle target : {main, second})
            EXPECT_EQ(EnemySections(target), (std::vector<uint32_t>{1, 2, 3}));
        for (GameObjHandle target : {main, second})
            EXPECT_EQ(mEnemies[0]->Handle() == target ? mEnemies[0]->Count(VC::kMsgSpawnCocoon)
                                                      : mEnemies[1]->Count(VC::kMsgSpawnCocoon),
                      1u);
        EXPECT_EQ(PostedCount(VC::kMsgSpawnHangingWebRope, mHero->GetHandle()) +
                      PostedCount(VC::kMsgSpawnHangingWebRope, 0x80000001u),
                  2u);
        EXPECT_EQ(CombatPlays().back(), SectionAnim(4));
        ExitState(c.state);
        EXPECT_EQ(SentCount(VC::kMsgWebRushEngagementCocoon), 2u);
    }
}

} // namespace VantorCombatWebRushEngageTest_cpp
