// The combat module's sets over combat nodes, which every combat behaviour
// consults.
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"

// The first braces of a set hold single nodes, the second hold pairs of range bounds. This set has
// neither, so no node matches it.
const VantorCombat::NodeSet VantorCombat::kVNWRFinisher{{}};
const VantorCombat::NodeSet VantorCombat::kVNWRClearGhost{{482, 483, 485},
                                                          {{445, 450}, {460, 465}, {467, 470}, {475, 480}}};
const VantorCombat::NodeSet VantorCombat::kVNSingleTargetWRBackOnly{{446, 447, 449, 450}, {{534, 543}}};
const VantorCombat::NodeSet VantorCombat::kVNCombatWREngagementMove{{}, {{445, 447}, {482, 485}}};
const VantorCombat::NodeSet VantorCombat::kVNCombatIgnoreYTargettingOffset{{216, 226}};
const VantorCombat::NodeSet VantorCombat::kVNCombatStealthTakedown{{460, 461, 478, 479}, {{465, 470}}};
const VantorCombat::NodeSet VantorCombat::kVNCombatIsRandomHardFiller{{}, {{284, 293}, {304, 313}, {316, 335}}};
const VantorCombat::NodeSet VantorCombat::kVNCombatIsWebGrabSwirl{{437, 438}};
const VantorCombat::NodeSet VantorCombat::kVNCombatIsWebGrabThrow{{}, {{433, 436}}};
const VantorCombat::NodeSet VantorCombat::kVNCombatFXlessMoves{{}, {{460, 465}, {467, 470}, {475, 477}}};
// For these nodes GetAnimScale takes the end position of the interlude section from the
// environment frame. Node 480 lies outside both ranges and keeps the end position it already has.
const VantorCombat::NodeSet VantorCombat::kVNCombatWRThreadMoves{{}, {{460, 470}, {475, 479}}};
const VantorCombat::NodeSet VantorCombat::kVNCombatNoRepulseMoves{
    {405, 412, 422, 423, 460, 461, 464, 466, 476, 478, 479}, {{468, 470}}};
const VantorCombat::NodeSet VantorCombat::kVNCombatEnemyReachHero{{}, {{412, 421}, {424, 428}}};
// HandleSetNextMove gives these nodes their two targets through AssignMainAndSecondaryTargets.
// Node 448 is also a landing node, so it takes that path afterwards.
const VantorCombat::NodeSet VantorCombat::kVNCombatWRMulti{{461, 462, 466, 468}, {{448, 450}}};
const VantorCombat::NodeSet VantorCombat::kVNCombatDoNotEvade{{}, {{527, 529}}};
const VantorCombat::NodeSet VantorCombat::kVNCombatDoNotEvadePiranha{{}, {{445, 447}}};
// Choosing one of these nodes makes HandleSetNextMove reset and stop the streak timer.
const VantorCombat::NodeSet VantorCombat::kVNCombatIsLeap{{}, {{445, 447}}};
const VantorCombat::NodeSet VantorCombat::kVNCombatChildFlipOri{{346, 379, 380, 482, 540, 541, 543},
                                                                {{350, 352}, {355, 358}}};
