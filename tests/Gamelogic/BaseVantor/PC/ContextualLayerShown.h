// Whether a hero module left its contextual ghost layer shown.
#pragma once

#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"

inline bool LayerShown(ContextualLayers_e layer)
{
    return (ContextualGhostManager::smBitContextualLayer & (1u << layer)) != 0;
}

// Every layer shown, as a contextual ghost manager leaves them when built.
inline void ShowAllLayers()
{
    ContextualGhostManager::smBitContextualLayer = ContextualGhostManager::kAllLayers;
}
