// The walking robot's figure: a skeleton of the bones its code reads (its
// body, neck and head, six legs of a hip and a four-bone chain, and the
// bones its turbines and its cannon hang from), posed at rest as it
// stands, and a model of boxes each held by one of those bones; and its
// beams' figure, a thin box running from the beam's start bone.
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero::robot {

// The robot's and the beams' skeletons.
romwriter::ChunkWriter RobotHierarchyLibrary(NameCrcFn crc);
romwriter::Geometry RobotModel(NameCrcFn crc, ColourContextFn colour);
romwriter::Geometry BeamModel(NameCrcFn crc, ColourContextFn colour);
// The skeletons' resource names, the beam's model and its end bones.
inline constexpr const char* kRobotSkeleton = "RobotArenaSkeleton";
inline constexpr const char* kBeamSkeleton = "RobotArenaBeamSkeleton";
inline constexpr const char* kBeamModel = "RobotArenaBeamModel";
inline constexpr const char* kBeamStartBoneName = "RobotArenaBeamStart";
inline constexpr const char* kBeamEndBoneName = "RobotArenaBeamEnd";

} // namespace samplehero::robot
