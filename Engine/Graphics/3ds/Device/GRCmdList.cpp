/*
 * Records GPU commands into a chain of lists that grows on demand. SetUnits comes first, then
 * AddCmdList and BindCurrent; CheckThreshold before writes moves recording to the next list when
 * room runs low, and Fold links the extra lists to the first. ClearCmdList starts over and keeps
 * the lists for reuse. The library works on whichever list is bound, so the methods share one
 * static record of that binding.
 */
#include "Engine/Graphics/3ds/Device/GRCmdList.h"

#include <cstdio>

#include "BaseUtils/Debug/BUAssert.h"
#include "nngx.h"

namespace {

constexpr GLint kRunModeSaved = 0x300;

GLint ListParameter(GLenum parameter)
{
    GLint value = 0;
    nngxGetCmdlistParameteri(parameter, &value);
    return value;
}

} // namespace

uint32_t GRCmdList::smuiBoundCmdList = 0;

// Binding past this function would leave the record stale, and AddCmdList and Fold would then
// restore the wrong list.
void GRCmdList::Bind(uint32_t list)
{
    nngxBindCmdlist(list);
    smuiBoundCmdList = list;
}

// Has to precede AddCmdList: existing lists keep their storage, while FreeBytes measures against
// the new size.
void GRCmdList::SetUnits(uint32_t sizeUnits, uint32_t requestUnits)
{
    muiSizeUnits = sizeUnits;
    muiRequestUnits = requestUnits;
}

uint32_t GRCmdList::Id(uint32_t index) const
{
    BU_ASSERT(index < muiCount, "list index past the chain");
    return muiIds[index];
}

// Storage, run mode and clearing apply to the bound list, so the new one is bound for the set-up
// and the previous binding is put back.
void GRCmdList::AddCmdList()
{
    BU_ASSERT(muiCount < kMaxLists, "a chain holds at most four lists");
    const uint32_t previous = smuiBoundCmdList;
    GLuint id = 0;
    nngxGenCmdlists(1, &id);
    Bind(id);
    nngxCmdlistStorage(GLsizei(muiSizeUnits * kSizeUnitBytes), GLsizei(muiRequestUnits * kRequestUnit));
    nngxSetCmdlistParameteri(NNGX_CMDLIST_RUN_MODE, kRunModeSaved);
    nngxClearCmdlist();
    muiIds[muiCount] = id;
    muiTops[muiCount] = uintptr_t(uint32_t(ListParameter(NNGX_CMDLIST_TOP_ADDRESS)));
    ++muiCount;
    Bind(previous);
    glGetError();
}

void GRCmdList::RemoveCmdList()
{
    BU_ASSERT(muiCount > 0, "removing from an empty chain");
    // Lowered first, so muiCount is now the index of the list being removed.
    --muiCount;
    if (muiCurrent >= muiCount && muiCurrent > 0)
        muiCurrent = uint8_t(muiCount - 1);
    nngxDeleteCmdlists(1, &muiIds[muiCount]);
    if (smuiBoundCmdList == muiIds[muiCount])
        smuiBoundCmdList = 0;
    muiIds[muiCount] = 0;
    muiTops[muiCount] = 0;
}

// Lists past the current one weren't used by this recording and need no clearing. Dropping the
// flags lets a full chain record again.
void GRCmdList::ClearCmdList()
{
    for (uint32_t i = 0; i <= muiCurrent && i < muiCount; ++i) {
        Bind(muiIds[i]);
        nngxClearCmdlist();
    }
    muiCurrent = 0;
    muiFlags = 0;
}

void GRCmdList::BindCurrent() const
{
    Bind(muiIds[muiCurrent]);
}

// Needs the current list bound, as the write address comes from the bound list. With one 4096-byte
// unit, 1800 bytes used leave 2296, below the headroom, so CheckThreshold moves on.
uint32_t GRCmdList::FreeBytes() const
{
    const uintptr_t used = uintptr_t(uint32_t(ListParameter(NNGX_CMDLIST_WRITE_ADDRESS))) - muiTops[muiCurrent];
    const uintptr_t capacity = uintptr_t(muiSizeUnits) * kSizeUnitBytes;
    return used >= capacity ? 0 : uint32_t(capacity - used);
}

bool GRCmdList::CheckThreshold()
{
    if (IsFull())
        return false;
    if (FreeBytes() > kHeadroomBytes)
        return true;
    if (muiCurrent + 1u >= kMaxLists) {
        // A fifth list would overrun the chain's tables: drop what is left
        // of this recording rather than write past the fourth list.
        muiFlags |= kFlagFull;
        std::fprintf(stderr, "GRCmdList: command chain full, the rest of this recording is dropped\n");
        return false;
    }
    // Pending 3D commands belong to the old list, so they are flushed before the switch.
    nngxFlush3DCommand();
    ++muiCurrent;
    // Lists kept from an earlier recording are reused; a new one is made only past the end.
    if (muiCurrent == muiCount)
        AddCmdList();
    BindCurrent();
    return true;
}

// References go into list 0 in chain order, which keeps the commands in recorded order. With one
// list in use the loop does nothing.
void GRCmdList::Fold()
{
    const uint32_t previous = smuiBoundCmdList;
    BindCurrent();
    nngxFlush3DCommand();
    nngxUpdateBuffer(reinterpret_cast<const void*>(muiTops[muiCurrent]), ListParameter(NNGX_CMDLIST_USED_BYTES));
    muiFlags |= kFlagFolded;
    for (uint32_t k = 1; k <= muiCurrent; ++k) {
        Bind(muiIds[k]);
        // Read while list k is bound, because the next bind makes list 0 the one queried.
        const GLint bytes = ListParameter(NNGX_CMDLIST_USED_BYTES);
        const GLint requests = ListParameter(NNGX_CMDLIST_USED_REQUESTS);
        nngxUpdateBuffer(reinterpret_cast<const void*>(uintptr_t(uint32_t(ListParameter(NNGX_CMDLIST_TOP_ADDRESS)))),
                         bytes);
        Bind(muiIds[0]);
        nngxUseSavedCmdlist(muiIds[k], 0, bytes, 0, requests, 0, false);
    }
    Bind(previous);
    glGetError();
}

// References just the other chain's first list, so its further lists come along only if Fold has
// joined them. Leaves this chain's current list bound.
void GRCmdList::Append(const GRCmdList* other)
{
    Bind(other->muiIds[0]);
    const GLint bytes = ListParameter(NNGX_CMDLIST_USED_BYTES);
    const GLint requests = ListParameter(NNGX_CMDLIST_USED_REQUESTS);
    BindCurrent();
    nngxUseSavedCmdlist(other->muiIds[0], 0, bytes, 0, requests, 0, false);
    glGetError();
}
