// Makes its owner a surface the hero can crawl on: while the owner is
// active it is registered with the crawl collision's object-primitive cache.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/Base/BaseModule.h"

namespace ParamDescBlocks {

// First field: the crawl kind (1 marks the owner's primitives).
struct CompositeObjectCrawlArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0xBB135B46;
    static constexpr size_t kCrawlKind = 12;
};

} // namespace ParamDescBlocks

class CrawlObjModule : public BaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectCrawlArgs;

    static constexpr uint32_t kMsgRegisterCrawl = 0x1BE7939C;
    static constexpr uint32_t kActionOn = 0xC39FACB3;
    static constexpr uint32_t kActionOff = 0x8B4EFCCD;
    static constexpr uint32_t kKindMarked = 1;
    // Cache flags of the two kinds.
    static constexpr unsigned int kFlagsMarked = 0x4;
    static constexpr unsigned int kFlagsPlain = 0x1000;

    explicit CrawlObjModule(const Args* args);
    ~CrawlObjModule() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Registers or unregisters the owner; nothing when already so.
    void RegisterCrawl(bool on);
    bool IsRegistered() const { return mbRegistered; }
    const Args* GetArgs() const { return mpArgs; }

private:
    const Args* mpArgs;
    bool mbRegistered = false;
};
