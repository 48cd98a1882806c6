// The hero's factory in a level: a placed base control lets composite
// objects build the hero's two module kinds, while the gameplay slot keeps
// its say first.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../BaseGameplay/CompositeObject/CompositeObjectFixture.h"
#include "Gamelogic/BaseVantor/Misc/BaseVantorControl.h"
#include "Gamelogic/BaseVantor/Object/CompositeObject/LogicModules/CompositeObjectBMashable.h"
#include "Gamelogic/BaseVantor/Object/WebRushPropsModule.h"

namespace BaseVantorFactoryLevelTest_cpp {

namespace {

class BaseVantorFactoryLevelTest : public CompositeObjectFixture {
protected:
    // Slot 1 is left free for the control the test places.
    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        CompositeObjectFactory::UnregisterFactory(COMPOSITEOBJECTFACTORY_HERO, mTestFactory.get());
    }

    void TearDown() override
    {
        if (mpSlotZero != nullptr) {
            CompositeObjectFactory::UnregisterFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY, mpSlotZero.get());
            CompositeObjectFactory::RegisterFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY, mGameplay.get());
        }
        CompositeObjectFixture::TearDown();
        // A control the level still holds leaves the hero's slot with it.
        CompositeObjectFactory::UnregisterFactory(COMPOSITEOBJECTFACTORY_HERO,
                                                  CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_HERO));
        mpSlotZero.reset();
    }

    // Slot 0 given to a factory whose one row builds a test module for the
    // button-mash block.
    void TakeSlotZeroForButtonMash()
    {
        mSlotZeroRow = {CompositeObjectBMashable::Args::kTypeId, &CreateTestModule, 0, 0};
        mTestRows.push_back(mSlotZeroRow);
        mpSlotZero = std::make_unique<CompositeObjectFactory>(&mSlotZeroRow, 1);
        CompositeObjectFactory::UnregisterFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY, mGameplay.get());
        CompositeObjectFactory::RegisterFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY, mpSlotZero.get());
        // The test modules' create function looks its row up in the test
        // factory: the slot-0 row must be known there too.
        mTestFactory =
            std::make_unique<CompositeObjectFactory>(mTestRows.data(), static_cast<uint32_t>(mTestRows.size()));
    }

    CompositeObjectModuleInfo mSlotZeroRow{};
    std::unique_ptr<CompositeObjectFactory> mpSlotZero;
};

TEST_F(BaseVantorFactoryLevelTest, CompositeObjectBuildsTheHeroModulesThroughThePlacedControl)
{
    // Without the control the hero's blocks find no factory.
    GOGameObj* before = Make({ModuleBlock(CompositeObjectBMashable::Args::kTypeId)});
    EXPECT_EQ(Modules(before).muiCount, 0u);

    GOGameObj* control = Game("BaseVantorControl");
    ASSERT_EQ(CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_HERO),
              &As<BaseVantorControl>(control)->GetFactory());
    GOGameObj* object =
        Make({ModuleBlock(WebRushPropsModule::Args::kTypeId), ModuleBlock(CompositeObjectBMashable::Args::kTypeId)});
    const CompositeObjectModuleData& data = Modules(object);
    ASSERT_EQ(data.muiCount, 2u);
    const auto* props = static_cast<const WebRushPropsModule*>(data.mapModules[0]);
    const auto* mash = static_cast<const CompositeObjectBMashable*>(data.mapModules[1]);
    EXPECT_EQ(props->GetArgs()->muiTypeId, WebRushPropsModule::Args::kTypeId);
    EXPECT_EQ(mash->GetArgs()->muiTypeId, CompositeObjectBMashable::Args::kTypeId);
    // The object's own word, the web-rush props' four saved bytes, none for
    // the button mash.
    EXPECT_EQ(data.muiSavedBytes, CompositeObjectModuleData::kOwnSavedBytes + WebRushPropsModule::kSavedBytes +
                                      CompositeObjectBMashable::kSavedBytes);

    Instance(control)->Terminate();
    EXPECT_EQ(CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_HERO), nullptr);
    GOGameObj* after = Make({ModuleBlock(CompositeObjectBMashable::Args::kTypeId)});
    EXPECT_EQ(Modules(after).muiCount, 0u);
}

TEST_F(BaseVantorFactoryLevelTest, SlotZeroIsAskedBeforeTheHeroFactory)
{
    TakeSlotZeroForButtonMash();
    Game("BaseVantorControl");
    GOGameObj* object =
        Make({ModuleBlock(CompositeObjectBMashable::Args::kTypeId), ModuleBlock(WebRushPropsModule::Args::kTypeId)});
    const CompositeObjectModuleData& data = Modules(object);
    ASSERT_EQ(data.muiCount, 2u);
    // The button mash came from slot 0's test row; the web-rush props, which
    // slot 0 does not know, from the hero's factory.
    EXPECT_EQ(ModuleAt(object, 0)->muiBlock, CompositeObjectBMashable::Args::kTypeId);
    const auto* props = static_cast<const WebRushPropsModule*>(data.mapModules[1]);
    EXPECT_EQ(props->GetArgs()->muiTypeId, WebRushPropsModule::Args::kTypeId);
}

} // namespace

} // namespace BaseVantorFactoryLevelTest_cpp
