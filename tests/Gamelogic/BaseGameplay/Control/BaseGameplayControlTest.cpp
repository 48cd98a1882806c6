#include "Gamelogic/BaseGameplay/Control/BaseGameplayControl.h"

#include <gtest/gtest.h>

#include "../../Common/Util/UtilityObjFixture.h"

namespace {

class BaseGameplayControlTest : public UtilityObjFixture {
protected:
    void TearDown() override
    {
        UtilityObjFixture::TearDown();
        const CompositeObjectFactory* left = CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY);
        CompositeObjectFactory::UnregisterFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY, left);
    }
};

TEST_F(BaseGameplayControlTest, HostsTheGameplayFactoryForItsLifeAndSwitchesItsObjectOff)
{
    GOGameObj* control = Game("BaseGameplayControl");
    const BaseGameplayCompositeObjectFactory* factory = &As<BaseGameplayControl>(control)->GetFactory();
    EXPECT_EQ(CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY), factory);
    EXPECT_EQ(factory->GetRowCount(), BaseGameplayCompositeObjectFactory::kRowCount);
    EXPECT_EQ(control->flags & GOGameObj::kFlagActive, 0u);

    // A second control (another package) leaves the slot to the first.
    GOGameObj* second = Game("BaseGameplayControl");
    Instance(second)->Terminate();
    EXPECT_EQ(CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY), factory);

    Instance(control)->Terminate();
    EXPECT_EQ(CompositeObjectFactory::GetFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY), nullptr);
}

} // namespace
