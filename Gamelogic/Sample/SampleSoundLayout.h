// The sounds of the sample ROM, shared by the sample ROM (which writes the
// banks: media, samples and events) and the sample logic that plays them:
// the event names (each event's id is its name's CRC), the bone the
// statue's sway sounds at, the label of the bow's marker, and the music's
// state group, values and tempo.
#pragma once

namespace samplesound {

// The street: the statue's looping hum, its bow's chime, a crate's thud.
inline constexpr const char* kSwayEvent = "StatueSwayHum";
inline constexpr const char* kBowEvent = "StatueBowChime";
inline constexpr const char* kImpactEvent = "CrateImpact";
// The street's bells, rung once by each statue as the street comes into
// play: a streamed sound. A peal of bells struck one after another, each
// sounding its pitch and, louder than any other sound of the street there,
// an overtone at kBellOvertone times it.
inline constexpr const char* kBellsEvent = "StreetBells";
inline constexpr float kBellPitches[] = {784.0f, 659.0f, 587.0f, 523.0f};
inline constexpr float kBellStrikeInterval = 0.6f;
inline constexpr float kBellOvertone = 2.4f;
// The bone of the statue's skeleton the sway hums at: the joint its upper
// column sways about. The joint stays in place while the column turns, so
// the hum's place does not depend on the sway's phase, which the length of
// the level's first frames (real loading time) shifts a little from run to
// run: the crown's would, and the mix with it.
inline constexpr const char* kSwayBone = "Tip";
// The cue point of the chime where the statue is bent furthest.
inline constexpr const char* kBowMarker = "BowDeepest";

// The hero's courses: a step on any ground material, a landing.
inline constexpr const char* kFootstepEvent = "HeroFootstep";
inline constexpr const char* kLandingEvent = "HeroLanding";

// A level's music: the event that starts it, the state group that picks
// what it plays, and the group's two values.
inline constexpr const char* kMusicEvent = "LevelMusic";
inline constexpr const char* kMusicStateGroup = "LevelMusicState";
inline constexpr const char* kExploreState = "MusicExplore";
inline constexpr const char* kCombatState = "MusicCombat";
// Its tempo: a bar of four beats lasts two seconds.
inline constexpr float kMusicTempo = 120.0f;
inline constexpr unsigned kMusicBeatsPerBar = 4;

} // namespace samplesound
