// The switched-off free camera: a level may place it, and it goes at the
// next kill pass without a word to anyone.
#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Camera/FreeCam.h"

namespace FreeCamTest_cpp {

namespace {

class FreeCamTest : public UtilityObjFixture {};

TEST_F(FreeCamTest, PlacedFreeCameraIsGoneAfterTheKillPass)
{
    GOGameObj* listener = Built("Listener");
    GOGameObj* object = Object("FreeCam");
    Instance(object)->Constructor();
    Instance(object)->Init();
    Instance(object)->PostInit();
    ASSERT_NE(Instance(object)->GetLogic(), nullptr);
    EXPECT_TRUE(Killed(object));
    const GameObjHandle handle = object->GetHandle();
    EXPECT_TRUE(Posted().empty());
    mGameObjMgr->ProcessKillRequests(false);
    EXPECT_EQ(GOGameObjMgrBC::ResolveHandle(handle, true), nullptr);
    EXPECT_NE(GOGameObjMgrBC::ResolveHandle(listener->GetHandle(), false), nullptr);
    EXPECT_EQ(Received("Listener", 0), 0u);
    for (const std::string& line : LogicLog())
        EXPECT_EQ(line.rfind("Message ", 0), std::string::npos) << line;
}

} // namespace

} // namespace FreeCamTest_cpp
