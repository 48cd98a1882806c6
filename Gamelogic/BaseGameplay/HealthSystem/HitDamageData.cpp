/*
 * Carries the damage settings of an attack from a packed argument block to the front of a HitData,
 * leaving the hit's code, flags, handles and vectors as the caller set them.
 */
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"

#include "Gamelogic/Main/Math/DDT.h"

void HitDamageData::FillFrom(const ParamDescBlocks::HitDamageArgs& args)
{
    // Each field's present value is the fallback, so a short record leaves it unchanged.
    type = args.ReadField<uint32_t>(kHitTypeOffset, type);
    element = args.ReadField<uint32_t>(kHitElementOffset, element);
    setting1 = args.ReadField<uint32_t>(kSetting1Offset, setting1);
    setting2 = args.ReadField<float>(kSetting2Offset, setting2);
    setting3 = args.ReadField<uint32_t>(kSetting3Offset, setting3 ? 1u : 0u) != 0;
    damage = DDT::GetVar(args.mDamage, args, 0);
}

void HitDamageData::CopyTo(HitData& hit) const
{
    hit.type = type;
    hit.element = element;
    hit.setting1 = setting1;
    hit.setting2 = setting2;
    hit.setting3 = setting3;
    hit.damage = damage;
}
