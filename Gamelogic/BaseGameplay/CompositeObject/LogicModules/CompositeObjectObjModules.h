// Composite-object modules that only adapt an object module: each embeds
// it, registers it with itself as owner and runs it in its single layer.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/BaseGameplay/Objects/CrawlObjModule.h"
#include "Gamelogic/BaseGameplay/Objects/MovingObjectModule.h"
#include "Gamelogic/BaseGameplay/Objects/MultiMaterialObjModule.h"

// The inner module gets the argument block at construction. It is held by value, so it lives
// exactly as long as the wrapper and is never freed separately.
class CompositeObjectCrawl : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectCrawlArgs;

    explicit CompositeObjectCrawl(const Args* args);
    ~CompositeObjectCrawl() override = default;

    void OnModuleRegistered() override;
    // The reference is read-only and valid only while the wrapper exists.
    const CrawlObjModule& GetObjModule() const { return mModule; }

private:
    CrawlObjModule mModule;
};

class CompositeObjectMovingObject : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectMovingArgs;

    // The block only selects the module; its fields are not read.
    explicit CompositeObjectMovingObject(const Args* args);
    ~CompositeObjectMovingObject() override = default;

    // Both overrides are empty, so neither the base class versions nor the inner module get these
    // two calls.
    void Init() override {}
    void PostInit() override {}
    void OnModuleRegistered() override;
    const MovingObjectModule& GetObjModule() const { return mModule; }

private:
    // Built without arguments, since the wrapper's constructor drops the block.
    MovingObjectModule mModule;
};

class CompositeObjectMultiMaterial : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectMultiMaterialArgs;

    explicit CompositeObjectMultiMaterial(const Args* args);
    ~CompositeObjectMultiMaterial() override = default;

    // The only one of the three wrappers that forwards this call to its inner module.
    void PostInit() override;
    void OnModuleRegistered() override;
    const MultiMaterialObjModule& GetObjModule() const { return mModule; }

private:
    MultiMaterialObjModule mModule;
};

// The block arrives as plain BaseArgs, and each function names the Args type it is taken for, so
// block and function have to match.
uint32_t CompositeObjectCrawlCreate(uint8_t* buffer, const BaseArgs* args);
uint32_t CompositeObjectMovingObjectCreate(uint8_t* buffer, const BaseArgs* args);
uint32_t CompositeObjectMultiMaterialCreate(uint8_t* buffer, const BaseArgs* args);
