#include "Engine/Hud/HUDNameTablesStandIn.h"

#include <unordered_map>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

namespace {

using NameTable = std::unordered_map<uint32_t, uint32_t>;

// Guards the tables: loading threads add, the main thread reads and removes.
BUCriticalSection& Lock()
{
    static BUCriticalSection sLock;
    return sLock;
}

NameTable& Table(HUDNameTablesStandIn::Table_e table)
{
    static NameTable sTables[HUDNameTablesStandIn::TABLE_COUNT];
    return sTables[table];
}

unsigned int PackageOf(HUDNameTablesStandIn::Table_e table, uint32_t handle)
{
    if (table == HUDNameTablesStandIn::TABLE_STRINGS)
        return handle >> HUDNameTablesStandIn::kStringPackageShift;
    return handle >> HUDNameTablesStandIn::kObjectPackageShift & HUDNameTablesStandIn::kObjectPackageMask;
}

} // namespace

void HUDNameTablesStandIn::Add(Table_e table, uint32_t nameCRC, uint32_t handle)
{
    BUScopedLock lock(Lock());
    Table(table)[nameCRC] = handle;
}

uint32_t HUDNameTablesStandIn::Find(Table_e table, uint32_t nameCRC)
{
    BUScopedLock lock(Lock());
    const auto found = Table(table).find(nameCRC);
    return found == Table(table).end() ? kNoHandle : found->second;
}

void HUDNameTablesStandIn::RemovePackage(unsigned int package)
{
    BUScopedLock lock(Lock());
    for (int table = 0; table < TABLE_COUNT; ++table) {
        const auto kind = static_cast<Table_e>(table);
        std::erase_if(Table(kind), [&](const auto& entry) { return PackageOf(kind, entry.second) == package; });
        // The storage comes from the engine's heap: give it back while that
        // heap lives, so that a later engine run starts from nothing.
        if (Table(kind).empty())
            NameTable().swap(Table(kind));
    }
}

unsigned int HUDNameTablesStandIn::GetCount(Table_e table)
{
    BUScopedLock lock(Lock());
    return static_cast<unsigned int>(Table(table).size());
}
