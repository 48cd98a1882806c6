// The hero's hurt action lists: a hit of element 2 to 5 fires the list of
// its own element from the hero's arguments, a strong hit of another
// element the strong-hit list, any other hit none.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "support/writer/ParamBlockWriter.h"

namespace VantorHurtActionsTest_cpp {

namespace {

// The lists' places in the hero's arguments: elements 2, 3, 4 and 5, then
// the strong hit.
constexpr uint32_t kListOffsets[] = {140, 144, 148, 152, 156};
constexpr uint32_t kListCount = 5;
constexpr uint32_t kTargetBase = 0x7A460000;
constexpr uint32_t kActionType = 0xAC7;

// Hero arguments whose five lists each hold one action aimed at the object
// named kTargetBase + the list's number.
std::vector<uint32_t> HeroArgs()
{
    romwriter::ArgsRecordWriter writer(0x5EED);
    while (writer.Pos() < kListOffsets[0])
        writer.U32(0);
    for (uint32_t i = 0; i < kListCount; ++i)
        writer.U16(0).U16(1);
    std::vector<uint32_t> links;
    for (uint32_t i = 0; i < kListCount; ++i) {
        writer.PatchU16(kListOffsets[i], static_cast<uint16_t>(writer.Pos() - kListOffsets[i]));
        writer.U32(20).U32(kActionType).U32(1).U32(kTargetBase + i);
        links.push_back(writer.Pos());
        writer.U16(0).U16(0);
    }
    for (uint32_t i = 0; i < kListCount; ++i) {
        writer.PatchU16(links[i], static_cast<uint16_t>(writer.Pos() - links[i]));
        writer.U32(12).U32(kActionType + 1 + i).U32(1);
    }
    const romwriter::Bytes bytes = writer.Build();
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

} // namespace

TEST(VantorHurtActionsTest, EachHurtElementFiresItsOwnActionList)
{
    struct Case {
        uint32_t type;
        uint32_t element;
        int list;
    };
    const Case cases[] = {
        {0, 2, 0},
        {0, 3, 1},
        {0, 4, 2},
        {0, 5, 3},
        {VantorHurt::HIT_STRONG, 5, 3},
        {VantorHurt::HIT_STRONG, 1, 4},
        {VantorHurt::HIT_STRONG, 6, 4},
        {0, 1, -1},
        {0, 6, -1},
    };
    const std::vector<uint32_t> args = HeroArgs();
    for (const Case& c : cases) {
        FakeHeroWorld world;
        GameObjHandle targets[kListCount];
        for (uint32_t i = 0; i < kListCount; ++i) {
            GOGameObj* object = new GOGameObj(0, GAMEOBJ_BASE);
            object->flags |= GOGameObj::kFlagsFullyActive;
            gpGameObjMgrPtr->Register(object);
            targets[i] = object->GetHandle();
            gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, kTargetBase + i, targets[i]);
        }
        auto hero = std::make_unique<Vantor>(reinterpret_cast<const BaseArgs*>(args.data()));
        hero->Init();
        PlayerData::smHeroCombatStateFlags = 0x1;
        HitData hit;
        hit.type = c.type;
        hit.element = c.element;
        hit.damage = 10;
        hero->GetHurt().InflictDamage(hit);

        std::vector<GameObjHandle> reached;
        for (const auto& message : world.Of(TriggerUtil::kMsgDoAction))
            reached.push_back(message.to);
        const std::vector<GameObjHandle> expected =
            c.list < 0 ? std::vector<GameObjHandle>{} : std::vector<GameObjHandle>{targets[c.list]};
        EXPECT_EQ(reached, expected) << "type " << c.type << " element " << c.element;
    }
}

} // namespace VantorHurtActionsTest_cpp
