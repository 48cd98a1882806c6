// The environment manager's actions (every one, unknown names, a short
// collision-flag list) and the near-fade changer's half-second steps.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/EffectPlacementWorld.h"
#include "Engine/GameLogic/GLAPICity.h"
#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/FX/Objects/EnvironmentManager.h"
#include "Gamelogic/Common/FX/Objects/FXNearFadeChanger.h"

namespace FXLevelEffectObjectsTest_cpp {

namespace {

// Checks two effect objects against engine tables whose entries write down the calls they get. For
// the environment manager, Fire sends one action record at a time and the lines in mNotes show
// which environment, package, city or collision call came out of it. For the near-fade changer,
// the emission stubs read and write mEmissions, so a test starts a change with Fire, advances time
// with Frame and reads the emitter's values back from that array.
constexpr uint32_t kEnvName = 0xE1;
constexpr uint32_t kMaterialName = 0xA1;
constexpr uint32_t kColName = 0xC1;
constexpr uint32_t kUnknown = 0x999;
constexpr EnvironmentHandle kEnv = 9;
constexpr uint32_t kEmitterName = 0xE17;
constexpr uint32_t kEmissions = 2;

class FXLevelEffectObjectsTest : public EffectPlacementWorld {
protected:
    // Gives the captureless stubs below the running fixture; SetUp sets it before they can be
    // called, TearDown clears it last.
    static FXLevelEffectObjectsTest*& Self()
    {
        static FXLevelEffectObjectsTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        EffectPlacementWorld::SetUp();
        Self() = this;
        TestLogicClasses::Add("EnvironmentManager", &GLInstanciateEnvironmentManager);
        TestLogicClasses::Add("FXNearFadeChanger", &GLInstanciateFXNearFadeChanger);
        // The brace list follows the member order of mSaved: environment, package, city, emitter.
        mSaved = {gpAPIEnvironment, gpAPIPackage, gpAPICity, gpAPIEmitter};
        mEnv = APIEnvironment{};
        // Unlike a copied table, this one starts blank. The stubs are assigned after FillNotInit,
        // so whatever it puts in the table gives way to them.
        mEnv.FillNotInit();
        mEnv.FindEnvironmentFromCRC = [](uint32_t crc) -> EnvironmentHandle {
            return crc == kEnvName ? kEnv : GLAPIEnvironment::kNoEnvironment;
        };
        mEnv.FindMaterialIndexFromCRC = [](EnvironmentHandle, uint32_t crc) -> uint32_t {
            return crc == kMaterialName ? 3 : GLAPIEnvironment::kNoIndex;
        };
        mEnv.SetRenderCamMask = [](EnvironmentHandle e, uint32_t mask) {
            Self()->Note("env " + std::to_string(e) + " mask " + std::to_string(mask));
            return true;
        };
        mEnv.Activate = [](EnvironmentHandle e, uint32_t bits) {
            Self()->Note("env " + std::to_string(e) + " activate " + std::to_string(bits));
            return true;
        };
        mEnv.MaterialSetEnable = [](EnvironmentHandle e, uint32_t material, bool on) {
            Self()->Note("env " + std::to_string(e) + " material " + std::to_string(material) + " " +
                         std::to_string(on));
        };
        gpAPIEnvironment = &mEnv;
        mPackage = APIPackage{};
        mPackage.FillNotInit();
        mPackage.SetRenderCamMask = [](uint32_t index, uint32_t mask) {
            Self()->Note("package " + std::to_string(index) + " mask " + std::to_string(mask));
        };
        gpAPIPackage = &mPackage;
        mCity = APICity{};
        mCity.FillNotInit();
        mCity.EnableCityEnvForcedUnload = [](EnvironmentHandle e, bool on) {
            Self()->Note("city " + std::to_string(e) + " unload " + std::to_string(on));
        };
        gpAPICity = &mCity;
        // mPhysic comes from the base class, so its entries are replaced in place and no pointer
        // is saved here. A missing collision material is -1, not kNoIndex.
        mPhysic.ColMaterialFindIndexFromCRC = [](EnvironmentHandle, unsigned int crc) -> int32_t {
            return crc == kColName ? 5 : -1;
        };
        mPhysic.ColMaterialRemoveCollisionFlags = [](EnvironmentHandle e, unsigned int m, unsigned int flags) {
            Self()->Note("col " + std::to_string(e) + " " + std::to_string(m) + " remove " + std::to_string(flags));
        };
        mPhysic.ColMaterialAddCollisionFlags = [](EnvironmentHandle e, unsigned int m, unsigned int flags) {
            Self()->Note("col " + std::to_string(e) + " " + std::to_string(m) + " add " + std::to_string(flags));
        };
        mEmitterApi = APIEmitter{};
        mEmitterApi.FillNotInit();
        // The emitter has two emissions and both accessors go straight to mEmissions, so a test
        // sees what the changer wrote; the index must stay below kEmissions.
        mEmitterApi.GetEmissionCount = [](GameObjHandle, GetObjParams*) { return kEmissions; };
        mEmitterApi.GetEmissionParams = [](GameObjHandle, GetObjParams*, uint32_t i, EmissionParams& params) {
            params = Self()->mEmissions[i];
            return true;
        };
        mEmitterApi.SetEmissionParams = [](GameObjHandle, GetObjParams*, uint32_t i, const EmissionParams& params) {
            Self()->mEmissions[i] = params;
        };
        gpAPIEmitter = &mEmitterApi;
        // Only the first emission gets start values. The second keeps the defaults of
        // EmissionParams, which makes it visible in the trace when the changer first writes to it.
        mEmissions[0].nearFade = 2.0f;
        mEmissions[0].nearDistance = 10.0f;
    }

    void TearDown() override
    {
        EffectPlacementWorld::TearDown();
        gpAPIEnvironment = mSaved.env;
        gpAPIPackage = mSaved.package;
        gpAPICity = mSaved.city;
        gpAPIEmitter = mSaved.emitter;
        Self() = nullptr;
    }

    void Note(const std::string& line) { mNotes.push_back(line); }

    // An object of the class built on the record.
    GOGameObj* Make(const char* className, const EffectRecord& args)
    {
        // The stored copy is used because args may be a temporary. Its pointer is taken after
        // push_back, since a vector may move its elements when it grows.
        mArgs.push_back(args);
        GOGameObj* object = Object(className);
        gpParamBlockMgrPtr->Create(mArgs.back().As(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        return object;
    }

    static uint32_t Fire(GOGameObj* object, const EffectRecord& record)
    {
        // These actions carry their targets in the record, so the context names no acting object.
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = record.As();
        return Send(object, BaseLogic::kMsgDoAction, &context);
    }

    void Flush()
    {
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_1);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
    }

    struct {
        APIEnvironment* env;
        APIPackage* package;
        APICity* city;
        APIEmitter* emitter;
    } mSaved{};
    APIEnvironment mEnv{};
    APIPackage mPackage{};
    APICity mCity{};
    APIEmitter mEmitterApi{};
    EmissionParams mEmissions[kEmissions];
    std::vector<std::string> mNotes;
    std::vector<EffectRecord> mArgs;
};

// Each row gives an action id, the words for offsets 12 and 16, and the calls expected. For
// example, the mask action with kEnvName and 6 resolves the name to 9 and gives "env 9 mask 6".
// Packages go by index without a lookup, and forced unload has the name second, after 1 for on or
// 2 for off.
TEST_F(FXLevelEffectObjectsTest, EnvironmentManagerCarriesOutEachAction)
{
    GOGameObj* manager = Make("EnvironmentManager", EffectRecord(0x31, 12));
    EXPECT_FALSE(GLAPIGameObj::IsActive(manager->GetHandle(), nullptr)) << "it needs no update";
    const struct {
        uint32_t id, first, second;
        std::vector<std::string> notes;
    } cases[] = {
        {EnvironmentManager::kActionShowPackage, 4, 0, {"package 4 mask 15"}},
        {EnvironmentManager::kActionHidePackage, 4, 0, {"package 4 mask 0"}},
        {EnvironmentManager::kActionSetEnvironmentMask, kEnvName, 6, {"env 9 mask 6"}},
        {EnvironmentManager::kActionActivate, kEnvName, 0, {"env 9 activate 127"}},
        {EnvironmentManager::kActionActivateToo, kEnvName, 0, {"env 9 activate 127"}},
        {EnvironmentManager::kActionDeactivate, kEnvName, 0, {"env 9 activate 0"}},
        {EnvironmentManager::kActionDeactivateToo, kEnvName, 0, {"env 9 activate 0"}},
        {EnvironmentManager::kActionEnableMaterial, kEnvName, kMaterialName, {"env 9 material 3 1"}},
        {EnvironmentManager::kActionDisableMaterial, kEnvName, kMaterialName, {"env 9 material 3 0"}},
        {EnvironmentManager::kActionForcedUnload, 1, kEnvName, {"city 9 unload 1"}},
        {EnvironmentManager::kActionForcedUnload, 2, kEnvName, {"city 9 unload 0"}},
        // Unknown names: handled, nothing changed.
        {EnvironmentManager::kActionSetEnvironmentMask, kUnknown, 6, {}},
        {EnvironmentManager::kActionActivate, kUnknown, 0, {}},
        {EnvironmentManager::kActionEnableMaterial, kEnvName, kUnknown, {}},
        {EnvironmentManager::kActionEnableMaterial, kUnknown, kMaterialName, {}},
        {EnvironmentManager::kActionForcedUnload, 1, kUnknown, {}},
        {EnvironmentManager::kActionCollisionFlags, kUnknown, kColName, {}},
        {EnvironmentManager::kActionCollisionFlags, kEnvName, kUnknown, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.first) + " " + std::to_string(c.second));
        // Cleared for each row, so the notes compared belong to one action.
        mNotes.clear();
        // The reply is 1 even when a name is unknown: it says the action was handled, not that
        // something changed.
        EXPECT_EQ(Fire(manager, EffectRecord(c.id, 24).U(12, c.first).U(16, c.second)), 1u);
        EXPECT_EQ(mNotes, c.notes);
    }
    EXPECT_EQ(Fire(manager, EffectRecord(BaseLogic::kActionActivate, 12)), 0u) << "not its action";
}

// A non-zero entry sets the bit of its position: entries 1, 0, 7 give bits 0 and 2, so the mask is
// 5. The all-ones words from offset 36 on would add bits 3 to 5 if reading ran past the count.
TEST_F(FXLevelEffectObjectsTest, AShortCollisionFlagListSetsOnlyItsOwnBits)
{
    GOGameObj* manager = Make("EnvironmentManager", EffectRecord(0x31, 12));
    // Three entries, then other words of the record that are not entries.
    EffectRecord action(EnvironmentManager::kActionCollisionFlags, 48);
    // The list word packs two halves: the low 16 bits hold the distance from this field to the
    // entries, 24 - 20 = 4, and the high 16 bits hold the count, 3.
    action.U(12, kEnvName).U(16, kColName).U(20, (24 - 20) | 3u << 16);
    action.U(24, 1).U(28, 0).U(32, 7).U(36, 0xFFFFFFFF).U(40, 0xFFFFFFFF).U(44, 0xFFFFFFFF);
    EXPECT_EQ(EnvironmentManager::CollisionMask(*action.As()), 0x5u);
    EXPECT_EQ(Fire(manager, action), 1u);
    // All flags are removed before the new ones are added, so bits set earlier do not survive.
    EXPECT_EQ(mNotes, (std::vector<std::string>{"col 9 5 remove 4294967295", "col 9 5 add 5"}));

    // A list that does not lie inside the record counts as empty.
    action.U(20, (24 - 20) | 40u << 16);
    // Forty entries from offset 24 would end at 24 + 40 * 4 = 184, past the 48 bytes of the
    // record.
    EXPECT_EQ(EnvironmentManager::CollisionMask(*action.As()), 0u);
}

// The change runs over 1 second to fade 4 and distance 20, in frames of 0.2. Half a second is
// first passed at frame 3: 2 + 2 * 0.6 = 3.2 and 10 + 10 * 0.6 = 16. The next step comes at frame
// 6, where 1.2 s is held to the duration and gives the targets; the state ends one frame later.
// The second emission is given the same values as the first.
TEST_F(FXLevelEffectObjectsTest, NearFadeChangerStepsEveryHalfSecondAndStopsAtTheDuration)
{
    Plain(kEmitterName, BXVector3(), BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f), GAMEOBJ_EMITTER);
    GOGameObj* changer = Make("FXNearFadeChanger", EffectRecord(0x32, 16).U(12, kEmitterName));
    EXPECT_EQ(Fire(changer, EffectRecord(FXNearFadeChanger::kActionChange, 24).F(12, 1.0f).F(16, 4.0f).F(20, 20.0f)),
              1u);
    std::vector<std::string> trace;
    for (int frame = 1; frame <= 8; ++frame) {
        Frame(changer, 0.2f);
        Flush();
        trace.push_back(std::to_string(frame) + ": " + std::to_string(mEmissions[0].nearFade) + " " +
                        std::to_string(mEmissions[0].nearDistance) + " " + std::to_string(mEmissions[1].nearFade) +
                        " state " + std::to_string(CurrentState(changer)));
    }
    const std::vector<std::string> expected = {
        "1: 2.000000 10.000000 -340282346638528859811704183484516925440.000000 state 0",
        "2: 2.000000 10.000000 -340282346638528859811704183484516925440.000000 state 0",
        "3: 3.200000 16.000000 3.200000 state 0",
        "4: 3.200000 16.000000 3.200000 state 0",
        "5: 3.200000 16.000000 3.200000 state 0",
        "6: 4.000000 20.000000 4.000000 state 0",
        "7: 4.000000 20.000000 4.000000 state 65535",
        "8: 4.000000 20.000000 4.000000 state 65535",
    };
    EXPECT_EQ(trace, expected);
}

// With a duration of 0 the targets 4 and 20 are written outright, not through elapsed time over
// duration. Three frames of 0.25 pass the half-second mark, and the state has ended by then.
TEST_F(FXLevelEffectObjectsTest, NearFadeChangerWithNoDurationJumpsToItsTargets)
{
    Plain(kEmitterName, BXVector3(), BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f), GAMEOBJ_EMITTER);
    GOGameObj* changer = Make("FXNearFadeChanger", EffectRecord(0x32, 16).U(12, kEmitterName));
    Fire(changer, EffectRecord(FXNearFadeChanger::kActionChange, 24).F(12, 0.0f).F(16, 4.0f).F(20, 20.0f));
    for (int frame = 0; frame < 3; ++frame) {
        Frame(changer, 0.25f);
        Flush();
    }
    EXPECT_EQ(mEmissions[0].nearFade, 4.0f) << "no 0 / 0 written to the emitter";
    EXPECT_EQ(mEmissions[0].nearDistance, 20.0f);
    EXPECT_EQ(CurrentState(changer), BaseObject::kNoState);
}

// An unknown emitter name still gets reply 1, but the changer is in no state afterwards, so later
// frames have nothing to run.
TEST_F(FXLevelEffectObjectsTest, NearFadeChangerWithoutItsEmitterIgnoresTheChange)
{
    GOGameObj* changer = Make("FXNearFadeChanger", EffectRecord(0x32, 16).U(12, kUnknown));
    EXPECT_EQ(Fire(changer, EffectRecord(FXNearFadeChanger::kActionChange, 24).F(12, 1.0f)), 1u);
    Frame(changer, 0.25f);
    EXPECT_EQ(CurrentState(changer), BaseObject::kNoState);
}

} // namespace

} // namespace FXLevelEffectObjectsTest_cpp
