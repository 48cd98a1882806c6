/*
 * Passes the logic-code chunk to LoadRezLibrary and returns its result unchanged.
 */
#include "Engine/Resources/3ds/RZResourceMgrImp.h"

int RZResourceMgrImp::LoadLogicLibrary(LDChunk& chunk, BUStream& stream, unsigned int package)
{
    return LoadRezLibrary(chunk, stream, package);
}
