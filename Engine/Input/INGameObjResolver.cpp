/*
 * Maps handles to objects and back through one static table, and sends messages either to the
 * object or to an installed observer. Both lookups scan from the front, so when a handle or an
 * object was registered twice, the earlier entry answers.
 */
#include "Engine/Input/INGameObjResolver.h"

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"

namespace {

struct Entry {
    GameObjHandle handle;
    GOGameObj* object;
};

Entry saEntries[INGameObjResolver::kMaxObjects];
unsigned suiEntryCount = 0;
INGameObjResolver::Observer spObserver = nullptr;
void* spObserverCookie = nullptr;

} // namespace

// Handles no test registered are the game objects' own.
GOGameObj* INGameObjResolver::GetObj(GameObjHandle handle)
{
    for (unsigned i = 0; i < suiEntryCount; ++i) {
        if (saEntries[i].handle == handle)
            return saEntries[i].object;
    }
    return GOGameObjMgrBC::ResolveHandle(handle, false);
}

GameObjHandle INGameObjResolver::GetHandle(const GOGameObj* object)
{
    for (unsigned i = 0; i < suiEntryCount; ++i) {
        if (saEntries[i].object == object)
            return saEntries[i].handle;
    }
    return kNoObject;
}

int INGameObjResolver::SendMessage(GOGameObj* object, unsigned id, void* payload)
{
    if (!spObserver)
        return object->SendMessage(id, payload);
    spObserver(object, id, payload, spObserverCookie);
    // The observer returns nothing, so the sender gets 0 for each message it takes.
    return 0;
}

bool INGameObjResolver::Register(GameObjHandle handle, GOGameObj* object)
{
    if (suiEntryCount == kMaxObjects)
        return false;
    saEntries[suiEntryCount++] = {handle, object};
    return true;
}

void INGameObjResolver::Clear()
{
    // Resetting the count is enough to hide the old entries, since the scans stop there. The
    // observer stays installed.
    suiEntryCount = 0;
}

void INGameObjResolver::SetObserver(Observer observer, void* cookie)
{
    spObserver = observer;
    spObserverCookie = cookie;
}
