// The steps an enemy takes when a hit leaves it without health, before its
// death reaction is chosen: it leaves the combat table and the web-shot
// targets, asks itself for its health and turns its key primitive's
// collision off.
#pragma once

class BaseEnemy;

namespace EnemyDeathSequence {

void Run(BaseEnemy& enemy);

} // namespace EnemyDeathSequence
