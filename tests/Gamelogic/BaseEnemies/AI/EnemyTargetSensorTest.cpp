/*
 * Checks when EnemyTargetSensor moves an enemy from its default target to a threat and back, and
 * which messages it sends on the way. Recorder objects stand behind the static handles of the
 * three managers and behind the owner, and turn each message they note into a text line under
 * their name. A test places the threat, runs Init or Update, then calls Take, which delivers the
 * posted messages and hands over the lines gathered since the last call. The recorders change no
 * state, so a test must itself set mAI.mhTarget after a switch, as the real manager would.
 */
#include "Gamelogic/BaseEnemies/AI/EnemyTargetSensor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "../EnemyRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"

namespace EnemyTargetSensorTest_cpp {

namespace {

class EnemyTargetSensorTest : public EnemyRig {
protected:
    void SetUp() override
    {
        EnemyRig::SetUp();
        mpHero = Built("hero");
        mpOwner = Built("owner");
        mpThreat = Built("threat");
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        mEnemyBank.mhOwner = mpOwner->GetHandle();
        Record(mpOwner, "owner");
        // Record returns the handle of the object it hooks, so each static handle leads straight
        // to its recorder.
        MultiTargetManager::smhMyHandle = Record(Built("targets"), "targets");
        TokenManager::smhTokenManager = Record(Built("tokens"), "tokens");
        CombatSlotManager::smhCombatSlotManager = Record(Built("slots"), "slots");
        mAI.mhTarget = mpHero->GetHandle();
    }

    void TearDown() override
    {
        // These handles are static and outlive the fixture, so they are cleared before the rig
        // takes the objects down.
        MultiTargetManager::smhMyHandle = kNoGameObjHandle;
        TokenManager::smhTokenManager = kNoGameObjHandle;
        CombatSlotManager::smhCombatSlotManager = kNoGameObjHandle;
        EnemyRig::TearDown();
    }

    static TargetInfo Info(GOGameObj* object)
    {
        TargetInfo info;
        info.mhObject = object->GetHandle();
        return info;
    }

    std::string Name(GameObjHandle handle) const
    {
        if (handle == mpHero->GetHandle())
            return "hero";
        if (handle == mpThreat->GetHandle())
            return "threat";
        if (handle == mpOwner->GetHandle())
            return "owner";
        // An unexpected handle shows up as a number, which makes the failed comparison readable.
        return std::to_string(handle);
    }

    // What each recorder got, with the payload fields the sensor writes.
    // Questions about a target's record are left unanswered: the asker
    // keeps the target it asked about.
    GameObjHandle Record(GOGameObj* object, const std::string& name)
    {
        Logic(object)->mOnMessage = [this, name](TestLogic&, uint32_t id, void* data) -> uint32_t {
            // Answered without filling the payload and without a log line, so these questions do
            // not appear in the expected logs.
            if (id == MultiTargetManager::kMsgGetTargetInfo)
                return 1;
            std::string line = Hex(id);
            // The payloads of the unregister and attacker messages are read as plain words, with
            // the handles at the front.
            const auto* words = static_cast<const uint32_t*>(data);
            switch (id) {
            case MultiTargetManager::kMsgRegisterTarget: {
                const auto& r = *static_cast<const MultiTargetManager::TargetRegistrationInfo*>(data);
                // The bank pointer is compared with the fixture's own: " ai" means the sensor
                // passed mAI, " ?" any other bank.
                line += " " + Name(r.mInfo.mhObject) + (r.mpBank == &mAI ? " ai" : " ?");
                break;
            }
            case MultiTargetManager::kMsgUnregisterTarget:
                line += " " + Name(words[0]);
                break;
            case TokenManager::kMsgRemoveAttacker:
            case TokenManager::kMsgAddAttacker:
                line += " " + Name(words[0]) + " " + Name(words[1]);
                break;
            case TokenManager::kMsgAddTarget: {
                const auto& t = *static_cast<const TokenManager::AttackTarget_MsgData*>(data);
                // Floats go through std::to_string, so 1.0 reads "1.000000"; expected lines must
                // be built the same way.
                line += " " + Name(t.mhTarget) + " " + std::to_string(t.muiAttackersPerPeriod) + " " +
                        std::to_string(t.mfPeriod);
                break;
            }
            case CombatSlotManager::kMsgNotifyTargetSwitch: {
                const auto& s = *static_cast<const CombatSlotManager::TargetSwitchInfo*>(data);
                line += " " + Name(s.mhEnemy) + " " + Name(s.mhTarget) + (s.mpBank == &mEnemyBank ? " bank" : " ?");
                break;
            }
            case BaseEnemy::kMsgResetAttackFactor:
                line += " " + std::to_string(*static_cast<const float*>(data));
                break;
            default:
                break;
            }
            mGot[name].push_back(line);
            return 1;
        };
        return object->GetHandle();
    }

    std::map<std::string, std::vector<std::string>> Take()
    {
        // Posted messages reach the recorders only when flushed, so this must come before the map
        // is swapped out. A recorder that got nothing has no key in the result, which is why tests
        // can use count and empty.
        FlushAll();
        std::map<std::string, std::vector<std::string>> got;
        got.swap(mGot);
        return got;
    }

    void PlaceThreat(float x, float y, float z)
    {
        const BUVector3 position(x, y, z);
        GLAPIGameObj::SetPos(mpThreat->GetHandle(), nullptr, nullptr, nullptr, &position);
    }

    // Runs the three flush phases in order, so a message is delivered whichever of them it was
    // posted for.
    void FlushAll()
    {
        for (EngineStates_e phase :
             {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
            mLogicMgr->ProcessPostedMessages(phase);
    }

    GOGameObj* mpHero = nullptr;
    GOGameObj* mpOwner = nullptr;
    GOGameObj* mpThreat = nullptr;
    AIBaseKnowledgeBank mAI;
    EnemyKnowledgeBank mEnemyBank;
    std::map<std::string, std::vector<std::string>> mGot;
};

using Log = std::map<std::string, std::vector<std::string>>;

TEST_F(EnemyTargetSensorTest, TheThreatIsTakenOnlyWhenNearAndLevelEnough)
{
    // The cases bracket two separate limits. Along x, 6.9 is taken and 7.1 is not; in height, 3.9
    // is taken and 4.0 is not, although that point lies only about 4.12 from the origin.
    const struct {
        BXVector3 threat;
        bool taken;
    } cases[] = {
        {{6.9f, 0.0f, 0.0f}, true},
        {{0.0f, 3.9f, 2.0f}, true},
        {{7.1f, 0.0f, 0.0f}, false},
        {{0.0f, 4.0f, 1.0f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threat.x << " " << c.threat.y << " " << c.threat.z);
        EnemyTargetSensor sensor(&mAI, mEnemyBank);
        sensor.Init(mpOwner->GetHandle(), Info(mpHero), Info(mpThreat));
        // Drops what Init sent, and anything the previous case's sensor left posted when it was
        // destroyed, so the next Take shows Update alone.
        Take();
        PlaceThreat(c.threat.x, c.threat.y, c.threat.z);
        sensor.Update(0.1f);
        const Log got = Take();
        EXPECT_EQ(got.count("tokens") != 0, c.taken);
        // The awareness message must be the first the owner gets, not merely one among others.
        EXPECT_EQ(got.count("owner") != 0 && got.at("owner").front() == Hex(BaseEnemy::kMsgFlagAwareOfHero), c.taken);
    }
}

TEST_F(EnemyTargetSensorTest, InitWithOneObjectForBothTargetsDoesNothing)
{
    EnemyTargetSensor sensor(&mAI, mEnemyBank);
    sensor.Init(mpOwner->GetHandle(), Info(mpHero), Info(mpHero));
    // Both targets stay unset, so the sensor has not even kept the default one.
    EXPECT_EQ(sensor.GetThreatTarget(), kNoGameObjHandle);
    EXPECT_EQ(sensor.GetDefaultTarget(), kNoGameObjHandle);
    EXPECT_TRUE(Take().empty());
}

TEST_F(EnemyTargetSensorTest, AThreatDefaultThreatCycleKeepsTheManagersInStep)
{
    const std::string owner = "owner";
    const std::string register_ = Hex(MultiTargetManager::kMsgRegisterTarget);
    const std::string unregister = Hex(MultiTargetManager::kMsgUnregisterTarget);
    const std::string notify = Hex(CombatSlotManager::kMsgNotifyTargetSwitch);
    const std::string addTarget = Hex(TokenManager::kMsgAddTarget);
    const std::string addAttacker = Hex(TokenManager::kMsgAddAttacker);
    const std::string removeAttacker = Hex(TokenManager::kMsgRemoveAttacker);
    const std::string aware = Hex(BaseEnemy::kMsgFlagAwareOfHero);
    const std::string resetFactor = Hex(BaseEnemy::kMsgResetAttackFactor) + " " + std::to_string(1.0f);
    const std::string resetBrain = Hex(BaseEnemy::kMsgResetCombatBrain);
    // Used for both switches to the threat. The order within one recorder counts: the token
    // manager must hear of the target before it hears of an attacker on it. The hero is not
    // unregistered on this way.
    const Log toThreat{
        {"owner", {aware, resetFactor}},
        {"targets", {register_ + " threat ai"}},
        {"slots", {notify + " owner threat bank"}},
        {"tokens", {addTarget + " threat 5 " + std::to_string(1.0f), addAttacker + " owner threat"}},
    };

    // Held by pointer so that the test can destroy the sensor midway and read what its destructor
    // sends.
    auto sensor = std::make_unique<EnemyTargetSensor>(&mAI, mEnemyBank);
    PlaceThreat(20.0f, 0.0f, 0.0f);
    sensor->Init(mpOwner->GetHandle(), Info(mpHero), Info(mpThreat));
    // With the threat 20 units off, Init settles on the hero, and the token manager hears nothing.
    EXPECT_EQ(Take(), (Log{{"owner", {resetBrain}},
                           {"targets", {register_ + " hero ai"}},
                           {"slots", {notify + " owner hero bank"}}}));

    PlaceThreat(3.0f, 0.0f, 0.0f);
    sensor->Update(0.1f);
    EXPECT_EQ(Take(), toThreat);
    // The multi-target manager made the threat the bank's target.
    mAI.mhTarget = mpThreat->GetHandle();
    // Already on the threat and still near it, the sensor has nothing more to say.
    sensor->Update(0.1f);
    EXPECT_TRUE(Take().empty());

    // Beyond the limit again, the sensor takes back the threat's registration and the attacker
    // before the hero is in place as target.
    PlaceThreat(8.0f, 0.0f, 0.0f);
    sensor->Update(0.1f);
    EXPECT_EQ(Take(), (Log{{"owner", {resetBrain}},
                           {"targets", {unregister + " threat", register_ + " hero ai"}},
                           {"slots", {notify + " owner hero bank"}},
                           {"tokens", {removeAttacker + " owner threat"}}}));
    mAI.mhTarget = mpHero->GetHandle();

    PlaceThreat(0.0f, 0.0f, 5.0f);
    sensor->Update(0.1f);
    EXPECT_EQ(Take(), toThreat);

    // Gone while on the threat: its registrations go too.
    mAI.mhTarget = mpThreat->GetHandle();
    sensor.reset();
    EXPECT_EQ(Take(), (Log{{"targets", {unregister + " threat"}}, {"tokens", {removeAttacker + " owner threat"}}}));
}

} // namespace

} // namespace EnemyTargetSensorTest_cpp
