/*
 * Ties a resource list's discardable data to an object's lifetime: the constructor looks the list
 * up by name hash and loads it, and the destructor unloads it through the handle kept in between.
 */
#include "Gamelogic/Common/Misc/ResourceListLoader.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateResourceListLoader(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ResourceListLoader>(args, first, second);
}

ResourceListLoader::ResourceListLoader(const BaseArgs* args) : BaseObject(0, args, false, 1)
{
    const uint32_t name =
        args != nullptr ? args->ReadField<uint32_t>(kResourceListOffset, kNoResourceList) : kNoResourceList;
    if (name == kNoResourceList || gpAPIResource == nullptr)
        return;
    mhResourceList = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_RESOURCES_LIST, name);
    if (mhResourceList != kNoResourceHandle)
        gpAPIResource->LoadDiscardableData(mhResourceList);
}

ResourceListLoader::~ResourceListLoader()
{
    // The handle is still kNoResourceHandle when no list was named or found, so an unload happens
    // only for a load made here.
    if (mhResourceList != kNoResourceHandle && gpAPIResource != nullptr)
        gpAPIResource->UnloadDiscardableData(mhResourceList);
}
