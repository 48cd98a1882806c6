/*
 * Maps string name hashes to string handles in one static table, with the public calls each
 * holding the same lock while they use it. The lock and the table are built at their first use.
 */
#include "Engine/Hud/HUDStringNamesStandIn.h"

#include <unordered_map>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

namespace {

// Guards the table: loading threads add, the main thread reads and removes.
BUCriticalSection& Lock()
{
    static BUCriticalSection sLock;
    return sLock;
}

std::unordered_map<uint32_t, StringHandle>& Table()
{
    static std::unordered_map<uint32_t, StringHandle> sTable;
    return sTable;
}

} // namespace

void HUDStringNamesStandIn::Add(uint32_t nameCRC, StringHandle handle)
{
    BUScopedLock lock(Lock());
    // A name entered again takes the newer handle.
    Table()[nameCRC] = handle;
}

StringHandle HUDStringNamesStandIn::Find(uint32_t nameCRC)
{
    BUScopedLock lock(Lock());
    const auto found = Table().find(nameCRC);
    return found == Table().end() ? kNoString : found->second;
}

void HUDStringNamesStandIn::RemovePackage(unsigned int package)
{
    BUScopedLock lock(Lock());
    for (auto entry = Table().begin(); entry != Table().end();) {
        // With a shift of 20, handle 0x00300005 belongs to package 3. Erasing invalidates the
        // iterator, so the walk goes on from the one erase returns.
        if (entry->second >> kPackageShift == package)
            entry = Table().erase(entry);
        else
            ++entry;
    }
}

unsigned int HUDStringNamesStandIn::GetCount()
{
    BUScopedLock lock(Lock());
    return static_cast<unsigned int>(Table().size());
}
