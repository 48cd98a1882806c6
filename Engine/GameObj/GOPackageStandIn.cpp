/*
 * Forwards the game-object layer's package queries to the package manager and the packages. Only
 * GetPackage copes with a missing manager; the other calls use the package pointer unchecked, so
 * callers must test its result for null first.
 */
#include "Engine/GameObj/GOPackageStandIn.h"

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

PKPackage* GOPackageStandIn::GetPackage(unsigned index)
{
    return gpPackageMgrPtr ? gpPackageMgrPtr->GetPackage(index) : nullptr;
}

uint32_t GOPackageStandIn::GetState(const PKPackage* package)
{
    return package->GetState();
}

unsigned GOPackageStandIn::GetIndex(const PKPackage* package)
{
    return package->GetIndex();
}

GOGameObj* GOPackageStandIn::GetFirstObject(const PKPackage* package)
{
    return package->GetFirstObject();
}

void GOPackageStandIn::AddGameObj(PKPackage* package, GOGameObj* object)
{
    package->AddGameObj(object);
}

void GOPackageStandIn::Reset()
{
}
