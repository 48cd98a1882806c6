// Kinds of animation a cue's slot plays; the procedural kinds have their
// own values after the built-in ones.
#pragma once

#include <cstdint>

enum AnimationType_e : uint8_t {
    ANIMTYPE_KF = 0,
    ANIMTYPE_KF_ADD = 1,
    ANIMTYPE_TREE = 2,
    ANIMTYPE_TRANSITION = 3,
    ANIMTYPE_PROC_BONE_TRACK = 4,
    ANIMTYPE_PROC_IK = 5,
    ANIMTYPE_PROC_BANKING = 7,
    ANIMTYPE_PROC_INERTIA = 8,
    ANIMTYPE_PROC_AUTO_ADD = 9,
    ANIMTYPE_PROC_AUTO_ADD_INERTIA = 10,
    ANIMTYPE_PROC_MULTI_BONE_TRACK = 12,
    ANIMTYPE_STATIC = 14,
    ANIMTYPE_PROC_USER = 15,
    ANIMTYPE_PROC_TRANSITION_BONE = 16,
    ANIMTYPE_PROC_PHONEME = 17,
    ANIMTYPE_PROC_TRANSITION = 18,
    ANIMTYPE_PROC_TRANSITION_AUTO = 19,
};
