// The fight course as the main package of a ROM of its own: a walled yard
// with a walkable mesh, the managers its enemies talk to, and two human
// thugs of the melee kind (the layout is in
// Gamelogic/Sample/SampleFightCourseLayout.h).
#pragma once

#include <cstdint>
#include <vector>

#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes FightCoursePackage(NameCrcFn crc, ColourContextFn colour);

// Where the yard's walls leave a gate: none, in the near wall (at its
// least z) or in the far wall.
enum YardGate_e { YARD_GATE_NONE, YARD_GATE_NEAR, YARD_GATE_FAR };

// The yard moved by an offset, added to another level: its pieces (with
// the gate asked for), its walkable mesh, the token,
// combat-slot and combat-table managers, the thugs (facing the far gate
// when it has one) with their parameter blocks, model and tree, and their
// logic classes. The level brings the
// pathfinding manager and a package controller that names the mesh.
void AddFightCourse(NameCrcFn crc, const romwriter::Vec3& by, YardGate_e gate, HeroCourse& course);

// What another level needs for a fight of its own, without the yard or
// its thugs: the managers the enemies talk to (those of tokens, combat
// slots and combat tables), the thug kind's parameter blocks (rooted at
// kThugRootParams), trees, clips and look, and the hero's combat data. The
// level places its enemies, then the list of what attackers aim at (named
// kMultiTargetManagerName, class "MultiTargetManager") after them.
void AddFightKit(NameCrcFn crc, HeroCourse& course);

// One thug of the kind (AddFightKit's), named and placed as the yard's
// thug of that index, moved by the offset, facing the near end.
romwriter::GameObjRecord FightThug(NameCrcFn crc, uint32_t index, const romwriter::Vec3& by,
                                   const samplestatue::SkeletonNames& skeleton);

// The thug kind's parameter root with other blocks (parameter blocks named
// as given; a null name keeps the thug kind's), for a kind of enemy that
// shares the rest of the thug kind's parameters: another animation list,
// table of hurt animations, or references block (ThugKindReferencesWith).
struct ThugKindBlocks {
    const char* animations = nullptr;
    const char* hurtAnimations = nullptr;
    const char* references = nullptr;
};
romwriter::Bytes ThugKindRootWith(NameCrcFn crc, const ThugKindBlocks& blocks);
// The thug kind's references block naming other bones and physics blocks,
// for a kind of enemy with a body of its own.
romwriter::Bytes ThugKindReferencesWith(NameCrcFn crc, const char* bones, const char* physics);
// The thug kind's bones block naming another key primitive.
romwriter::Bytes ThugKindBonesWith(NameCrcFn crc, const samplestatue::SkeletonNames& skeleton,
                                   const char* keyPrimitive);
// The thug kind's table of hurt animations with the cue given in place of
// the slump after a blow that does not fell him.
romwriter::Bytes HurtAnimsBlockWith(NameCrcFn crc, const char* afterBlowCue);

// The level's music: its bank (exploring, then combat), a music manager
// holding the level's state group (exploring from the start), and a
// launcher that starts the music as the level is set up.
void AddLevelMusic(NameCrcFn crc, HeroCourse& course);

// The action that starts the level's music, for a level whose hero's
// spawn stands in for its respawn: the launcher's set-up there comes
// before he is respawned, and starts nothing.
SpawnAction LevelMusicStart();

// A zone that turns the level's music (AddLevelMusic's) to combat as the
// hero walks in.
romwriter::GameObjRecord CombatMusicZone(NameCrcFn crc, const char* name, const machinery::Area& area);

// A package controller's arguments that hand the pathfinding manager the
// meshes of the level's environment named (no occluders, no action lists).
romwriter::Bytes PackageControllerArgs(NameCrcFn crc, const std::vector<uint32_t>& meshNames);

} // namespace samplehero
