#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"
#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBMashableStandIn.h"
#include "Gamelogic/BaseGameplay/CompositeObject/WebRushPropsModuleStandIn.h"
#include "Gamelogic/BaseVantor/Misc/BaseVantorControl.h"
#include "Gamelogic/Common/Util/ResourceListGroupManagerStandIn.h"

namespace {

// An argument block with only its header.
BaseArgs Block(uint32_t typeId)
{
    return BaseArgs{sizeof(BaseArgs), typeId, 1};
}

template <class Module, class Args>
struct CreateCase {
    static void Check()
    {
        const BaseArgs other = Block(0x12345678);
        const BaseArgs own = Block(Args::kTypeId);
        alignas(Module) uint8_t place[sizeof(Module)];

        EXPECT_EQ((CompositeObjectCreate<Module, Args>(place, &other)), 0u);
        EXPECT_EQ((CompositeObjectCreate<Module, Args>(nullptr, &other)), 0u);
        EXPECT_EQ((CompositeObjectCreate<Module, Args>(place, nullptr)), 0u);
        EXPECT_EQ((CompositeObjectCreate<Module, Args>(nullptr, &own)), sizeof(Module));
        EXPECT_EQ((CompositeObjectCreate<Module, Args>(place, &own)), sizeof(Module));
        Module* built = reinterpret_cast<Module*>(place);
        EXPECT_EQ(static_cast<const BaseArgs*>(built->GetArgs()), &own);
        built->~Module();
    }
};

TEST(BaseVantorCompositeObjectFactoryTest, CreateFunctionsTakeOnlyTheirOwnBlocks)
{
    CreateCase<CompositeObjectBMashableStandIn, CompositeObjectBMashableArgs>::Check();
    CreateCase<WebRushPropsModuleStandIn, CompositeObjectWebRushPropsArgs>::Check();
}

TEST(BaseVantorCompositeObjectFactoryTest, RowsAreKeyedByTheModuleNamesAndKeepTheirSavedBytes)
{
    if (gpuiCrc32_table == nullptr)
        BUCrcInitTable();
    struct Case {
        const char* name;
        uint16_t saved;
        uint32_t size;
    } const cases[] = {
        {"COMPOSITEOBJECTBMASHABLE", 0, sizeof(CompositeObjectBMashableStandIn)},
        {"COMPOSITEOBJECTWEBRUSHPROPS", 4, sizeof(WebRushPropsModuleStandIn)},
    };
    const BaseVantorCompositeObjectFactory factory;
    ASSERT_EQ(factory.GetRowCount(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t id = BUCRCGenerate(c.name);
        const CompositeObjectFactoryStandIn::Row* row = factory.FindRow(id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->muiSavedBytes, c.saved);
        EXPECT_EQ(row->muiFlags, 0u);
        const BaseArgs block = Block(id);
        EXPECT_EQ(row->mCreate(nullptr, &block), c.size);
    }
}

// The control placed in a level whose resources may hold the hero's
// resource-list groups.
class BaseVantorControlTest : public UtilityObjFixture {
protected:
    static BaseVantorControlTest*& Current()
    {
        static BaseVantorControlTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        ResourceListGroupManagerStandIn::Reset();
        mResource = {};
        mResource.FillNotInit();
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_BLOCK && Current()->mBlocks.count(crc) != 0 ? crc : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t) -> GLParamBlock* {
            auto found = Current()->mBlocks.find(resource);
            if (found == Current()->mBlocks.end())
                return nullptr;
            GLParamBlock& block = Current()->mParamBlocks[resource];
            block.SetParamBlock(reinterpret_cast<const BaseArgs*>(found->second.data()));
            return &block;
        };
        mpPreviousResource = gpAPIResource;
        gpAPIResource = &mResource;
    }

    void TearDown() override
    {
        UtilityObjFixture::TearDown();
        gpAPIResource = mpPreviousResource;
        mParamBlocks.clear();
        ResourceListGroupManagerStandIn::Reset();
        CompositeObjectFactoryStandIn::UnregisterFactory(0, CompositeObjectFactoryStandIn::GetFactory(0));
        CompositeObjectFactoryStandIn::UnregisterFactory(1, CompositeObjectFactoryStandIn::GetFactory(1));
        Current() = nullptr;
    }

    std::map<uint32_t, std::vector<uint8_t>> mBlocks;
    std::map<uint32_t, GLParamBlock> mParamBlocks;
    APIResource mResource;
    APIResource* mpPreviousResource = nullptr;
};

TEST_F(BaseVantorControlTest, FactoryServesSlotOneForTheControlsLifeAfterSlotZero)
{
    // A factory already in slot 0 that knows the web-rush block too.
    const CompositeObjectFactoryStandIn::Row first[] = {
        {CompositeObjectWebRushPropsArgs::kTypeId, nullptr, 9, 1}};
    CompositeObjectFactoryStandIn slotZero(first, 1);
    CompositeObjectFactoryStandIn::RegisterFactory(0, &slotZero);

    GOGameObj* control = Game("BaseVantorControl");
    const BaseVantorCompositeObjectFactory* factory = &As<BaseVantorControl>(control)->GetFactory();
    EXPECT_EQ(CompositeObjectFactoryStandIn::GetFactory(1), factory);
    EXPECT_EQ(CompositeObjectFactoryStandIn::Find(CompositeObjectWebRushPropsArgs::kTypeId), &first[0]);
    EXPECT_EQ(CompositeObjectFactoryStandIn::Find(CompositeObjectBMashableArgs::kTypeId),
              factory->FindRow(CompositeObjectBMashableArgs::kTypeId));

    Instance(control)->Terminate();
    EXPECT_EQ(CompositeObjectFactoryStandIn::GetFactory(1), nullptr);
    EXPECT_EQ(CompositeObjectFactoryStandIn::GetFactory(0), &slotZero);
    EXPECT_EQ(CompositeObjectFactoryStandIn::Find(CompositeObjectBMashableArgs::kTypeId), nullptr);
}

TEST_F(BaseVantorControlTest, ResourceListGroupsComeFromTheirBlockWhenTheLevelHasOne)
{
    Game("BaseVantorControl");
    EXPECT_EQ(ResourceListGroupManagerStandIn::smuiSetCount, 0u);

    std::vector<uint8_t>& block = mBlocks[BaseVantorControl::kResourceListGroupsBlock];
    block.assign(20, 0);
    const uint32_t header[3] = {20, 0x600D, 1};
    std::memcpy(block.data(), header, sizeof(header));
    Game("BaseVantorControl");
    ASSERT_EQ(ResourceListGroupManagerStandIn::smuiSetCount, 1u);
    EXPECT_EQ(ResourceListGroupManagerStandIn::smpLastGroups->muiTypeId, 0x600Du);
}

TEST_F(BaseVantorControlTest, ControlDeactivatesItsOwnObject)
{
    GOGameObj* control = Game("BaseVantorControl");
    EXPECT_EQ(control->flags & GOGameObj::kFlagActive, 0u);
}

} // namespace
