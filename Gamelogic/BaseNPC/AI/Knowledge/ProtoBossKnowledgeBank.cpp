/*
 * Registers its bank type with the base and resets the flag word.
 */
#include "Gamelogic/BaseNPC/AI/Knowledge/ProtoBossKnowledgeBank.h"

ProtoBossKnowledgeBank::ProtoBossKnowledgeBank() : BaseKnowledgeBank(Enums::KNOWLEDGEBANKTYPE_PROTOBOSS) {}

void ProtoBossKnowledgeBank::Reset()
{
    muiFlags = 0;
}
