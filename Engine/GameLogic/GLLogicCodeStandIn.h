// Stand-in: the logic-code resource (RZLogicCode) and the part of the
// resource handle table the logic runtime resolves its code handles in,
// until resources land. A logic-code resource holds its class name (at most
// 59 characters, always terminated), the name's hash and the class's shared
// state table; tests enter resources in the table by hand.
#pragma once

#include <atomic>
#include <cstdint>

#include "Engine/GameLogic/GLResourceHandleStandIn.h"

struct BaseObjectStateEntry;

class RZLogicCode {
public:
    static constexpr uint32_t kNameSize = 60;

    explicit RZLogicCode(const char* className);
    ~RZLogicCode();
    RZLogicCode(const RZLogicCode&) = delete;
    RZLogicCode& operator=(const RZLogicCode&) = delete;

    const char* GetClassName() const { return macClassName; }
    uint32_t GetClassCRC() const;
    // The class's state table: made with count entries (no handlers, no
    // parent) on the first call, the same table afterwards. A table cannot
    // grow, so a later call for more entries than it has gets null.
    BaseObjectStateEntry* GetStatePointers(uint32_t count);

    // Counted references.
    void Get() { miRefCount.fetch_add(1); }
    void Release() { miRefCount.fetch_sub(1); }
    int32_t GetRefCount() const { return miRefCount.load(); }
    ResourceHandle GetHandle() const { return mhHandle; }

private:
    friend class GLLogicCodeStandIn;

    char macClassName[kNameSize] = {};
    uint32_t muiStateCount = 0;
    BaseObjectStateEntry* mpStates = nullptr;
    std::atomic<int32_t> miRefCount{0};
    ResourceHandle mhHandle = 0xFFFFFFFF;
};

class GLLogicCodeStandIn {
public:
    static constexpr uint32_t kSlotCount = 64;
    static constexpr ResourceHandle kNoHandle = 0xFFFFFFFF;

    // Enters the resource in the table; its handle, kNoHandle when full.
    static ResourceHandle Add(RZLogicCode* code);
    // Takes it out; the handle stops resolving.
    static void Remove(ResourceHandle handle);
    // The resource of a live handle with one more reference, or null.
    static RZLogicCode* Acquire(ResourceHandle handle);
};
