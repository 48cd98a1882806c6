// The second destroyer's arena as the main package of a ROM of its own: a
// floor round the origin, the boss with its argument record, animation
// sets, bones and tree, its three cores and the pads they are carried to,
// the game's HUD with the boss's health bar, the hero with his fight data,
// and the zones that stand in for the level's triggers (the layout is in
// Gamelogic/Sample/SampleBossArenaDestroyerLayout.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaDestroyerPackage(NameCrcFn crc, ColourContextFn colour);

// The pieces of a boss arena that the destroyers' arenas share.
namespace arena {

// The action that sets a relay off (any action does).
inline constexpr uint32_t kRelayCue = 1;
inline constexpr const char* kTimerClass = "TimerTrigger";
inline constexpr const char* kDirectorClass = "BossCameraDirector";
inline constexpr const char* kHealthManagerClass = "HealthManager";

// One action at the object named: its type and the word of its record.
struct Action {
    uint32_t target;
    uint32_t type;
    uint32_t word = 0;
};

// An action list as a record's fields point at it: the elements, each
// linking to its record, then the records.
romwriter::Bytes ActionList(uint32_t actionArgsType, const std::vector<Action>& actions);

// An argument record of the type named up to its end: fixed words at
// their offsets, then the records and lists the reference fields point at
// (u16 offset from the field, u16 count).
class ArgsWriter {
public:
    ArgsWriter(NameCrcFn crc, const char* type, size_t end) : mCrc(crc), mType(type), mEnd(end) {}

    void Word(size_t field, uint32_t value) { mWords[field] = value; }
    void Float(size_t field, float value);
    void Name(size_t field, const char* name) { mWords[field] = mCrc(name); }
    void Tail(size_t field, uint16_t count, romwriter::Bytes bytes);
    void Actions(size_t field, const std::vector<Action>& actions);
    NameCrcFn Crc() const { return mCrc; }

    romwriter::Bytes Build() const;

private:
    struct TailRecord {
        size_t field;
        uint16_t count;
        romwriter::Bytes bytes;
    };
    NameCrcFn mCrc;
    const char* mType;
    size_t mEnd;
    std::map<size_t, uint32_t> mWords;
    std::vector<TailRecord> mTails;
};

// An action that sets off the relay named.
Action RelayCue(NameCrcFn crc, const char* relay);
// A timer, stopped until started, that fires the actions given when its
// time is up.
romwriter::GameObjRecord Timer(NameCrcFn crc, const char* name, float seconds, const std::vector<Action>& actions);
// The camera director that turns the hero's camera towards the boss once
// the player has left it alone (the arena brings none of its own cameras
// or distance curves, so the hero's keep theirs).
romwriter::GameObjRecord CameraDirector(NameCrcFn crc, const char* name, const char* boss);
// The hero's health.
romwriter::GameObjRecord HealthManager(NameCrcFn crc, const char* name);

} // namespace arena

} // namespace samplehero
