// Key of a mute ratio in an instance's muted map: the object that mutes
// (a node, a layer, or an address inside an instance or a context), kept
// as an integer so that derived keys stay distinct, and whether the mute
// is global. Two keys are equal when identifier and global flag are.
#pragma once

#include <cstdint>

struct SeMutedMapItem {
    uintptr_t m_Identifier;
    bool m_bIsGlobal;
    bool m_bIsPersistent;

    bool operator==(const SeMutedMapItem& other) const
    {
        return m_Identifier == other.m_Identifier && m_bIsGlobal == other.m_bIsGlobal;
    }
};
