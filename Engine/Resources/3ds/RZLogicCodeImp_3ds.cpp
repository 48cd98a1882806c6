/*
 * Names a logic-code resource from its chunk, handing on the count of bytes read rather than the
 * count asked for.
 */
#include "Engine/Resources/3ds/RZLogicCodeImp.h"

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"

void RZLogicCodeImp::Load(LDChunk& chunk, BUStream& stream)
{
    char name[kNameSize] = {};
    const uint32_t size = chunk.GetSize() < kNameSize ? chunk.GetSize() : kNameSize;
    const uint32_t read = stream.Read(name, size);
    SetClassName(name, read);
}
