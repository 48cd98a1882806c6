#include "Gamelogic/BaseEnemies/AI/GameLogic/WebbedEffectBoss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../NPC/EnemyFightRig.h"
#include "CopyPackage.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"

namespace WebbedEffectBossTest_cpp {

namespace {

constexpr uint32_t kWebTemplateName = 0x8E01;
constexpr uint32_t kWebbedAction = 0x8E02;
constexpr uint32_t kMaterialBase = 0x8E10;
constexpr uint32_t kAnimBase = 0x8E30;

// Stand-in: what a boss with a webbed effect lends it (its record, its
// webbed action list and its fully-webbed flag).
struct BossStandIn {
    EnemyRig::Bytes params;
    EnemyRig::Bytes actions;
    bool fullyWebbed = false;
};

class WebbedEffectBossTest : public EnemyFightRig {
public:
    static WebbedEffectBossTest*& Current()
    {
        static WebbedEffectBossTest* current = nullptr;
        return current;
    }

protected:
    void SetUp() override
    {
        EnemyFightRig::SetUp();
        Current() = this;
        mPackage.Install();
        mpTemplate = CopyPackage::Template(*mGameObjMgr, *Code("TestLogic"), kWebTemplateName);
        TestLogic::sOnConstruct = [](TestLogic&) { ++Current()->muiCopies; };
        mpRig3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        m3dObj.FindMaterialAnimHandleFromCRC = [](GameObjHandle, GetObjParams*, uint32_t, uint32_t crc) -> uint32_t {
            return crc;
        };
        m3dObj.MaterialAnimPlay = [](GameObjHandle, GetObjParams*, uint32_t material, uint32_t anim, uint32_t,
                                     GameObjHandle, GetObjParams*) {
            Current()->Note("anim " + std::to_string(material) + " " + Hex(anim));
        };
        gpAPI3dObj = &m3dObj;
        for (uint32_t i = 0; i < 8; ++i)
            mMaterials[kMaterialBase + i] = i;
        mpObject = Ready();
        mBoss.actions = Block(kPlainType, {0});
        SetActionList();
    }

    void TearDown() override
    {
        if (mpObject != nullptr)
            Instance(mpObject)->Terminate();
        gpAPI3dObj = mpRig3dObj;
        TestLogic::sOnConstruct = nullptr;
        mPackage.Uninstall();
        Current() = nullptr;
        EnemyFightRig::TearDown();
    }

    // The boss's webbed action list: one action at the listener.
    void SetActionList()
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U16(0).U16(0);
        w.PatchU16(12, static_cast<uint16_t>(w.Pos() - 12));
        w.PatchU16(14, 1);
        w.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(kListenerName);
        const uint32_t action = w.Pos();
        w.U16(0).U16(0);
        w.PatchU16(action, static_cast<uint16_t>(w.Pos() - action));
        w.U32(romwriter::ArgsRecordWriter::kHeaderSize).U32(kWebbedAction).U32(1);
        mBoss.actions = w.Build();
    }

    // The webbed-effect record: the template, the links, the pieces and
    // the hits to a full web.
    void SetParams(uint32_t pieces, uint32_t links, uint32_t hitsToFull)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U32(kWebTemplateName).U16(0).U16(0).U16(0).U16(0).U32(hitsToFull);
        if (links != 0) {
            w.PatchU16(WebbedEffectBoss::kParamsBoneLinks,
                       static_cast<uint16_t>(w.Pos() - WebbedEffectBoss::kParamsBoneLinks));
            w.PatchU16(WebbedEffectBoss::kParamsBoneLinks + 2, static_cast<uint16_t>(links));
            for (uint32_t i = 0; i < links; ++i)
                w.U32(24).U32(kPlainType).U32(1).U32(kNone).U32(kNone).U32(0);
        }
        if (pieces != 0) {
            w.PatchU16(WebbedEffectBoss::kParamsWebPieces,
                       static_cast<uint16_t>(w.Pos() - WebbedEffectBoss::kParamsWebPieces));
            w.PatchU16(WebbedEffectBoss::kParamsWebPieces + 2, static_cast<uint16_t>(pieces));
            for (uint32_t i = 0; i < pieces; ++i)
                w.U32(20).U32(kPlainType).U32(1).U32(kMaterialBase + i).U32(kAnimBase + i);
        }
        mBoss.params = w.Build();
        mEffect.SetBossData({reinterpret_cast<const BaseArgs*>(mBoss.params.data()),
                             reinterpret_cast<const BaseArgs*>(mBoss.actions.data()), 12, &mBoss.fullyWebbed});
    }

    uint32_t Send(uint32_t id)
    {
        uint32_t result = 0;
        AsEnemy(mpObject, [&](FixtureEnemy&) { result = mEffect.HandleMessage(id, nullptr); });
        FlushAll();
        return result;
    }

    size_t Count(const std::vector<std::string>& log, const std::string& prefix)
    {
        return static_cast<size_t>(
            std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    CopyPackage mPackage;
    GOGameObj* mpTemplate = nullptr;
    GOGameObj* mpObject = nullptr;
    API3dObj m3dObj{};
    API3dObj* mpRig3dObj = nullptr;
    BossStandIn mBoss;
    WebbedEffectBoss mEffect;
    uint32_t muiCopies = 0;
};

// Five pieces and ten hits to a full web: a piece shows every second hit,
// the action list fires at each, and the tenth makes the boss fully webbed.
TEST_F(WebbedEffectBossTest, PiecesShowInProportionToTheHits)
{
    SetParams(5, 2, 10);
    const uint32_t shown[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5};
    for (uint32_t hit = 0; hit < 10; ++hit) {
        TakeLog();
        EXPECT_EQ(Send(WebbedEffectBoss::kMsgWebShotHit), 1u);
        const std::vector<std::string> log = TakeLog();
        EXPECT_EQ(mEffect.GetPiecesShown(), shown[hit]) << hit;
        EXPECT_EQ(Count(log, "list " + Hex(kWebbedAction)), 1u) << hit;
        EXPECT_EQ(Count(log, "anim "), hit == 0 ? 0u : shown[hit] - shown[hit - 1]) << hit;
        EXPECT_EQ(mBoss.fullyWebbed, hit == 9) << hit;
    }
    EXPECT_EQ(mEffect.GetWebPieceCount(), 5u);
    EXPECT_EQ(mEffect.GetBoneLinkCount(), 2u);
    EXPECT_EQ(muiCopies, 1u);
}

// A charge that ends in a trap shows all five pieces at once.
TEST_F(WebbedEffectBossTest, ATrapChargeShowsEveryPieceAtOnce)
{
    SetParams(5, 0, 10);
    AsEnemy(mpObject, [&](FixtureEnemy&) { mEffect.InitWebObject(); });
    TakeLog();
    Send(WebbedEffectBoss::kMsgFullyWebbed);
    EXPECT_EQ(mEffect.GetPiecesShown(), 5u);
    EXPECT_EQ(Count(TakeLog(), "material "), 5u);
    EXPECT_TRUE(mBoss.fullyWebbed);
}

// A boss that needs no hits to a full web is fully webbed at the first.
TEST_F(WebbedEffectBossTest, NoHitsToAFullWebWebsTheBossAtTheFirstHit)
{
    SetParams(5, 0, 0);
    Send(WebbedEffectBoss::kMsgWebShotHit);
    EXPECT_EQ(mEffect.GetPiecesShown(), 5u);
    EXPECT_TRUE(mBoss.fullyWebbed);
}

// The web object activation made is the one the first hit uses: no second
// copy stays on the boss.
TEST_F(WebbedEffectBossTest, TheFirstHitKeepsTheWebObjectActivationMade)
{
    SetParams(5, 0, 10);
    LogicModuleEnabled_MsgData on{};
    AsEnemy(mpObject, [&](FixtureEnemy&) { mEffect.Activate(on); });
    const GameObjHandle web = mEffect.GetWebObject();
    ASSERT_NE(web, kNoGameObjHandle);
    EXPECT_EQ(GLAPIGameObj::GetParent(web, nullptr), mpObject->GetHandle());
    Send(WebbedEffectBoss::kMsgWebShotHit);
    Send(WebbedEffectBoss::kMsgCreateWebObject);
    EXPECT_EQ(mEffect.GetWebObject(), web);
    EXPECT_EQ(muiCopies, 1u);
    EXPECT_EQ(mEffect.GetWebHits(), 1u);
    LogicModuleDisabled_MsgData off{};
    AsEnemy(mpObject, [&](FixtureEnemy&) { mEffect.Deactivate(off); });
    EXPECT_EQ(mEffect.GetWebObject(), kNoGameObjHandle);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(web, nullptr));
}

// Tearing the web off lets every bone follow, starts the count over,
// hides the pieces and clears the fully-webbed flag.
TEST_F(WebbedEffectBossTest, TearingTheWebOffStartsOver)
{
    SetParams(5, 0, 2);
    Send(WebbedEffectBoss::kMsgWebShotHit);
    Send(WebbedEffectBoss::kMsgWebShotHit);
    ASSERT_TRUE(mBoss.fullyWebbed);
    AnimEvent_MsgData event{};
    event.muiId = WebbedEffectBoss::kEventTearOff;
    bool handled = false;
    AsEnemy(mpObject, [&](FixtureEnemy&) { handled = mEffect.HandleAnimEvent(&event); });
    EXPECT_TRUE(handled);
    EXPECT_TRUE(mEffect.AreBonesFollowingAll());
    EXPECT_EQ(mEffect.GetWebHits(), 0u);
    EXPECT_EQ(mEffect.GetPiecesShown(), 0u);
    EXPECT_FALSE(mBoss.fullyWebbed);
    TakeLog();
    Send(WebbedEffectBoss::kMsgHidePieces);
    EXPECT_EQ(Count(TakeLog(), "material "), 5u);
    // The next hit shows a piece again.
    Send(WebbedEffectBoss::kMsgWebShotHit);
    EXPECT_EQ(mEffect.GetPiecesShown(), 2u);
}

// More pieces and links than the fixed lists hold are left out.
TEST_F(WebbedEffectBossTest, PiecesAndLinksBeyondTheListsAreLeftOut)
{
    SetParams(7, 17, 7);
    Send(WebbedEffectBoss::kMsgWebShotHit);
    EXPECT_EQ(mEffect.GetWebPieceCount(), WebbedEffectBoss::kMaxWebPieces);
    EXPECT_EQ(mEffect.GetBoneLinkCount(), WebbedEffectBoss::kMaxBoneLinks);
    Send(WebbedEffectBoss::kMsgFullyWebbed);
    EXPECT_EQ(mEffect.GetPiecesShown(), WebbedEffectBoss::kMaxWebPieces);
}

} // namespace

} // namespace WebbedEffectBossTest_cpp
