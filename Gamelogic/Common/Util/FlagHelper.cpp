/*
 * Keeps the raised masks in a packed, unordered array and finds first and last holders by counting
 * entries, with no counter per bit. Raising and lowering both change the array before they count,
 * so FlagStateChange already sees the new set.
 */
#include "Gamelogic/Common/Util/FlagHelper.h"

#include <bit>

unsigned int FlagHelper::AddFlagMask(unsigned int mask)
{
    // When full, nothing is stored or notified; ids count up from 0xF00000, which keeps them apart
    // from this 0.
    if (muiCount >= kuiMaxUsed)
        return 0;

    const unsigned int id = muiNextId++;
    mEntries[muiCount++] = {id, mask};

    // A bit (or the mask) is newly raised when the new entry is its only holder.
    NotifyBits(mask, 1, true);
    // With 0x1 held, adding 0x3 notifies 0x2 (bit 0 now has two holders) and then 0x3 itself.
    if (CountHoldingAll(mask) == 1)
        FlagStateChange(mask, true);
    return id;
}

unsigned int FlagHelper::AddFlag(unsigned int bit)
{
    // A shift by 32 or more is undefined, so such a bit becomes an empty mask, which still takes
    // an entry and an id.
    return AddFlagMask(bit < 32 ? 1u << bit : 0u);
}

void FlagHelper::RemoveFlag(unsigned int id)
{
    for (unsigned int i = 0; i < muiCount; ++i) {
        if (mEntries[i].muiId != id)
            continue;
        const unsigned int mask = mEntries[i].muiMask;
        // The last entry fills the gap, so the mask must be saved first; the lowered count keeps
        // the removed raise out of the counts below.
        mEntries[i] = mEntries[--muiCount];

        NotifyBits(mask, 0, false);
        if (CountHoldingAll(mask) == 0)
            FlagStateChange(mask, false);
        return;
    }
}

unsigned int FlagHelper::GetFlagCount(unsigned int bit) const
{
    if (bit >= 32)
        return 0;
    return GetFlagMaskCount(1u << bit, FLAGCOUNT_ANY);
}

unsigned int FlagHelper::GetFlagMaskCount(unsigned int mask, FlagHelperCountType type) const
{
    if (type == FLAGCOUNT_ALL)
        return CountHoldingAll(mask);
    if (type != FLAGCOUNT_ANY)
        return 0;
    unsigned int count = 0;
    for (unsigned int i = 0; i < muiCount; ++i) {
        // With 0x1 and 0x3 raised, asking for 0x3 gives 2 here but 1 for FLAGCOUNT_ALL.
        if ((mEntries[i].muiMask & mask) != 0)
            ++count;
    }
    return count;
}

unsigned int FlagHelper::GetHighestFlag() const
{
    unsigned int highest = 0;
    for (unsigned int i = 0; i < muiCount; ++i) {
        // Whole masks are compared, not combined: 0x4 and 0x3 give 0x4, not 0x7.
        if (mEntries[i].muiMask > highest)
            highest = mEntries[i].muiMask;
    }
    return highest;
}

unsigned int FlagHelper::CountHoldingAll(unsigned int mask) const
{
    unsigned int count = 0;
    for (unsigned int i = 0; i < muiCount; ++i) {
        if ((mEntries[i].muiMask & mask) == mask)
            ++count;
    }
    return count;
}

// For a mask of several bits, notifies each bit, lowest first, whose number
// of holders now equals `holders`.
void FlagHelper::NotifyBits(unsigned int mask, unsigned int holders, bool raised)
{
    // A single bit is the whole mask, which the caller notifies itself; going on would report it
    // twice.
    if (std::popcount(mask) < 2)
        return;
    for (unsigned int bit = 0; bit < 32; ++bit) {
        const unsigned int bitMask = 1u << bit;
        if ((mask & bitMask) != 0 && CountHoldingAll(bitMask) == holders)
            FlagStateChange(bitMask, raised);
    }
}
