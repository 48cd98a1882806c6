// A scripted 60 s fight: the hero runs a circle of 4 m around the origin
// (one lap in 20 s) while five enemies walk to the combat slots they are
// given and take turns at the melee token, each striking for a second
// before giving it back. The trace holds a snapshot of the slots every
// five seconds and every melee grant; at no time do two enemies hold the
// token.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <deque>

#include "../../Common/Pathfinding/PathfindingFixture.h"
#include "CombatSlotArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace EnemyFightTraceTest_cpp {

namespace {

constexpr int kEnemies = 5;
constexpr float kStep = 0.1f;
// 600 frames of 0.1 s make the 60 s of the fight, and a snapshot every 50 frames falls on each
// full 5 s.
constexpr int kFrames = 600;
constexpr int kSnapshotFrames = 50;
constexpr float kHeroCircle = 4.0f;
constexpr float kLapTime = 20.0f;
constexpr float kEnemySpeed = 3.0f;
constexpr float kStrikeTime = 1.0f;
constexpr float kEnemyRadius = 0.4f;
constexpr uint8_t kHeroAttackable = 0x9;
const BUVector3 kCameraPos(0.0f, 2.0f, -20.0f);

// One scripted enemy. The slot and token managers work on mBank, while the combat table hands out
// mAI, so both banks carry the same owner and position. mfStrike is the time left of the current
// strike; zero or less means the fighter is not striking.
struct Fighter {
    EnemyKnowledgeBank mBank;
    AIBaseKnowledgeBank mAI;
    GOGameObj* mpObject = nullptr;
    float mfStrike = 0.0f;
};

// The fight runs on a flat 30 m square of nav mesh around the origin.
class EnemyFightTraceTest : public PathfindingFixture {
protected:
    static constexpr EnvironmentHandle kEnvironment = 0x00030001;
    static constexpr uint32_t kRecordType = 0xE4E;
    static constexpr uint32_t kGridCells = 30;

    void SetUp() override
    {
        PathfindingFixture::SetUp();
        // The player data are statics shared with other tests, so their values are kept here and
        // put back in TearDown.
        mSavedPlayer = PlayerData::smPlayerInfo;
        mSavedHero = PlayerData::smHeroPos;
        muiSavedCombatFlags = PlayerData::smHeroCombatStateFlags;
        const float half = static_cast<float>(kGridCells) * 0.5f;
        // Half is 15, so the grid of 1 m cells runs from -15 to 15 on both axes and holds the
        // start row at z = 10 as well as the hero's circle.
        AddMesh(kEnvironment, romwriter::NavGridFaces(kGridCells, kGridCells, 1.0f, 0.0f, {}, -half, -half));
        mpTable = Built("table");
        CombatTableManager::smhCombatTableManager = mpTable->GetHandle();
        TestLogicClasses::Add("CombatSlotManager", &GLInstanciateCombatSlotManager);
        TestLogicClasses::Add("TokenManager", &GLInstanciateTokenManager);
        // The golden trace lists exact grant times, so the random generator has to start from the
        // same seed on each run.
        MathUtil::smRandGen.SetSeed(0);
        PlayerData::smPlayerInfo.mhHero = Built("hero")->GetHandle();
        GOGameObj* camera = Built("camera");
        PlayerData::smPlayerInfo.mahCameras[0] = camera->GetHandle();
        GLAPIGameObj::SetPos(camera->GetHandle(), nullptr, nullptr, nullptr, &kCameraPos);
        PlayerData::smHeroCombatStateFlags = kHeroAttackable;
        PlayerData::smHeroPos = BXMatrix4();

        mpSavedCamera = gpAPICamera;
        // The table is copied and three of its entries are replaced, so the other camera calls
        // behave as before. Without a table to copy, FillNotInit fills the entries first.
        if (gpAPICamera != nullptr)
            mCamera = *gpAPICamera;
        else
            mCamera.FillNotInit();
        mCamera.GetFOVAngle = [](GameObjHandle, GetObjParams*) { return 1.2f; };
        mCamera.GetAspectRatio = [](GameObjHandle, GetObjParams*) { return 1.5f; };
        // A plain perspective from the camera, looking along +z.
        mCamera.WorldToScreen = [](GameObjHandle, GetObjParams*, const BUVector3& p, uint32_t, BUVector3& out) {
            // The origin has a depth of 20 and lands at x = 0.5 and y = 0.5 + 2/20 = 0.6, so y
            // grows downwards. Depth would be zero at z = -20, which lies outside the nav mesh.
            const float depth = p.z - kCameraPos.z;
            out = BUVector3(0.5f + (p.x - kCameraPos.x) / depth, 0.5f + (kCameraPos.y - p.y) / depth, depth);
        };
        gpAPICamera = &mCamera;
        mpSaved3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        // The fighters have no model, so their sphere is centred on the object's position, which
        // Place keeps up to date.
        m3dObj.GetBSphere = [](GameObjHandle object, GetObjParams*, BUVector3* centre, float* radius) {
            GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, centre);
            *radius = kEnemyRadius;
        };
        gpAPI3dObj = &m3dObj;

        Logic(mpTable)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id != CombatTableManager::kMsgGetInCombatBanks)
                return 1;
            auto& list = *static_cast<CombatTableManager::BankList*>(data);
            // mFighters is read when the message arrives, so fighters added after SetUp are in the
            // answer too. The list receives pointers into the deque.
            for (Fighter& fighter : mFighters)
                list.mpItems[list.muiCount++] = &fighter.mAI;
            return 1;
        };

        // The 5 of the first pair matches kEnemies: the test ends with all fighters in row 0, at
        // indices 0 to 4.
        mpSlotsObject = PlaceLogic("CombatSlotManager", CombatSlotFields({{5, 2.5f}, {8, 4.5f}}));
        Instance(mpSlotsObject)->Init();
        mpSlots = As<CombatSlotManager>(mpSlotsObject);
        // Delay 0.5 s, up to 1 s more after a give-back, 30 degree cone,
        // corridor as wide as the enemy; marks are cleared when everyone has
        // had a turn (well before 100 grants).
        const uint32_t delay = std::bit_cast<uint32_t>(0.5f);
        // The record consists of 32-bit words, so floats are stored by their bit pattern; a plain
        // conversion of 1.0f would store the integer 1.
        const uint32_t extra = std::bit_cast<uint32_t>(1.0f);
        const uint32_t one = std::bit_cast<uint32_t>(1.0f);
        mpTokensObject = PlaceLogic("TokenManager", {32, 40, std::bit_cast<uint32_t>(30.0f), 0, 0, one, one, 100, delay,
                                                     delay, delay, extra, extra, extra});
        Instance(mpTokensObject)->Init();
        mpTokens = As<TokenManager>(mpTokensObject);
        // Messages posted during construction and Init are delivered now, before the first frame
        // of the fight.
        FlushAll();
    }

    void TearDown() override
    {
        // The managers are terminated first, in reverse order of creation, while the stubbed
        // tables and the player data they may use are still in place. The base fixture is torn
        // down last.
        Instance(mpTokensObject)->Terminate();
        Instance(mpSlotsObject)->Terminate();
        CombatTableManager::smhCombatTableManager = kNoGameObjHandle;
        // mCamera and m3dObj are members of the fixture, so the global pointers must leave them
        // before it is destroyed.
        gpAPICamera = mpSavedCamera;
        gpAPI3dObj = mpSaved3dObj;
        MathUtil::smRandGen.SetSeed(0);
        PlayerData::smPlayerInfo = mSavedPlayer;
        PlayerData::smHeroPos = mSavedHero;
        PlayerData::smHeroCombatStateFlags = muiSavedCombatFlags;
        PathfindingFixture::TearDown();
    }

    // A constructed logic object of the class, its record the header then
    // the words.
    GOGameObj* PlaceLogic(const char* className, const std::vector<uint32_t>& fields)
    {
        // The first word is the record's size in bytes and is filled in once the fields are
        // appended. The token manager's 14 fields give 17 words, hence 68.
        std::vector<uint32_t> words{0, kRecordType, 1};
        words.insert(words.end(), fields.begin(), fields.end());
        words[0] = static_cast<uint32_t>(words.size() * 4);
        // Each record has its own heap allocation, so its address stays the same when mArgs grows,
        // and it lives as long as the fixture.
        mArgs.push_back(std::make_unique<std::vector<uint32_t>>(std::move(words)));
        GOGameObj* object = Object(className);
        // The parameter block has to be filled before Constructor runs on the instance.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.back()->data()),
                                   Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        return object;
    }

    template <class Fn>
    static void AsLogic(GOGameObj* object, Fn fn)
    {
        // The manager's instance is the current logic while fn runs. Push and pop must stay
        // paired, or later calls would run under the wrong instance.
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        fn();
        GLLogicMgrBC::PopLogicInstance();
    }

    void FlushAll()
    {
        for (EngineStates_e phase :
             {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
            mLogicMgr->ProcessPostedMessages(phase);
    }

    void AddFighters()
    {
        for (int i = 0; i < kEnemies; ++i) {
            // The message handler below captures this reference and the managers are given the
            // bank's address. A deque keeps both valid as more fighters are appended; a vector
            // could move them.
            Fighter& fighter = mFighters.emplace_back();
            fighter.mpObject = Built(("e" + std::to_string(i)).c_str());
            fighter.mBank.mhOwner = fighter.mAI.mhOwner = fighter.mpObject->GetHandle();
            fighter.mBank.mfOwnRadius = kEnemyRadius;
            // The fighters start 3 m apart at x = -6, -3, 0, 3 and 6, and are placed before they
            // register.
            Place(fighter, BXVector3(-6.0f + 3.0f * static_cast<float>(i), 0.0f, 10.0f));
            Logic(fighter.mpObject)->mOnMessage = [&fighter](TestLogic&, uint32_t id, void* data) -> uint32_t {
                // Writing 1 accepts the offer, and the strike timer starts with it. Act counts the
                // timer down from the next frame on, as the managers run after the fighters.
                if (id != TokenManager::kMsgOfferMeleeToken)
                    return 1;
                *static_cast<uint8_t*>(data) = 1;
                fighter.mfStrike = kStrikeTime;
                return 1;
            };
            CombatSlotManager::RegisterEnemy(fighter.mBank, 0);
            TokenManager::RegisterInfo info{&fighter.mBank, 0};
            AsLogic(mpTokensObject, [&] { mpTokens->HandleMessage(TokenManager::kMsgRegister, &info); });
        }
    }

    static void Place(Fighter& fighter, const BXVector3& position)
    {
        // The position exists three times: Act walks from the one in mBank, turns from the one in
        // mAI, and the sphere stub reads the object's. Move a fighter through here so that they
        // agree.
        fighter.mBank.mvPosition = fighter.mAI.mvPosition = position;
        GLAPIGameObj::SetPos(fighter.mpObject->GetHandle(), nullptr, nullptr, nullptr, &position);
    }

    // Walks towards the slot; ends a strike by giving the token back.
    void Act(Fighter& fighter, const BXVector3& hero)
    {
        if (fighter.mBank.mpCombatSlot != nullptr) {
            const BXVector3 to = fighter.mBank.mpCombatSlot->mvPosition - fighter.mBank.mvPosition;
            const float distance = std::sqrt(to.SquaredLength());
            // A frame covers at most 3 * 0.1 = 0.3 m, and the minimum keeps the fighter from
            // overshooting. From 3 m away the offset is scaled by 0.1; from 0.2 m away it is
            // scaled by 1 and ends on the slot.
            const float step = std::fmin(distance, kEnemySpeed * kStep);
            // On the slot itself the distance is zero and the division below must not happen.
            if (distance > 0.0f)
                Place(fighter, fighter.mBank.mvPosition + to * (step / distance));
        }
        // Turned after the walk, from the new position, and also when the fighter stood still,
        // because the hero moves every frame.
        fighter.mAI.mvAxisZ = hero - fighter.mAI.mvPosition;
        if (fighter.mfStrike <= 0.0f)
            return;
        fighter.mfStrike -= kStep;
        if (fighter.mfStrike > 0.0f)
            return;
        // The flag goes before the message, so the bank no longer claims the token when the
        // manager handles its return.
        fighter.mBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagHasToken;
        GameObjHandle handle = fighter.mBank.mhOwner;
        AsLogic(mpTokensObject, [&] { mpTokens->HandleMessage(TokenManager::kMsgMeleeTokenBack, &handle); });
    }

    std::string Name(GameObjHandle handle) const
    {
        for (const Fighter& fighter : mFighters)
            if (fighter.mBank.mhOwner == handle)
                return Logic(fighter.mpObject)->mName;
        return "-";
    }

    static std::string Time(int frame)
    {
        char text[16];
        // Padded to five characters so that the lines align: frame 6 gives "  0.6" and frame 100
        // gives " 10.0".
        std::snprintf(text, sizeof text, "%5.1f", static_cast<float>(frame) * kStep);
        return text;
    }

    std::string Snapshot(int frame) const
    {
        std::string line = Time(frame) + " slots";
        for (const Fighter& fighter : mFighters) {
            const CombatSlot* slot = fighter.mBank.mpCombatSlot;
            line += " " + Logic(fighter.mpObject)->mName + ":";
            // Written as row/index, so "e0:0/3" is slot 3 of row 0.
            line += slot == nullptr ? "none" : std::to_string(slot->muiRow) + "/" + std::to_string(slot->muiIndex);
        }
        return line;
    }

    PlayerDataInfo mSavedPlayer;
    BXMatrix4 mSavedHero;
    uint8_t muiSavedCombatFlags = 0;
    std::vector<std::unique_ptr<std::vector<uint32_t>>> mArgs;
    GOGameObj* mpTable = nullptr;
    APICamera mCamera{};
    APICamera* mpSavedCamera = nullptr;
    API3dObj m3dObj{};
    API3dObj* mpSaved3dObj = nullptr;
    GOGameObj* mpSlotsObject = nullptr;
    CombatSlotManager* mpSlots = nullptr;
    GOGameObj* mpTokensObject = nullptr;
    TokenManager* mpTokens = nullptr;
    std::deque<Fighter> mFighters;
};

TEST_F(EnemyFightTraceTest, FiveEnemiesSurroundTheRunningHeroAndTakeTurnsInMelee)
{
    AddFighters();
    // No manager frame has run yet, so the slots of the 0.0 line are those handed out by
    // RegisterEnemy, in order of registration.
    std::vector<std::string> trace{Snapshot(0)};
    GameObjHandle holder = kNoGameObjHandle;
    for (int frame = 1; frame <= kFrames; ++frame) {
        // Frame 50 is 5 s, a quarter of the lap, and puts the hero at x = 0, z = 4; frame 200
        // closes the first lap.
        const float angle = skfTwoPi * static_cast<float>(frame) * kStep / kLapTime;
        const BXVector3 hero(kHeroCircle * std::cos(angle), 0.0f, kHeroCircle * std::sin(angle));
        PlayerData::smHeroPos.SetTranslation(hero);
        for (Fighter& fighter : mFighters)
            Act(fighter, hero);
        // The managers run after the hero and the fighters have moved, so a fighter walks towards
        // the slot position left by the previous frame. Changing this order shifts the golden
        // times.
        Frame(mpSlotsObject, kStep);
        Frame(mpTokensObject, kStep);

        int holding = 0;
        // The flags in the banks are counted rather than asking the manager, which names a single
        // holder and could not show a second one.
        for (const Fighter& fighter : mFighters)
            holding += (fighter.mBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken) != 0 ? 1 : 0;
        ASSERT_LE(holding, 1) << Time(frame);
        if (mpTokens->GetMeleeHolder() != holder && mpTokens->GetMeleeHolder() != kNoGameObjHandle)
            trace.push_back(Time(frame) + " melee " + Name(mpTokens->GetMeleeHolder()));
        // Stored even when nobody holds the token, so a later grant to the same enemy counts as a
        // change and gets its own line.
        holder = mpTokens->GetMeleeHolder();
        if (frame % kSnapshotFrames == 0)
            trace.push_back(Snapshot(frame));
    }
    for (const Fighter& fighter : mFighters) {
        // Stops the test on a missing slot, because the next line dereferences it.
        ASSERT_NE(fighter.mBank.mpCombatSlot, nullptr);
        EXPECT_EQ(fighter.mBank.mpCombatSlot->muiRow, 0u);
    }

    // The first grant comes at 0.6 s, just after the delay of 0.5 s. That strike ends at about 1.6
    // s, and the next grant at 2.2 s lies within the wait of 0.5 to 1.5 s after a give-back. Taken
    // in groups of five, the 30 grants name all five enemies before anyone's next turn. From 5 s
    // on the slots no longer change.
    const std::vector<std::string> golden = {
        "  0.0 slots e0:0/0 e1:0/1 e2:0/2 e3:0/3 e4:0/4",
        "  0.6 melee e0",
        "  2.2 melee e4",
        "  4.0 melee e2",
        "  5.0 slots e0:0/3 e1:0/1 e2:0/2 e3:0/4 e4:0/0",
        "  6.2 melee e1",
        "  7.8 melee e3",
        "  9.6 melee e1",
        " 10.0 slots e0:0/3 e1:0/1 e2:0/2 e3:0/4 e4:0/0",
        " 11.5 melee e4",
        " 13.3 melee e2",
        " 15.0 slots e0:0/3 e1:0/1 e2:0/2 e3:0/4 e4:0/0",
        " 15.8 melee e3",
        " 17.7 melee e0",
        " 20.0 slots e0:0/3 e1:0/1 e2:0/2 e3:0/4 e4:0/0",
        " 20.2 melee e3",
        " 21.9 melee e4",
        " 24.3 melee e2",
        " 25.0 slots e0:0/3 e1:0/1 e2:0/2 e3:0/4 e4:0/0",
        " 25.9 melee e1",
        " 27.5 melee e0",
        " 29.7 melee e1",
        " 30.0 slots e0:0/3 e1:0/1 e2:0/2 e3:0/4 e4:0/0",
        " 31.7 melee e4",
        " 33.5 melee e2",
        " 35.0 slots e0:0/3 e1:0/1 e2:0/2 e3:0/4 e4:0/0",
        " 35.9 melee e3",
        " 37.5 melee e0",
        " 39.5 melee e3",
        " 40.0 slots e0:0/3 e1:0/1 e2:0/2 e3:0/4 e4:0/0",
        " 41.7 melee e4",
        " 44.2 melee e2",
        " 45.0 slots e0:0/3 e1:0/1 e2:0/2 e3:0/4 e4:0/0",
        " 46.4 melee e1",
        " 48.7 melee e0",
        " 50.0 slots e0:0/3 e1:0/1 e2:0/2 e3:0/4 e4:0/0",
        " 50.8 melee e1",
        " 52.4 melee e4",
        " 54.8 melee e2",
        " 55.0 slots e0:0/3 e1:0/1 e2:0/2 e3:0/4 e4:0/0",
        " 56.4 melee e3",
        " 58.2 melee e0",
        " 60.0 slots e0:0/3 e1:0/1 e2:0/2 e3:0/4 e4:0/0",
    };
    EXPECT_EQ(trace, golden);
}

} // namespace

} // namespace EnemyFightTraceTest_cpp
