// Types of game objects; type T owns the manager's list T - 257.
#pragma once

enum GameObjectTypes_e : unsigned short {
    GAMEOBJ_BASE = 257,
    GAMEOBJ_3DOBJ = 258,
    GAMEOBJ_EMITTER = 259,
    GAMEOBJ_LIGHT = 260,
    GAMEOBJ_CAMERA = 261,
    GAMEOBJ_ZONE = 262,
    GAMEOBJ_SPLINE = 263,
    GAMEOBJ_GRAPH = 264,
    // Any type, in queries.
    GAMEOBJ_ALL = 265,
};
