// A cue answers its pad button's press; a cue marked for a carried person
// answers it only while the hero carries someone, which leaves the button
// to his attack the rest of the time.
#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIInput.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleHeroCue.h"

namespace SampleHeroCueTest_cpp {

namespace {

constexpr uint32_t kSlotY = 3;
constexpr uint32_t kSlotX = 2;
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

struct Pad {
    static inline uint32_t suiPressed = kNoSlot;
};

TEST(SampleHeroCueTest, ACarryingCueAnswersItsButtonOnlyWhileHeCarriesSomeone)
{
    struct Case {
        const char* what;
        uint32_t slotWord;
        uint32_t pressed;
        bool carrying;
        bool fires;
    };
    const Case cases[] = {
        {"plain cue, pressed", kSlotY, kSlotY, false, true},
        {"plain cue, pressed while carrying", kSlotY, kSlotY, true, true},
        {"plain cue, other button", kSlotY, kSlotX, false, false},
        {"carrying cue, pressed, nobody carried", kSlotY | SampleHeroCue::kWhileCarrying, kSlotY, false, false},
        {"carrying cue, pressed while carrying", kSlotY | SampleHeroCue::kWhileCarrying, kSlotY, true, true},
        {"carrying cue, other button while carrying", kSlotY | SampleHeroCue::kWhileCarrying, kSlotX, true, false},
        {"no slot", kNoSlot, kSlotY, true, false},
    };
    APIInput input{};
    input.FillNotInit();
    input.IsHWInputGamePadDown = [](uint32_t, uint32_t index, uint32_t) { return index == Pad::suiPressed; };
    APIInput* const previous = gpAPIInput;
    const uint8_t carriedBefore = PlayerData::smPlayerInfo.mbBackPackOn;
    gpAPIInput = &input;
    for (const Case& c : cases) {
        Pad::suiPressed = c.pressed;
        PlayerData::smPlayerInfo.mbBackPackOn = c.carrying ? 1 : 0;
        EXPECT_EQ(SampleHeroCue::IsPressed(c.slotWord), c.fires) << c.what;
    }
    PlayerData::smPlayerInfo.mbBackPackOn = carriedBefore;
    gpAPIInput = previous;
}

} // namespace

} // namespace SampleHeroCueTest_cpp
