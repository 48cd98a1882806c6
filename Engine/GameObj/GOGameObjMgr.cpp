/*
 * Constructs and destroys the concrete manager, recording both calls in GECallTrace.
 */
#include "Engine/GameObj/GOGameObjMgr.h"

#include "Engine/GECallTrace.h"

GOGameObjMgr::GOGameObjMgr()
{
    GECallTrace::Record("GOGameObjMgr::GOGameObjMgr");
}

GOGameObjMgr::~GOGameObjMgr()
{
    GECallTrace::Record("GOGameObjMgr::~GOGameObjMgr");
}
