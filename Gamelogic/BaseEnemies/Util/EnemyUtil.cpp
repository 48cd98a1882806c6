#include "Gamelogic/BaseEnemies/Util/EnemyUtil.h"

void EnemyUtil::RegisterAsDetectable(Enums::DetectableType_e type, unsigned char bone, GameObjHandle object)
{
    DetectableObject record;
    record.mhObject = object;
    record.meType = type;
    record.muiBone = bone;
    DetectionManager::RegisterDetectable(record);
}
