/*
 * Fills one node set at start-up by setting a bit for each node in a list of inclusive ranges.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyCombatSyncTables.h"

namespace CombatSyncTables {

NodeSet BaseEnemyCombatSyncFacingAwayMoves()
{
    NodeSet set;
    // Starting from zero keeps unlisted nodes false; a range such as {213, 213} adds the single
    // node 213.
    set.ClearAll();
    for (const Range& range : {Range{89, 108}, Range{191, 210}, Range{213, 213}, Range{236, 237}, Range{250, 259},
                               Range{272, 281}, Range{304, 313}, Range{326, 335}, Range{338, 338}, Range{460, 461},
                               Range{465, 470}, Range{476, 477}, Range{523, 523}})
        for (unsigned int i = range.muiFirst; i <= range.muiLast; ++i)
            set.SetBit(i);
    return set;
}

} // namespace CombatSyncTables
