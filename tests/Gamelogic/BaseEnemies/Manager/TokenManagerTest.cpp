/*
 * Runs a token manager inside a test world and checks which enemy holds the melee or range token
 * after messages and timed frames. The fixture swaps the engine's camera and 3D object tables for
 * altered copies, so that screen positions and bounding spheres follow from world positions by
 * simple arithmetic. A test calls Place first, because sending messages and running frames need
 * the placed object. Enemies are knowledge banks owned by the fixture, each tied to a test object
 * that answers token offers. Results are read from the manager's getters, from the flags in the
 * banks and from the messages each enemy received.
 */
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <deque>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseEnemies/AI/EnemyCombatKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "ManagerRig.h"

namespace TokenManagerTest_cpp {

namespace {

using Manager = TokenManager;

// Two bits, 0x1 and 0x8, and tokens need both: the test with the flags 0x0, 0x1 and 0x8 expects no
// offer for any of them.
constexpr uint8_t kHeroAttackable = 0x9;
constexpr float kFov = 1.2f;
constexpr float kAspect = 1.5f;
constexpr uint32_t kSeed = 0x1234567;

// Defaults for a placed manager. Tests override single fields with designated initializers, which
// must follow the order of declaration.
struct TokenArgs {
    float mfDelay = 1.0f;
    float mfExtra = 2.0f;
    float mfConeDegrees = 30.0f;
    float mfRangeWidth = 1.0f;
    float mfMeleeWidth = 1.0f;
    uint32_t muiGrantsBeforeClear = 10;
};

// The words from +0x0c; both delays' three values follow the fields.
std::vector<uint32_t> Fields(const TokenArgs& a)
{
    // Eight words stand before the delay values, starting at byte 12: 12 + 8 * 4 = 44. Three
    // floats take 12 bytes, so the extra values start at 56. Adding a word to the list below means
    // moving both numbers.
    constexpr uint32_t kDelayValues = 44;
    constexpr uint32_t kExtraValues = kDelayValues + 12;
    const uint32_t delay = std::bit_cast<uint32_t>(a.mfDelay);
    const uint32_t extra = std::bit_cast<uint32_t>(a.mfExtra);
    // The first two words are offsets counted from their own position, hence the subtraction. Each
    // delay is written three times with the same value, so the result does not depend on which of
    // the three the manager reads.
    return {kDelayValues - Manager::kArgTokenDelay,
            kExtraValues - Manager::kArgExtraDelay,
            std::bit_cast<uint32_t>(a.mfConeDegrees),
            0,
            0,
            std::bit_cast<uint32_t>(a.mfRangeWidth),
            std::bit_cast<uint32_t>(a.mfMeleeWidth),
            a.muiGrantsBeforeClear,
            delay,
            delay,
            delay,
            extra,
            extra,
            extra};
}

class TokenManagerTest : public ManagerRig {
protected:
    // The combat table's message handler below captures nothing, so it reaches the running fixture
    // through this pointer. It is set from SetUp to TearDown and null outside that span.
    static TokenManagerTest*& Current()
    {
        static TokenManagerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        ManagerRig::SetUp();
        Current() = this;
        TestLogicClasses::Add("TokenManager", &GLInstanciateTokenManager);
        // A fixed seed makes the random part of a token's wait the same in each run. TearDown sets
        // it again, so a test that reseeds does not affect the next one.
        MathUtil::smRandGen.SetSeed(0);
        mpHero = Built("hero");
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        PlayerData::smPlayerInfo.mahCameras[0] = Built("camera")->GetHandle();
        PlayerData::smHeroPos = BXMatrix4();
        PlayerData::smHeroCombatStateFlags = kHeroAttackable;
        // Stands in for the combat table: a request for the banks in combat gets mInCombat
        // appended to the caller's list, and other messages just return 1.
        Logic(mpTable)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id != CombatTableManager::kMsgGetInCombatBanks)
                return 1;
            auto& list = *static_cast<CombatTableManager::BankList*>(data);
            for (AIBaseKnowledgeBank* bank : Current()->mInCombat)
                list.mpItems[list.muiCount++] = bank;
            return 1;
        };

        // The functions are replaced in a copy and only the global pointer is moved, so putting
        // the pointer back undoes it all. Without a camera table the copy is first filled by
        // FillNotInit, then given the three functions the tests rely on.
        mpSavedCamera = gpAPICamera;
        if (gpAPICamera != nullptr)
            mCamera = *gpAPICamera;
        else
            mCamera.FillNotInit();
        mCamera.GetFOVAngle = [](GameObjHandle, GetObjParams*) { return kFov; };
        mCamera.GetAspectRatio = [](GameObjHandle, GetObjParams*) { return kAspect; };
        // The screen: x and y from the world's, depth the distance ahead.
        mCamera.WorldToScreen = [](GameObjHandle, GetObjParams*, const BUVector3& p, uint32_t, BUVector3& out) {
            // World (4, 0, 8) lands at (0.7, 0.5) with depth 8. A smaller y is higher on the
            // screen, and a negative depth means behind the camera.
            out = BUVector3(0.5f + p.x * 0.05f, 0.5f - p.y * 0.05f, p.z);
        };
        gpAPICamera = &mCamera;
        mpSaved3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        // The sphere sits at the object's position with radius 0.5, so enemies need no model. This
        // is why Enemy sets the position on the object as well as in the bank.
        m3dObj.GetBSphere = [](GameObjHandle object, GetObjParams*, BUVector3* centre, float* radius) {
            GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, centre);
            *radius = 0.5f;
        };
        gpAPI3dObj = &m3dObj;
    }

    // The global pointers go back before the base class tears down, since the copies they point to
    // are members of this fixture and die with it.
    void TearDown() override
    {
        gpAPICamera = mpSavedCamera;
        gpAPI3dObj = mpSaved3dObj;
        MathUtil::smRandGen.SetSeed(0);
        Current() = nullptr;
        ManagerRig::TearDown();
    }

    // Creates and initializes a manager, then flushes what Init posted. A second call points
    // mpObject and mpManager at the newest manager, and later messages and frames go there.
    void Place(const TokenArgs& args = {})
    {
        mpObject = PlaceLogic("TokenManager", Fields(args));
        mpManager = LogicOf<Manager>(mpObject);
        Instance(mpObject)->Init();
        FlushAll();
        TakeLogicLog();
    }

    // An enemy in front of the camera that answers offers with accept.
    EnemyKnowledgeBank& Enemy(const BXVector3& position, uint8_t accept = 1)
    {
        mBanks.emplace_back();
        EnemyKnowledgeBank& bank = mBanks.back();
        // The count makes the name unique, starting with enemy1; Got later finds an enemy's
        // messages by it.
        const std::string name = "enemy" + std::to_string(mBanks.size());
        GOGameObj* object = Built(name.c_str());
        bank.mhOwner = object->GetHandle();
        bank.mvPosition = position;
        bank.mfOwnRadius = 0.5f;
        GLAPIGameObj::SetPos(bank.mhOwner, nullptr, nullptr, nullptr, &position);
        // An offer carries a pointer to one byte, and the enemy replies by writing into it. The
        // return value is 1 either way, so it says nothing about acceptance.
        Logic(object)->mOnMessage = [accept](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == Manager::kMsgOfferMeleeToken || id == Manager::kMsgOfferRangeToken)
                *static_cast<uint8_t*>(data) = accept;
            return 1;
        };
        mNames[bank.mhOwner] = name;
        return bank;
    }

    // Builds an enemy and registers it for a token. Kind 0 puts it among the melee candidates,
    // kKindRange among those for the range token. The message hands over the bank's address, so
    // the bank has to stay where it is.
    EnemyKnowledgeBank& Candidate(const BXVector3& position, uint32_t kind = 0, uint8_t accept = 1)
    {
        EnemyKnowledgeBank& bank = Enemy(position, accept);
        Manager::RegisterInfo info{&bank, kind};
        Send(Manager::kMsgRegister, &info);
        return bank;
    }

    // Calls HandleMessage directly instead of posting, so a test can pass pointers to its locals
    // and check the manager's state on the next line.
    void Send(uint32_t id, void* data = nullptr)
    {
        AsLogic(mpObject, [&] { mpManager->HandleMessage(id, data); });
    }

    // The message names the enemy by handle, and the manager lets go of the token only if that
    // handle is the holder's.
    void GiveBack(const EnemyKnowledgeBank& bank)
    {
        GameObjHandle handle = bank.mhOwner;
        Send(Manager::kMsgMeleeTokenBack, &handle);
    }

    void Frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            Frame(mpObject, dt);
    }

    // Messages of the id the enemy got.
    size_t Got(const EnemyKnowledgeBank& bank, uint32_t id) const { return Received(mNames.at(bank.mhOwner), id); }

    GOGameObj* mpHero = nullptr;
    GOGameObj* mpObject = nullptr;
    Manager* mpManager = nullptr;
    // A deque, because adding at its end leaves references to earlier elements valid; tests and
    // the manager keep such references while more enemies are made. A vector could move the banks.
    std::deque<EnemyKnowledgeBank> mBanks;
    std::map<GameObjHandle, std::string> mNames;
    // What the combat table reports. It is empty unless a test fills it, so by default nobody
    // stands in the way of a range attack.
    std::vector<AIBaseKnowledgeBank*> mInCombat;
    APICamera mCamera{};
    APICamera* mpSavedCamera = nullptr;
    API3dObj m3dObj{};
    API3dObj* mpSaved3dObj = nullptr;
};

TEST_F(TokenManagerTest, AGivenBackTokenWaitsTheDelayPlusARandomPartOfTheExtraDelay)
{
    Place({.mfDelay = 1.0f, .mfExtra = 2.0f});
    EnemyKnowledgeBank& enemy = Candidate(BXVector3(0.0f, 0.0f, 5.0f));
    // Four steps of 0.25 add up to exactly 1.0, with no rounding, and the token is still withheld.
    // The fifth step passes the delay and grants it.
    Frames(4, 0.25f);
    EXPECT_EQ(mpManager->GetMeleeHolder(), kNoGameObjHandle);
    Frames(1, 0.25f);
    EXPECT_EQ(mpManager->GetMeleeHolder(), enemy.mhOwner);
    EXPECT_NE(enemy.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);
    EXPECT_EQ(Got(enemy, Manager::kMsgOfferMeleeToken), 1u);

    // Only the holder gives it back.
    EnemyKnowledgeBank& other = Enemy(BXVector3(1.0f, 0.0f, 5.0f));
    GiveBack(other);
    EXPECT_EQ(mpManager->GetMeleeHolder(), enemy.mhOwner);

    // A seed whose next draw is well inside the range.
    MathUtil::smRandGen.SetSeed(kSeed);
    // A second generator with the same seed foretells the manager's next draw, so the random wait
    // can be computed here: the extra delay of 2.0 times a scaled draw.
    RandGen expected(kSeed);
    const float wait = 2.0f * static_cast<float>(expected.Rand()) * RandGen::DrawScale();
    GiveBack(enemy);
    // The bank is plain data with no enemy logic behind it, so the test clears the flag on its
    // behalf before the next grant.
    enemy.muiStateFlags &= ~EnemyKnowledgeBank::kFlagHasToken;
    EXPECT_EQ(mpManager->GetMeleeHolder(), kNoGameObjHandle);
    // The random part is stored as a negative start. The timer then climbs from -wait to the
    // delay, which makes 1.0 + wait seconds in all.
    EXPECT_FLOAT_EQ(mpManager->GetMeleeTimer(), -wait);
    // With a wait near zero the checks below could not tell the delay alone from the delay plus
    // its random part.
    ASSERT_GT(wait, 0.1f);
    // For a wait of 0.5 this gives 30 frames: 29 of them reach 1.45 seconds, too early for 1.5,
    // and two more reach 1.55. The spare frame absorbs rounding and the need to pass the limit,
    // not just meet it.
    const int frames = static_cast<int>(std::ceil((1.0f + wait) / 0.05f));
    Frames(frames - 1, 0.05f);
    EXPECT_EQ(mpManager->GetMeleeHolder(), kNoGameObjHandle);
    Frames(2, 0.05f);
    EXPECT_EQ(mpManager->GetMeleeHolder(), enemy.mhOwner);
}

TEST_F(TokenManagerTest, WithoutTheHerosAttackableBitsTokensWaitButTargetsAndTheGrenadeGoOn)
{
    // Each value lacks at least one of the two required bits, so having either bit alone is shown
    // to be too little.
    for (uint8_t flags : {uint8_t{0x0}, uint8_t{0x1}, uint8_t{0x8}}) {
        SCOPED_TRACE(testing::Message() << "hero combat flags " << int{flags});
        Place({.mfDelay = 0.5f});
        EnemyKnowledgeBank& enemy = Candidate(BXVector3(0.0f, 0.0f, 5.0f));
        EnemyKnowledgeBank& attacker = Enemy(BXVector3(3.0f, 0.0f, 5.0f));
        GOGameObj* rival = Built("rival");
        Manager::AttackTarget_MsgData target{rival->GetHandle(), 1, 1.0f};
        Send(Manager::kMsgAddTarget, &target);
        Manager::Attacker_MsgData pair{attacker.mhOwner, rival->GetHandle()};
        Send(Manager::kMsgAddAttacker, &pair);
        // The manager is given the address of this local, so it has to be removed again before the
        // loop body ends.
        EnemyCombatKnowledgeBank member;
        Send(Manager::kMsgAddCombatMember, &member);
        PlayerData::smHeroCombatStateFlags = flags;

        // Nine seconds, far beyond the delay of 0.5. The melee timer still reads exactly 0, so the
        // waiting time does not build up while the hero cannot be attacked.
        Frames(90, 0.1f);
        EXPECT_EQ(mpManager->GetMeleeHolder(), kNoGameObjHandle);
        EXPECT_EQ(mpManager->GetMeleeTimer(), 0.0f);
        EXPECT_EQ(Got(enemy, Manager::kMsgOfferMeleeToken), 0u);
        EXPECT_GE(Got(attacker, Manager::kMsgAttackTarget), 1u);
        EXPECT_EQ(member.mbCanUseStunGrenade, 1);

        Send(Manager::kMsgRemoveCombatMember, &member);
        EXPECT_EQ(member.mbCanUseStunGrenade, 0);
        EXPECT_TRUE(mpManager->GetCombatMembers().IsEmpty());
        // Restored for the next round, which places a fresh manager after this one is terminated.
        PlayerData::smHeroCombatStateFlags = kHeroAttackable;
        Instance(mpObject)->Terminate();
    }
}

TEST_F(TokenManagerTest, PriorityPutsUnmarkedVisibleCentralEnemiesFirst)
{
    using Data = Manager::EnemyTokenData;
    auto make = [](float x, float y, float depth, uint8_t marked) {
        Data d;
        d.mfScreenX = x;
        d.mfScreenY = y;
        d.mfScreenDepth = depth;
        d.mbHadToken = marked;
        return d;
    };
    // The first pair shows that the mark outranks visibility: an unmarked enemy behind the camera
    // beats a marked one in the centre. Columns 0.2 apart count as the same and the smaller y
    // wins, even over a more central x. At 0.45 apart the distance from 0.5 decides: 0.45 is 0.05
    // away and beats 0.9, which is 0.4 away.
    const struct {
        const char* what;
        Data a, b;
        bool aFirst;
    } cases[] = {
        {"a marked", make(0.5f, 0.5f, 1.0f, 1), make(0.9f, 0.9f, -1.0f, 0), false},
        {"b marked", make(0.9f, 0.9f, -1.0f, 0), make(0.5f, 0.5f, 1.0f, 1), true},
        {"a behind", make(0.5f, 0.5f, -1.0f, 0), make(0.9f, 0.5f, 1.0f, 0), false},
        {"b behind", make(0.9f, 0.5f, 1.0f, 0), make(0.5f, 0.5f, -1.0f, 0), true},
        {"same column, a higher", make(0.4f, 0.2f, 1.0f, 0), make(0.6f, 0.7f, 1.0f, 0), true},
        {"same column, a lower", make(0.5f, 0.8f, 1.0f, 0), make(0.7f, 0.3f, 1.0f, 0), false},
        {"apart, a central", make(0.45f, 0.9f, 1.0f, 0), make(0.9f, 0.1f, 1.0f, 0), true},
        {"apart, b central", make(0.1f, 0.1f, 1.0f, 0), make(0.55f, 0.9f, 1.0f, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Manager::CompareEnemyPriority(c.a, c.b), c.aFirst);
    }
}

TEST_F(TokenManagerTest, TheMeleeTokenGoesToTheMostCentralAcceptingEnemyInView)
{
    // With both delays at 0 a single frame is enough for a grant.
    Place({.mfDelay = 0.0f, .mfExtra = 0.0f});
    // Screen order: refuses, slowed (one column, higher first), then side.
    EnemyKnowledgeBank& side = Candidate(BXVector3(4.0f, 0.0f, 8.0f));
    // On screen this one is at (0.5, 0.4), the slowed one at (0.51, 0.45) and side at (0.7, 0.5).
    // All lie within one column, so height alone orders them.
    EnemyKnowledgeBank& refuses = Candidate(BXVector3(0.0f, 2.0f, 8.0f), 0, 0);
    EnemyKnowledgeBank& behind = Candidate(BXVector3(0.0f, 0.0f, -8.0f));
    EnemyKnowledgeBank& slowed = Candidate(BXVector3(0.2f, 1.0f, 8.0f));
    slowed.muiStateFlags |= EnemyKnowledgeBank::kFlagSlowed;
    Frames(1, 0.1f);
    EXPECT_EQ(mpManager->GetMeleeHolder(), side.mhOwner);
    // The single offer proves that this enemy was tried before side and that a refusal passes the
    // token on in the same frame. The slowed one is skipped without being asked.
    EXPECT_EQ(Got(refuses, Manager::kMsgOfferMeleeToken), 1u);
    EXPECT_EQ(Got(slowed, Manager::kMsgOfferMeleeToken), 0u);
    // Behind the camera: never offered while out of view.
    EXPECT_EQ(Got(behind, Manager::kMsgOfferMeleeToken), 0u);
}

TEST_F(TokenManagerTest, AfterEnoughGrantsEveryGrantFirstClearsTheMarks)
{
    // With a limit of 1 the second grant still leaves the old mark in place, and from the third
    // grant on the marks are cleared first.
    Place({.mfDelay = 0.0f, .mfExtra = 0.0f, .muiGrantsBeforeClear = 1});
    EnemyKnowledgeBank& a = Candidate(BXVector3(0.0f, 0.0f, 8.0f));
    EnemyKnowledgeBank& b = Candidate(BXVector3(1.0f, -1.0f, 8.0f));
    auto marked = [this] {
        std::vector<GameObjHandle> list;
        for (const Manager::EnemyTokenData& d : mpManager->GetMeleeCandidates())
            if (d.mbHadToken != 0)
                list.push_back(d.mpBank->mhOwner);
        return list;
    };
    // One full round: a frame to grant, then the flags are cleared and the token is returned, so
    // that the next round can start at once. Returns who held it.
    auto grant = [this] {
        Frames(1, 0.1f);
        GameObjHandle holder = mpManager->GetMeleeHolder();
        for (EnemyKnowledgeBank& bank : mBanks)
            bank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagHasToken;
        Send(Manager::kMsgMeleeTokenBack, &holder);
        return holder;
    };
    // Both are in one column, a at height 0.5 and b at 0.55, so a comes first. Once a is marked, b
    // overtakes it.
    EXPECT_EQ(grant(), a.mhOwner);
    EXPECT_EQ(marked(), std::vector<GameObjHandle>{a.mhOwner});
    // The marked one waits its turn.
    EXPECT_EQ(grant(), b.mhOwner);
    EXPECT_EQ(marked().size(), 2u);
    // Both marked: the grant clears them first.
    const GameObjHandle third = grant();
    EXPECT_EQ(marked(), std::vector<GameObjHandle>{third});
    // Clearing the marks does not reset the count, which is why the fourth grant clears them too.
    EXPECT_EQ(mpManager->GetGrantCount(), 3u);
    // The order still respects the mark left by the third grant, so the other enemy is chosen.
    // Only then is that mark wiped, leaving the new holder's alone.
    const GameObjHandle fourth = grant();
    EXPECT_NE(fourth, third);
    EXPECT_EQ(marked(), std::vector<GameObjHandle>{fourth});
}

TEST_F(TokenManagerTest, ValidatePathIsBlockedByEnemiesInTheCorridorInsideTheCircle)
{
    Place({.mfConeDegrees = 30.0f});
    EnemyKnowledgeBank& attacker = Enemy(BXVector3(10.0f, 0.0f, 0.0f));
    const BXVector3 away(0.0f, 0.0f, 1.0f);
    // The path runs from x = 10 to the hero at the origin and is 1.0 wide, so a blocker 0.4 off
    // the line is inside the half width of 0.5 and one at 0.6 is not. At x = 11 it is on the line
    // but farther from the hero than the attacker. The cone cases stand 3.0 off the line, so only
    // their facing can block. An own radius of FLT_MAX makes the path invalid even with nobody
    // near it.
    const struct {
        const char* what;
        BXVector3 q;
        BXVector3 facing;
        float ownRadius;
        bool checkCone;
        bool valid;
    } cases[] = {
        {"in the corridor", {5.0f, 0.0f, 0.4f}, away, 0.5f, false, false},
        {"beside the corridor", {5.0f, 0.0f, 0.6f}, away, 0.5f, false, true},
        {"on the line beyond the circle", {11.0f, 0.0f, 0.0f}, away, 0.5f, false, true},
        {"facing the hero, cone checked", {5.0f, 0.0f, 3.0f}, BXVector3(-5.0f, 0.0f, -3.0f), 0.5f, true, false},
        {"turned away, cone checked", {5.0f, 0.0f, 3.0f}, away, 0.5f, true, true},
        {"radius never set", {5.0f, 0.0f, 3.0f}, away, FLT_MAX, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AIBaseKnowledgeBank blocker;
        // A handle that is neither the hero's nor the attacker's, so the bank counts as somebody
        // else.
        blocker.mhOwner = mpHero->GetHandle() + 1000;
        blocker.mvPosition = c.q;
        blocker.mvAxisZ = c.facing;
        // The attacker is in the list too, standing right on its own path. The valid cases show
        // that it does not block itself.
        AIBaseKnowledgeBank self;
        self.mhOwner = attacker.mhOwner;
        self.mvPosition = attacker.mvPosition;
        AIBaseKnowledgeBank* items[] = {&self, &blocker};
        const Manager::BankList banks{2, 2, items};
        attacker.mfOwnRadius = c.ownRadius;
        EXPECT_EQ(mpManager->ValidatePath(attacker.mvPosition, attacker, banks, 1.0f, false, c.checkCone), c.valid);
    }
}

TEST_F(TokenManagerTest, AForcedMeleeTokenTellsTheFormerAndTheNewHolder)
{
    Place();
    EnemyKnowledgeBank& first = Enemy(BXVector3(0.0f, 0.0f, 5.0f));
    EnemyKnowledgeBank& second = Enemy(BXVector3(1.0f, 0.0f, 5.0f));
    // Neither enemy is registered and no frame has run, so a forced token needs no candidacy and
    // no waiting time.
    Send(Manager::kMsgForceMeleeToken, &first);
    Send(Manager::kMsgForceMeleeToken, &second);
    EXPECT_EQ(mpManager->GetMeleeHolder(), second.mhOwner);
    EXPECT_EQ(Got(first, Manager::kMsgMeleeTokenForced), 1u);
    // The first enemy hears both messages: forced when it got the token, taken when the second
    // replaced it.
    EXPECT_EQ(Got(first, Manager::kMsgMeleeTokenTaken), 1u);
    EXPECT_EQ(Got(second, Manager::kMsgMeleeTokenForced), 1u);
    EXPECT_EQ(Got(second, Manager::kMsgMeleeTokenTaken), 0u);
    EXPECT_NE(second.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);
}

TEST_F(TokenManagerTest, TheRangeTokenGoesToAnAcceptingCandidateAndIsTakenBackWhenItsLineCloses)
{
    Place({.mfDelay = 0.5f, .mfExtra = 0.0f});
    EnemyKnowledgeBank& refuses = Candidate(BXVector3(0.0f, 0.0f, 6.0f), Manager::kKindRange, 0);
    // This candidate is behind the camera and still gets the token, so being in view is not
    // required for the range token as it is for the melee one.
    EnemyKnowledgeBank& shooter = Candidate(BXVector3(0.0f, 0.0f, -6.0f), Manager::kKindRange);
    // Six steps make 0.6 seconds, just past the delay of 0.5.
    Frames(6, 0.1f);
    EXPECT_EQ(mpManager->GetRangeSlots()[0].mhHolder, shooter.mhOwner);
    EXPECT_NE(shooter.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);
    EXPECT_EQ(refuses.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);

    // Someone steps into the line.
    AIBaseKnowledgeBank blocker;
    blocker.mhOwner = mpHero->GetHandle() + 1000;
    blocker.mvPosition = BXVector3(0.0f, 0.0f, -3.0f);
    // The table now reports a bank halfway between the shooter and the hero, which closes the line
    // when the path is checked again.
    mInCombat = {&blocker};
    GameObjHandle handle = shooter.mhOwner;
    Send(Manager::kMsgRevalidateRange, &handle);
    EXPECT_EQ(shooter.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);
    // The flag is already gone when the message returns, but the slot is checked only after the
    // posted messages have been delivered.
    FlushAll();
    EXPECT_EQ(mpManager->GetRangeSlots()[0].mhHolder, kNoGameObjHandle);
}

TEST_F(TokenManagerTest, CandidatesAndTargetsAreListedOnceAndLeaveInOrder)
{
    Place();
    EnemyKnowledgeBank& a = Candidate(BXVector3());
    EnemyKnowledgeBank& b = Candidate(BXVector3());
    EnemyKnowledgeBank& c = Candidate(BXVector3());
    // Registering the same bank again must leave the count at 3, and one unregister then removes
    // it entirely.
    Manager::RegisterInfo again{&b, 0};
    Send(Manager::kMsgRegister, &again);
    ASSERT_EQ(mpManager->GetMeleeCandidates().GetCount(), 3u);
    Send(Manager::kMsgUnregister, &again);
    ASSERT_EQ(mpManager->GetMeleeCandidates().GetCount(), 2u);
    EXPECT_EQ(mpManager->GetMeleeCandidates()[0].mpBank, &a);
    EXPECT_EQ(mpManager->GetMeleeCandidates()[1].mpBank, &c);

    // Plain numbers serve as handles here, because only the bookkeeping is tested and no frame
    // runs that would need real objects.
    GameObjHandle targets[] = {101, 102, 103};
    for (GameObjHandle target : targets) {
        Manager::AttackTarget_MsgData add{target, 1, 1.0f};
        Send(Manager::kMsgAddTarget, &add);
        Send(Manager::kMsgAddTarget, &add);
    }
    ASSERT_EQ(mpManager->GetTargets().GetCount(), 3u);
    Send(Manager::kMsgUnregisterTarget, &targets[1]);
    ASSERT_EQ(mpManager->GetTargets().GetCount(), 2u);
    EXPECT_EQ(mpManager->GetTargets()[0].mhTarget, 101u);
    EXPECT_EQ(mpManager->GetTargets()[1].mhTarget, 103u);

    Manager::Attacker_MsgData first{a.mhOwner, 101};
    Manager::Attacker_MsgData second{c.mhOwner, 101};
    Send(Manager::kMsgAddAttacker, &first);
    Send(Manager::kMsgAddAttacker, &second);
    // Removal takes the same pair of attacker and target as adding, and leaves the target's other
    // attacker in place.
    Send(Manager::kMsgRemoveAttacker, &first);
    ASSERT_EQ(mpManager->GetTargets()[0].mAttackers.GetCount(), 1u);
    EXPECT_EQ(mpManager->GetTargets()[0].mAttackers[0], c.mhOwner);
}

} // namespace

} // namespace TokenManagerTest_cpp
