/*
 * Checks when a composite object's throw-target module switches on and off, which action lists it
 * fires and what it tells the combat table. The fixture puts a logging object in the table's place
 * and wraps the logic API's SendMessage, so the traffic in both directions can be read. A test
 * builds an object from a hand-made argument block, runs one frame so the module can start, then
 * drives it with action messages. FlushAll runs before the log or the counts are read, so that
 * messages still pending are included.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectThrowTarget.h"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Objects/WebgrabThrowTargetModule.h"

namespace CompositeObjectThrowTargetTest_cpp {

namespace {

using ThrowTarget = CompositeObjectThrowTarget;

constexpr float kStep = 0.1f;

enum Code : uint32_t { ON = 0xD1, OFF = 0xD2 };

class CompositeObjectThrowTargetTest : public CompositeObjectFixture {
protected:
    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        GOGameObj* table = Built("table");
        CombatTableManager::smhCombatTableManager = table->GetHandle();
        // The lambdas below capture nothing and reach the fixture through Current(), so it must be
        // set before the first message arrives.
        Current() = this;
        // A mask-bit message is logged as id, bit number and on flag, so clearing bit 2 gives the
        // id followed by "2 0"; other messages are logged as the id alone. The data is cast only
        // after the id is known, because the id decides its type.
        Logic(table)->mOnMessage = [](TestLogic&, uint32_t id, void* data) {
            std::string line = std::to_string(id);
            if (id == CombatTableManager::kMsgSetMaskBit) {
                const auto* bit = static_cast<const CombatTableManager::SetBit_MsgData*>(data);
                line += " " + std::to_string(bit->muiBit) + " " + std::to_string(bit->mbOn);
            }
            Current()->mTable.push_back(line);
            return 1u;
        };
        mpPreviousLogic = gpAPILogic;
        // Copying the whole table keeps its other entries usable while SendMessage alone is
        // replaced.
        mLogicApi = *gpAPILogic;
        mLogicApi.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) {
            if (id == WebgrabThrowTargetModule::kMsgTargetRemoved)
                ++Current()->muiRemovedNotices;
            // Forwards through the saved table; going through gpAPILogic here would call this hook
            // again without end.
            return Current()->mpPreviousLogic->SendMessage(target, params, id, data);
        };
        gpAPILogic = &mLogicApi;
    }

    static CompositeObjectThrowTargetTest*& Current()
    {
        static CompositeObjectThrowTargetTest* current = nullptr;
        return current;
    }

    void TearDown() override
    {
        // The global has to stop pointing at mLogicApi before the fixture is destroyed, and before
        // Current() is cleared, because the hook dereferences Current().
        gpAPILogic = mpPreviousLogic;
        Current() = nullptr;
        CombatTableManager::smhCombatTableManager = kNoGameObjHandle;
        CompositeObjectFixture::TearDown();
    }

    // Registrations and removals the combat table got.
    std::pair<size_t, size_t> TableCalls()
    {
        // The counts run from the start of the test, so a later check still includes earlier
        // registrations: {1, 0} becomes {1, 1} after a disable.
        FlushAll();
        return {Received("table", CombatTableManager::kMsgRegister),
                Received("table", CombatTableManager::kMsgUnregister)};
    }

    // Each list header is a 16-bit offset, counted from the header itself, followed by a 16-bit
    // count. The first pass writes one listener record per list and remembers where its own nested
    // header lies; the second pass appends the action records and patches those headers, since
    // their distance is unknown until then.
    static std::vector<uint8_t> Block(uint32_t enableAtActivation)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kThrowTargetBlock);
        w.U32(0).U32(0).U32(enableAtActivation);
        std::vector<std::pair<uint32_t, uint32_t>> links;
        for (const auto& [at, code] : {std::pair<uint32_t, uint32_t>{ThrowTarget::kArgOnList, ON},
                                       std::pair<uint32_t, uint32_t>{ThrowTarget::kArgOffList, OFF}}) {
            w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
            w.PatchU16(at + 2, 1);
            w.U32(sizeof(GLActionArgs)).U32(kArgsType).U32(1).U32(kListenerHash);
            links.push_back({w.Pos(), code});
            w.U16(0).U16(0);
        }
        for (const auto& [at, code] : links) {
            w.PatchU16(at, static_cast<uint16_t>(w.Pos() - at));
            w.U32(BaseArgs::kHeaderSize).U32(kActionTag | code).U32(1);
        }
        return w.Build();
    }

    GOGameObj* MakeTarget(uint32_t enableAtActivation)
    {
        // A deque leaves existing elements in place when it grows, so blocks handed to earlier
        // objects stay valid.
        mBlockLists.push_back({Block(enableAtActivation)});
        GOGameObj* object = Make(mBlockLists.back());
        FlushAll();
        // The first frame switches the module on.
        mFired.clear();
        // mFired was cleared before this frame, not after it, so a test can still see the ON that
        // the first frame produces.
        Frame(object, kStep);
        return object;
    }

    static ThrowTarget* Module(GOGameObj* object) { return static_cast<ThrowTarget*>(Modules(object).mapModules[0]); }

    void Action(GOGameObj* object, uint32_t id)
    {
        ActionContext context{kNoGameObjHandle, 0};
        const BaseArgs action{BaseArgs::kHeaderSize, id, 1};
        // The context and the action live on the stack, so both are valid only while Send runs.
        context.mpAction = &action;
        Send(object, BaseLogic::kMsgDoAction, &context);
    }

    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
    std::vector<std::string> mTable;
    uint32_t muiRemovedNotices = 0;
    APILogic mLogicApi{};
    APILogic* mpPreviousLogic = nullptr;
};

TEST_F(CompositeObjectThrowTargetTest, EnabledAtActivationRunsTheTargetModuleInLayerZero)
{
    GOGameObj* object = MakeTarget(1);
    ThrowTarget* module = Module(object);
    EXPECT_TRUE(module->IsOn());
    EXPECT_TRUE(module->IsEnabled());
    EXPECT_EQ(mFired, (std::vector<uint32_t>{ON}));
    EXPECT_EQ(TableCalls(), (std::pair<size_t, size_t>{1, 0}));
    EXPECT_EQ(module->GetTargetModule().GetOwner(), module);
    // The module shows up as the running module of the target layer, and the same query gives null
    // once it is disabled.
    EXPECT_EQ(module->GetNextModule(ThrowTarget::kTargetLayer), &module->GetTargetModule());

    // Enabling again fires nothing; disabling twice fires once.
    mFired.clear();
    Action(object, ThrowTarget::kActionEnable);
    EXPECT_TRUE(mFired.empty());
    EXPECT_EQ(TableCalls(), (std::pair<size_t, size_t>{1, 0}));
    Action(object, ThrowTarget::kActionDisable);
    // The second disable must add neither an OFF nor another removal to the table's count.
    Action(object, ThrowTarget::kActionDisable);
    EXPECT_EQ(mFired, (std::vector<uint32_t>{OFF}));
    EXPECT_EQ(TableCalls(), (std::pair<size_t, size_t>{1, 1}));
    EXPECT_FALSE(module->IsOn());
    EXPECT_EQ(module->GetNextModule(ThrowTarget::kTargetLayer), nullptr);
}

TEST_F(CompositeObjectThrowTargetTest, DisabledAtActivationWaitsForTheActionAndDeactivationStopsIt)
{
    GOGameObj* object = MakeTarget(0);
    ThrowTarget* module = Module(object);
    EXPECT_FALSE(module->IsEnabled());
    EXPECT_TRUE(mFired.empty());
    Action(object, ThrowTarget::kActionEnable);
    EXPECT_EQ(mFired, (std::vector<uint32_t>{ON}));
    EXPECT_TRUE(module->IsOn());

    mFired.clear();
    Action(object, CompositeObject::kActionDeactivateObject);
    FlushAll();
    Frame(object, kStep);
    // The object's own deactivation list fires beside the stop list.
    EXPECT_EQ(std::count(mFired.begin(), mFired.end(), OFF), 1);
    EXPECT_EQ(std::count(mFired.begin(), mFired.end(), ON), 0);
    EXPECT_FALSE(module->IsEnabled());
    EXPECT_EQ(TableCalls(), (std::pair<size_t, size_t>{1, 1}));
}

// What the combat table hears: the registration, every targeting flag
// cleared, the throw-target flag set; then the removal. The owner is told
// it stopped being a target, except when it is being destroyed.
TEST_F(CompositeObjectThrowTargetTest, CombatTableMessageLog)
{
    const std::string reg = std::to_string(CombatTableManager::kMsgRegister);
    const std::string bit = std::to_string(CombatTableManager::kMsgSetMaskBit);
    const std::string unreg = std::to_string(CombatTableManager::kMsgUnregister);
    GOGameObj* object = MakeTarget(1);
    FlushAll();
    // Bit 2 appears twice: it is cleared along with bits 0 and 1, then set, so the order of the
    // entries matters as much as their content.
    EXPECT_EQ(mTable, (std::vector<std::string>{reg, bit + " 0 0", bit + " 1 0", bit + " 2 0", bit + " 2 1"}));
    mTable.clear();
    Action(object, ThrowTarget::kActionDisable);
    FlushAll();
    EXPECT_EQ(mTable, std::vector<std::string>{unreg});
    EXPECT_EQ(muiRemovedNotices, 1u);

    Action(object, ThrowTarget::kActionEnable);
    FlushAll();
    // Drops the log of the second registration, leaving only what Terminate causes.
    mTable.clear();
    Instance(object)->Terminate();
    FlushAll();
    EXPECT_EQ(std::count(mTable.begin(), mTable.end(), unreg), 1);
    // Still the one notice from the earlier disable; termination removed the table entry without
    // sending another.
    EXPECT_EQ(muiRemovedNotices, 1u);
}

} // namespace

} // namespace CompositeObjectThrowTargetTest_cpp
