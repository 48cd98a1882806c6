// Keeps one resource list's discardable data loaded while its object exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/API/BaseObject.h"

struct BaseArgs;

class ResourceListLoader : public BaseObject {
public:
    static constexpr size_t kResourceListOffset = 12; // name hash, -1 none
    static constexpr uint32_t kNoResourceList = 0xFFFFFFFFu;

    explicit ResourceListLoader(const BaseArgs* args);
    ~ResourceListLoader() override;

private:
    ResourceHandle mhResourceList = kNoResourceHandle;
};

BaseObject* GLInstanciateResourceListLoader(const BaseArgs* args, uint32_t* first, uint32_t* second);
