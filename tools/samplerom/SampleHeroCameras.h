// The game's camera rig in the hero's fixture levels: the camera manager,
// the holder that carries the upper screen's lens, the transition camera,
// and the hero's ground, jump and fall cameras, which his modules register
// as he moves. They follow him from behind; the camera stick orbits them.
#pragma once

#include <cstdint>
#include <vector>

#include "Gamelogic/Sample/SampleHeroCameraLayout.h"
#include "SampleStatue.h"
#include "support/writer/GameObjWriter.h"

namespace samplehero {

using NameCrcFn = uint32_t (*)(const char*);

// The rig's objects, placed before the hero so the manager is there when
// his first camera registers; his cameras rest at the pitch given (degrees
// down) and the ground camera ends a landing at its landing pitch.
std::vector<romwriter::GameObjRecord> CameraRig(NameCrcFn crc, float restPitch = cameras::kRestPitch,
                                                float landingPitch = cameras::kLandingPitch);
// The hero's traversal cameras (ledge run, web swing, crawl, web rush),
// for a level he crawls, swings, runs ledges and web-rushes in; placed
// with the rig.
std::vector<romwriter::GameObjRecord> TraversalCameras(NameCrcFn crc, float restPitch = cameras::kRestPitch);
// The wall idle's camera and the one a vent exit hands it, for a level
// whose vents lead onto walls; its logic classes are the wall idle's
// camera class and the jump camera's.
std::vector<romwriter::GameObjRecord> WallIdleCameras(NameCrcFn crc);
// The rush back's camera, for a level with rush-back targets; its logic
// class is the rush back's camera class.
romwriter::GameObjRecord WebRushBackCamera(NameCrcFn crc);
// A camera of the hero's orbit (he is its anchor) of the class given, by
// its name.
romwriter::GameObjRecord OrbitCamera(NameCrcFn crc, const char* name, const char* logicClass);
// The logic classes the rig runs.
std::vector<const char*> CameraRigClasses();
// The holder's skeleton: its root is the bone that carries the lens.
samplestatue::SkeletonNames CameraHolderSkeleton(NameCrcFn crc);

} // namespace samplehero
