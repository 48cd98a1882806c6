#include "Engine/GameLogic/GLLogicCodeStandIn.h"

#include <mutex>
#include <new>

#include "BaseUtils/BUCRC.h"
#include "Gamelogic/API/BaseObjectStateEntry.h"

namespace {

struct Slot {
    uint16_t muiSerial = 1;
    RZLogicCode* mpCode = nullptr;
};

std::mutex& TableLock()
{
    static std::mutex lock;
    return lock;
}

Slot* Table()
{
    static Slot table[GLLogicCodeStandIn::kSlotCount];
    return table;
}

} // namespace

RZLogicCode::RZLogicCode(const char* className)
{
    for (uint32_t i = 0; i + 1 < kNameSize && className[i] != '\0'; ++i)
        macClassName[i] = className[i];
}

RZLogicCode::~RZLogicCode()
{
    delete[] mpStates;
}

uint32_t RZLogicCode::GetClassCRC() const
{
    return BUCRCGenerate(macClassName, kNameSize - 1);
}

BaseObjectStateEntry* RZLogicCode::GetStatePointers(uint32_t count)
{
    if (mpStates == nullptr) {
        mpStates = new (std::nothrow) BaseObjectStateEntry[count];
        muiStateCount = mpStates ? count : 0;
    }
    return count <= muiStateCount ? mpStates : nullptr;
}

ResourceHandle GLLogicCodeStandIn::Add(RZLogicCode* code)
{
    std::lock_guard<std::mutex> hold(TableLock());
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        Slot& entry = Table()[slot];
        if (entry.mpCode != nullptr)
            continue;
        entry.mpCode = code;
        code->mhHandle = (slot << 16) | entry.muiSerial;
        return code->mhHandle;
    }
    return kNoHandle;
}

void GLLogicCodeStandIn::Remove(ResourceHandle handle)
{
    std::lock_guard<std::mutex> hold(TableLock());
    const uint32_t slot = handle >> 16;
    if (slot >= kSlotCount)
        return;
    Slot& entry = Table()[slot];
    if (entry.mpCode == nullptr || entry.muiSerial != (handle & 0xFFFF))
        return;
    entry.mpCode->mhHandle = kNoHandle;
    entry.mpCode = nullptr;
    entry.muiSerial = entry.muiSerial == 0xFFFF ? 1 : entry.muiSerial + 1;
}

RZLogicCode* GLLogicCodeStandIn::Acquire(ResourceHandle handle)
{
    std::lock_guard<std::mutex> hold(TableLock());
    const uint32_t slot = handle >> 16;
    if (handle == kNoHandle || slot >= kSlotCount)
        return nullptr;
    const Slot& entry = Table()[slot];
    if (entry.mpCode == nullptr || entry.muiSerial != (handle & 0xFFFF))
        return nullptr;
    entry.mpCode->Get();
    return entry.mpCode;
}
