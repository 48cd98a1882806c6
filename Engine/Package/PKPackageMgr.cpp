/*
 * Each method records its own name in the call trace and then passes its arguments on to the
 * method of the same name in PKPackageMgrBC, which does the work. The base methods are not
 * virtual, so calls made inside the base, such as Update running ProcessLoadQueue or LoadPackage
 * loading its dependencies, go to the base versions directly and leave no entry of their own.
 */
#include "Engine/Package/PKPackageMgr.h"

#include "Engine/GECallTrace.h"

PKPackageMgr::PKPackageMgr()
{
    GECallTrace::Record("PKPackageMgr::PKPackageMgr");
}

PKPackageMgr::~PKPackageMgr()
{
    GECallTrace::Record("PKPackageMgr::~PKPackageMgr");
}

PKPackage* PKPackageMgr::LoadPackage(unsigned int index, GameObjHandle requester, unsigned int loadFlags,
                                     LoadingPriorities_e priority)
{
    GECallTrace::Record("PKPackageMgr::LoadPackage");
    return PKPackageMgrBC::LoadPackage(index, requester, loadFlags, priority);
}

void PKPackageMgr::ProcessLoadQueue(bool force)
{
    GECallTrace::Record("PKPackageMgr::ProcessLoadQueue");
    PKPackageMgrBC::ProcessLoadQueue(force);
}

void PKPackageMgr::Update(float step, bool force)
{
    GECallTrace::Record("PKPackageMgr::Update");
    PKPackageMgrBC::Update(step, force);
}

bool PKPackageMgr::ActivatePackage(unsigned int index)
{
    GECallTrace::Record("PKPackageMgr::ActivatePackage");
    return PKPackageMgrBC::ActivatePackage(index);
}

void PKPackageMgr::Free()
{
    GECallTrace::Record("PKPackageMgr::Free");
    PKPackageMgrBC::Free();
}

void PKPackageMgr::UpdateActiveLanguage(bool waitForLoads)
{
    GECallTrace::Record("PKPackageMgr::UpdateActiveLanguage");
    PKPackageMgrBC::UpdateActiveLanguage(waitForLoads);
}
