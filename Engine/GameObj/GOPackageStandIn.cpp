#include "Engine/GameObj/GOPackageStandIn.h"

#include <mutex>
#include <unordered_map>

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Package/PKPackageMgr.h"

namespace {

std::mutex& ListLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<const PKPackage*, GOGameObj*>& Lists()
{
    static std::unordered_map<const PKPackage*, GOGameObj*> lists;
    return lists;
}

} // namespace

PKPackage* GOPackageStandIn::GetPackage(unsigned index)
{
    return gpPackageMgrPtr ? gpPackageMgrPtr->GetPackage(index) : nullptr;
}

uint32_t GOPackageStandIn::GetState(const PKPackage* package)
{
    return package->muiState.load();
}

unsigned GOPackageStandIn::GetIndex(const PKPackage* package)
{
    for (unsigned index = 0; index < PKPackageMgr::kPackageCount; ++index) {
        if (GetPackage(index) == package)
            return index;
    }
    return kNoIndex;
}

GOGameObj* GOPackageStandIn::GetFirstObject(const PKPackage* package)
{
    std::lock_guard<std::mutex> hold(ListLock());
    auto found = Lists().find(package);
    return found == Lists().end() ? nullptr : found->second;
}

void GOPackageStandIn::AddGameObj(PKPackage* package, GOGameObj* object)
{
    std::lock_guard<std::mutex> hold(ListLock());
    GOGameObj*& head = Lists()[package];
    object->listPrev = nullptr;
    object->listNext = head;
    if (head)
        head->listPrev = object;
    head = object;
}

void GOPackageStandIn::Reset()
{
    std::lock_guard<std::mutex> hold(ListLock());
    Lists().clear();
}
