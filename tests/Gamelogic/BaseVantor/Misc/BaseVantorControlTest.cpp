/*
 * Checks the hero's composite-object factory from the inside out, then the control that puts it
 * into service. The create functions are called directly first, next through the factory's rows,
 * and last the factory is looked up in the shared slot table while controls come and go. The
 * control tests run in a level whose resource lookups are answered from byte blocks held by the
 * fixture, so a test decides what a control finds by filling them before placing it. The factory
 * slots and the resource-list groups are static and outlive a test, so the fixture empties them
 * itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"
#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseVantor/Misc/BaseVantorControl.h"
#include "Gamelogic/BaseVantor/Object/CompositeObject/LogicModules/CompositeObjectBMashable.h"
#include "Gamelogic/BaseVantor/Object/WebRushPropsModule.h"
#include "Gamelogic/Common/Manager/ResourceListGroupManager.h"

namespace BaseVantorControlTest_cpp {

namespace {

// An argument block with only its header.
BaseArgs Block(uint32_t typeId)
{
    // The stated size covers the header alone, so such a block suits only calls that look at the
    // type id and read no arguments behind it.
    return BaseArgs{sizeof(BaseArgs), typeId, 1};
}

// Takes one create function through each pairing of place and block: a foreign or null block gives
// 0, and the function's own block gives the module's size.
template <class Module, class Args>
struct CreateCase {
    static void Check()
    {
        const BaseArgs other = Block(0x12345678);
        const BaseArgs own = Block(Args::kTypeId);
        // Raw aligned storage, since the create function builds the module in place; nothing
        // destroys it automatically.
        alignas(Module) uint8_t place[sizeof(Module)];

        EXPECT_EQ((CompositeObjectCreate<Module, Args>(place, &other)), 0u);
        EXPECT_EQ((CompositeObjectCreate<Module, Args>(nullptr, &other)), 0u);
        EXPECT_EQ((CompositeObjectCreate<Module, Args>(place, nullptr)), 0u);
        // With no place to build in, the own block still gets the size, so a caller can ask how
        // much room is needed before it provides any.
        EXPECT_EQ((CompositeObjectCreate<Module, Args>(nullptr, &own)), sizeof(Module));
        EXPECT_EQ((CompositeObjectCreate<Module, Args>(place, &own)), sizeof(Module));
        Module* built = reinterpret_cast<Module*>(place);
        // Compares addresses, not contents: the module refers to the caller's block, which
        // therefore has to outlive it.
        EXPECT_EQ(static_cast<const BaseArgs*>(built->GetArgs()), &own);
        // Ends the module by hand because its storage is a plain byte array.
        built->~Module();
    }
};

TEST(BaseVantorCompositeObjectFactoryTest, CreateFunctionsTakeOnlyTheirOwnBlocks)
{
    CreateCase<CompositeObjectBMashable, CompositeObjectBMashable::Args>::Check();
    CreateCase<WebRushPropsModule, WebRushPropsModule::Args>::Check();
}

TEST(BaseVantorCompositeObjectFactoryTest, RowsAreKeyedByTheModuleNamesAndKeepTheirSavedBytes)
{
    // The table is global and may already have been built by an earlier test; the names below are
    // hashed only once it exists.
    if (gpuiCrc32_table == nullptr)
        BUCrcInitTable();
    struct Case {
        const char* name;
        uint16_t saved;
        uint32_t size;
    } const cases[] = {
        {"COMPOSITEOBJECTBMASHABLE", 0, sizeof(CompositeObjectBMashable)},
        {"COMPOSITEOBJECTWEBRUSHPROPS", 4, sizeof(WebRushPropsModule)},
    };
    const BaseVantorCompositeObjectFactory factory;
    ASSERT_EQ(factory.GetRowCount(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t id = BUCRCGenerate(c.name);
        const CompositeObjectModuleInfo* row = factory.FindRow(id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->muiSavedBytes, c.saved);
        EXPECT_EQ(row->muiFlags, 0u);
        const BaseArgs block = Block(id);
        // A null place turns the call into a size query. As a create function answers 0 to a
        // foreign block, the right size also shows that the row's key and its function belong
        // together.
        EXPECT_EQ(row->mCreate(nullptr, &block), c.size);
    }
}

// The control placed in a level whose resources may hold the hero's
// resource-list groups.
class BaseVantorControlTest : public UtilityObjFixture {
protected:
    // Lambdas used as function pointers cannot capture, so they reach the running fixture through
    // this pointer.
    static BaseVantorControlTest*& Current()
    {
        static BaseVantorControlTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        ClearGroups();
        mResource = {};
        mResource.FillNotInit();
        // The name's CRC doubles as the handle, which lets GetParamBlock look the same key up in
        // mBlocks again.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_BLOCK && Current()->mBlocks.count(crc) != 0 ? crc : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t) -> GLParamBlock* {
            auto found = Current()->mBlocks.find(resource);
            if (found == Current()->mBlocks.end())
                return nullptr;
            // Map nodes do not move when others are added, so the returned address stays good
            // until mParamBlocks is cleared.
            GLParamBlock& block = Current()->mParamBlocks[resource];
            block.SetParamBlock(reinterpret_cast<const BaseArgs*>(found->second.data()));
            return &block;
        };
        mpPreviousResource = gpAPIResource;
        gpAPIResource = &mResource;
    }

    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIResource = mpPreviousResource;
        // The parameter blocks are cleared only after this, so they still exist while the base
        // fixture ends its objects.
        UtilityObjFixture::TearDown();
        mParamBlocks.clear();
        ClearGroups();
        // Empties both slots of whatever they still hold, such as the factory of a control the
        // test never terminated, so the next test starts with free slots.
        for (CompositeObjectFactoryID_e id : {COMPOSITEOBJECTFACTORY_GAMEPLAY, COMPOSITEOBJECTFACTORY_HERO})
            CompositeObjectFactory::UnregisterFactory(id, CompositeObjectFactory::GetFactory(id));
        Current() = nullptr;
    }

    // The group table is static; without this a description from one test would show up in the
    // next.
    static void ClearGroups()
    {
        for (ResourceListGroupManager::GroupData& group : ResourceListGroupManager::sGroups)
            group = {};
    }

    std::map<uint32_t, std::vector<uint8_t>> mBlocks;
    std::map<uint32_t, GLParamBlock> mParamBlocks;
    APIResource mResource;
    APIResource* mpPreviousResource = nullptr;
};

TEST_F(BaseVantorControlTest, FactoryServesSlotOneForTheControlsLifeWhenTheSlotIsFree)
{
    GOGameObj* control = Game("BaseVantorControl");
    const BaseVantorCompositeObjectFactory* factory = &As<BaseVantorControl>(control)->GetFactory();
    EXPECT_EQ(CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_HERO), factory);
    EXPECT_EQ(CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY), nullptr);

    // A second control finds the slot taken and leaves it to the first.
    GOGameObj* second = Game("BaseVantorControl");
    // The second control ends first on purpose: its end must not free a slot that holds the first
    // control's factory.
    Instance(second)->Terminate();
    EXPECT_EQ(CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_HERO), factory);

    Instance(control)->Terminate();
    EXPECT_EQ(CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_HERO), nullptr);
}

TEST_F(BaseVantorControlTest, ResourceListGroupsComeFromTheirBlockWhenTheLevelHasOne)
{
    Game("BaseVantorControl");
    for (const ResourceListGroupManager::GroupData& group : ResourceListGroupManager::sGroups)
        EXPECT_EQ(group.mpDescription, nullptr);

    // One description, of group 2, with empty name arrays.
    std::vector<uint8_t>& block = mBlocks[BaseVantorControl::kResourceListGroupsBlock];
    // Ten words make 40 bytes. The description is the nested block from word 4 on: 24 bytes with
    // type 0x6D0, whose fourth word is the group, 2. The 16 bytes before it and these 24 add up to
    // the 40 in the first word.
    const uint32_t words[10] = {40, 0x600D, 1, 4u | (1u << 16), 24, 0x6D0, 1, 2, 0, 0};
    block.assign(sizeof(words), 0);
    std::memcpy(block.data(), words, sizeof(words));
    // The block is read while a control is being placed, so a new control is needed after the
    // block has been added.
    Game("BaseVantorControl");
    const ParamDescBlocks::ResourceListGroupArgs* description = ResourceListGroupManager::sGroups[2].mpDescription;
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->muiTypeId, 0x6D0u);
    EXPECT_EQ(description->muiGroup, 2u);
    EXPECT_EQ(ResourceListGroupManager::sGroups[0].mpDescription, nullptr);
}

TEST_F(BaseVantorControlTest, ControlDeactivatesItsOwnObject)
{
    GOGameObj* control = Game("BaseVantorControl");
    EXPECT_EQ(control->flags & GOGameObj::kFlagActive, 0u);
}

} // namespace

} // namespace BaseVantorControlTest_cpp
