/*
 * Decides from the hero's state flags whether enemies can notice him, any give-away flag
 * outweighing the hidden one, and packs objects into records for the detection manager.
 */
#include "Gamelogic/BaseEnemies/Util/EnemyUtil.h"

#include "Gamelogic/Common/Util/PlayerData.h"

bool EnemyUtil::IsHeroDetectable()
{
    const uint32_t flags = PlayerData::smuiHeroStateFlags;
    return (flags & kHeroHiddenFlag) == 0 || (flags & kHeroSeenAnywayFlags) != 0;
}

void EnemyUtil::RegisterAsDetectable(Enums::DetectableType_e type, unsigned char bone, GameObjHandle object)
{
    DetectableObject record;
    record.mhObject = object;
    record.meType = type;
    record.muiBone = bone;
    DetectionManager::RegisterDetectable(record);
}
