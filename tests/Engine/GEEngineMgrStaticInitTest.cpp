/*
 * Checks that StaticInitContainers grows the static entry pools of the hash tables up front, and
 * that repeating it leaves the capacity unchanged. The pools are static members, one per template
 * instantiation, so their growth carries over between tests in the same process.
 */
#include "BaseUtils/Containers/BUMTHashEntry.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/ParamDescName.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Hud/HUD3DObjHandle.h"
#include "Engine/Hud/HUDWndHandle.h"
#include "Engine/Package/EnvironmentHandle.h"
#include "Engine/Package/StringHandle.h"

#include <gtest/gtest.h>

namespace GEEngineMgrStaticInitTest_cpp {

namespace {

TEST(GEEngineMgrStaticInitTest, PreGrowsTheNameTableEntryPools)
{
    GEEngineMgr::StaticInitContainers();
    // The extra parentheses keep the template's commas from splitting the macro's arguments.
    EXPECT_GE((BUMTHashEntry<unsigned int, ParamDescName*, 4096>::sPool.GetCapacity()), 4096u);
    EXPECT_GE((BUMTHashEntry<unsigned int, GameObjHandle, 4096>::sPool.GetCapacity()), 4096u);
    EXPECT_GE((BUMTHashEntry<unsigned int, HUDWndHandle, 4096>::sPool.GetCapacity()), 4096u);
    EXPECT_GE((BUMTHashEntry<unsigned int, StringHandle, 4096>::sPool.GetCapacity()), 4096u);
    EXPECT_GE((BUMTHashEntry<unsigned int, EnvironmentHandle, 4096>::sPool.GetCapacity()), 4096u);
    EXPECT_GE((BUMTHashEntry<unsigned int, HUD3DObjHandle, 1024>::sPool.GetCapacity()), 1024u);
}

// A second call (or value types that are one C++ type) adds no further page.
TEST(GEEngineMgrStaticInitTest, PreGrowsEachPoolOnce)
{
    GEEngineMgr::StaticInitContainers();
    // Read after a first call, so the comparison holds whether or not another test has already
    // grown the pool.
    const unsigned capacity = BUMTHashEntry<unsigned int, GameObjHandle, 4096>::sPool.GetCapacity();
    GEEngineMgr::StaticInitContainers();
    EXPECT_EQ((BUMTHashEntry<unsigned int, GameObjHandle, 4096>::sPool.GetCapacity()), capacity);
}

} // namespace

} // namespace GEEngineMgrStaticInitTest_cpp
