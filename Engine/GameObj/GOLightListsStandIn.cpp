/*
 * Keeps unowned pointers to lights in lists that share one lock, so a light has to be removed
 * before it is destroyed. Add does not look for duplicates, and Remove takes out one entry per
 * call.
 */
#include "Engine/GameObj/GOLightListsStandIn.h"

#include <algorithm>

#include "BaseUtils/Multithread/BUScopedLock.h"

namespace {

struct Lists {
    // Guards the list: it is read off the main thread.
    BUCriticalSection cs;
    std::vector<GOLight*> lights[GOLightListsStandIn::kListCount];
};

Lists& Get()
{
    // Built on the first call, so the lists exist however early a caller needs them.
    static Lists lists;
    return lists;
}

} // namespace

void GOLightListsStandIn::Add(List list, GOLight* light)
{
    Lists& lists = Get();
    BUScopedLock lock(lists.cs);
    lists.lights[list].push_back(light);
}

void GOLightListsStandIn::Remove(List list, GOLight* light)
{
    Lists& lists = Get();
    BUScopedLock lock(lists.cs);
    std::vector<GOLight*>& lights = lists.lights[list];
    const auto it = std::find(lights.begin(), lights.end(), light);
    if (it == lights.end())
        return;
    *it = lights.back();
    // Order is not kept: removing A from A, B, C leaves C, B.
    lights.pop_back();
}

bool GOLightListsStandIn::Contains(List list, const GOLight* light)
{
    Lists& lists = Get();
    BUScopedLock lock(lists.cs);
    const std::vector<GOLight*>& lights = lists.lights[list];
    return std::find(lights.begin(), lights.end(), light) != lights.end();
}

unsigned GOLightListsStandIn::GetCount(List list)
{
    Lists& lists = Get();
    BUScopedLock lock(lists.cs);
    return static_cast<unsigned>(lists.lights[list].size());
}
