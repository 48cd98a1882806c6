/*
 * Answers membership questions about combat nodes by testing one bit in a constant set, so a
 * lookup costs the same however many nodes a set holds.
 */
#include "Gamelogic/BaseVantor/Helper/CombatNodeSets.h"

namespace {

// The sets have 69 bytes, so listing a node of 552 or more would stop the build.
constexpr CombatNodeSets::NodeSet
    kCombatHelperInvalidArrayValue({1,   7,   8,   109, 110, 211, 212, 214, 215, 238, 239, 260, 261, 282, 283, 314,
                                    315, 336, 337, 339, 340, 343, 344, 375, 377, 398, 400, 405, 406, 411, 429, 431,
                                    432, 443, 444, 487, 488, 490, 491, 494, 495, 516, 517, 520, 521, 526});
constexpr CombatNodeSets::NodeSet kCombatHelperWRFinishers({}, {{451, 459}});
constexpr CombatNodeSets::NodeSet kCombatHelperWG({}, {{433, 438}});
// Both ends of a range belong to it: 211 is repeatable, 212 to 336 are not, 337 is again.
constexpr CombatNodeSets::NodeSet kRepeatableNodes({}, {{8, 211}, {337, 339}, {344, 398}, {400, 411}, {533, 546}});

} // namespace

bool CombatNodeSets::IsInvalidArrayValue(uint32_t node)
{
    return kCombatHelperInvalidArrayValue.Has(node);
}

bool CombatNodeSets::IsWebRushFinisher(uint32_t node)
{
    return kCombatHelperWRFinishers.Has(node);
}

bool CombatNodeSets::IsWebGrab(uint32_t node)
{
    return kCombatHelperWG.Has(node);
}

bool CombatNodeSets::IsRepeatable(uint32_t node)
{
    return kRepeatableNodes.Has(node);
}
