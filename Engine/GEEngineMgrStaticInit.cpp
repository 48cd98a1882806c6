// The engine's container initialisation: the entry pools of the lockable
// name tables get their first page before any manager fills a table.
#include "BaseUtils/Containers/BUMTHashEntry.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/ParamDescName.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Hud/HUD3DObjHandle.h"
#include "Engine/Hud/HUDWndHandle.h"
#include "Engine/Package/EnvironmentHandle.h"
#include "Engine/Package/StringHandle.h"

namespace {

// Value types that are the same C++ type share one pool; it is grown once.
template <class Entry>
void PreGrow()
{
    if (Entry::sPool.GetCapacity() == 0)
        Entry::StaticInit();
}

} // namespace

void GEEngineMgr::StaticInitContainers()
{
    PreGrow<BUMTHashEntry<unsigned int, ParamDescName*, 4096>>();
    PreGrow<BUMTHashEntry<unsigned int, GameObjHandle, 4096>>();
    PreGrow<BUMTHashEntry<unsigned int, HUDWndHandle, 4096>>();
    PreGrow<BUMTHashEntry<unsigned int, HUD3DObjHandle, 1024>>();
    PreGrow<BUMTHashEntry<unsigned int, StringHandle, 4096>>();
    PreGrow<BUMTHashEntry<unsigned int, EnvironmentHandle, 4096>>();
}
