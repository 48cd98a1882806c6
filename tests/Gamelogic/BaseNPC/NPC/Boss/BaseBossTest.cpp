// The boss base and boss modules: a boss puts a module into one of its
// layers and takes it out again (messages 128 then 129), and a module that
// keeps the base's message handling leaves every owner message to the boss.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../BaseGameplay/Trigger/TriggerFixture.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BaseBoss.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BossModule.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "support/TestLogicClasses.h"

namespace BaseBossTest_cpp {

namespace {

constexpr uint32_t kWeaponLayer = 1;
constexpr uint32_t kOwnerMessage = 0x1234;

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// A weapon that records being switched and keeps the base's message handling.
class RecordingWeapon : public BossModule {
public:
    RecordingWeapon() : BossModule(2, 1) {}
    void Activate(LogicModuleEnabled_MsgData&) override { Log().push_back("on"); }
    void Deactivate(LogicModuleDisabled_MsgData&) override { Log().push_back("off"); }
};

class FixtureBoss : public BaseBoss {
public:
    explicit FixtureBoss(const BaseArgs* args) : BaseBoss(3, args, 2) {}
    void Init() override
    {
        BaseBoss::Init();
        mWeapon.RegisterOwner(this, nullptr, GOGameObjMgrBC::kHandleCurrentLogic);
    }
    bool IsFunctional(GameObjHandle) override { return true; }

    RecordingWeapon mWeapon;
};

class BaseBossTest : public TriggerFixture {
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        TestLogicClasses::Add("FixtureBoss", &GLInstanciate<FixtureBoss>);
        Log().clear();
    }

    static FixtureBoss* BossOf(GOGameObj* boss) { return static_cast<FixtureBoss*>(Instance(boss)->GetLogic()); }
};

TEST_F(BaseBossTest, ALayerSwitchesItsModuleOnThenOff)
{
    GOGameObj* boss = MakeTrigger("FixtureBoss", TriggerArgs(16));
    FixtureBoss* logic = BossOf(boss);
    EXPECT_EQ(logic->GetSlotCount(), 2u);

    logic->SetNextModule(&logic->mWeapon, kWeaponLayer);
    Frame(boss, 0.0f);
    EXPECT_EQ(logic->GetCurrentModule(kWeaponLayer), &logic->mWeapon);
    logic->SetNextModule(nullptr, kWeaponLayer);
    Frame(boss, 0.0f);
    EXPECT_EQ(logic->GetCurrentModule(kWeaponLayer), nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"on", "off"}));
}

TEST_F(BaseBossTest, ASwitchedOnModuleLeavesOwnerMessagesToTheBoss)
{
    GOGameObj* boss = MakeTrigger("FixtureBoss", TriggerArgs(16));
    FixtureBoss* logic = BossOf(boss);
    logic->SetNextModule(&logic->mWeapon, kWeaponLayer);
    Frame(boss, 0.0f);
    ASSERT_TRUE(logic->mWeapon.HasFlags(BaseObject::kFlagActive));
    EXPECT_EQ(logic->mWeapon.HandleMessage(kOwnerMessage, nullptr), 0u);
    EXPECT_EQ(Send(boss, kOwnerMessage, nullptr), 0u);
}

} // namespace

} // namespace BaseBossTest_cpp
