/*
 * Adds dt to the bank's clock, the time base of the timer and duration decorators, then copies the
 * owner's transform and the target's position into the bank.
 */
#include "Gamelogic/BaseGameplay/BT/Sensor/AIDefaultSensor.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

void AIDefaultSensor::Update(float dt, AIBaseKnowledgeBank& bank)
{
    bank.mfClock += dt;
    GLAPIGameObj::GetPos(kSelf, nullptr, &bank.mvAxisX, &bank.mvAxisY, &bank.mvAxisZ, &bank.mvPosition);
    // Without a target the bank keeps the last target position it was given.
    if (bank.mhTarget == kNoGameObjHandle)
        return;
    // Every enemy targets the hero: its cached transform costs no query.
    if (bank.mhTarget == PlayerData::smPlayerInfo.mhHero) {
        bank.mvTargetPosition = PlayerData::smHeroPos.GetTranslation();
        return;
    }
    GLAPIGameObj::GetPos(bank.mhTarget, nullptr, nullptr, nullptr, nullptr, &bank.mvTargetPosition);
}
