// Platform part of the resource manager: the logic-code library.
#pragma once

#include "Engine/Resources/RZResourceMgrBC.h"

class RZResourceMgrImp : public RZResourceMgrBC {
public:
    // Chunk 8, read as a resource library of logic code.
    int LoadLogicLibrary(LDChunk& chunk, BUStream& stream, unsigned int package);
};
