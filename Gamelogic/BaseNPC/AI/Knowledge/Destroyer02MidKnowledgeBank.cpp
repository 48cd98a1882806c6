/*
 * Hands its bank type to the base; members start at zero.
 */
#include "Gamelogic/BaseNPC/AI/Knowledge/Destroyer02MidKnowledgeBank.h"

Destroyer02MidKnowledgeBank::Destroyer02MidKnowledgeBank() : BaseKnowledgeBank(Enums::KNOWLEDGEBANKTYPE_DESTROYER02MID)
{}
