/*
 * Wraps three object modules so that a composite object can run them. On registration each wrapper
 * makes itself the owner of its inner module and then sets that module as the next one of layer 0.
 * The crawl and multi-material wrappers hand their argument block on to the inner module, while
 * the moving-object wrapper ignores it.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectObjModules.h"

#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The single layer the embedded module runs in.
constexpr uint32_t kModuleLayer = 0;

} // namespace

uint32_t CompositeObjectCrawlCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectCrawl, CompositeObjectCrawl::Args>(buffer, args);
}

uint32_t CompositeObjectMovingObjectCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectMovingObject, CompositeObjectMovingObject::Args>(buffer, args);
}

uint32_t CompositeObjectMultiMaterialCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectMultiMaterial, CompositeObjectMultiMaterial::Args>(buffer, args);
}

CompositeObjectCrawl::CompositeObjectCrawl(const Args* args) : CompositeObjectBaseModule(0, 1), mModule(args) {}

void CompositeObjectCrawl::OnModuleRegistered()
{
    // The inner module gets its owner and object handle first, so both are known by the time the
    // layer can run it.
    mModule.RegisterOwner(this, nullptr, kSelf);
    SetNextModule(&mModule, kModuleLayer);
}

CompositeObjectMovingObject::CompositeObjectMovingObject(const Args*) : CompositeObjectBaseModule(0, 1) {}

void CompositeObjectMovingObject::OnModuleRegistered()
{
    mModule.RegisterOwner(this, nullptr, kSelf);
    SetNextModule(&mModule, kModuleLayer);
}

CompositeObjectMultiMaterial::CompositeObjectMultiMaterial(const Args* args)
    : CompositeObjectBaseModule(0, 1), mModule(args)
{}

void CompositeObjectMultiMaterial::PostInit()
{
    // The inner module is a plain member, so this wrapper has to pass the call on itself.
    mModule.PostInit();
}

void CompositeObjectMultiMaterial::OnModuleRegistered()
{
    mModule.RegisterOwner(this, nullptr, kSelf);
    SetNextModule(&mModule, kModuleLayer);
}
