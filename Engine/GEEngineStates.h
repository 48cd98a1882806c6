// Phase word of the main loop, written before each phase of a frame. The
// values 0, 1 and 2 double as the three flush points of posted messages,
// with -1 for "the current one".
#pragma once

enum EngineStates_e : int {
    ENGINE_STATE_CURRENT_PHASE = -1,
    ENGINE_STATE_NONE = 0,
    ENGINE_STATE_FLUSH_PHASE_0 = 0,
    ENGINE_STATE_FLUSH_PHASE_1 = 1,
    ENGINE_STATE_FLUSH_PHASE_2 = 2,
    ENGINE_STATE_PACKAGES = 0x1,
    ENGINE_STATE_RESOURCES = 0x2,
    ENGINE_STATE_INPUT = 0x4,
    ENGINE_STATE_LOGIC = 0x8,
    ENGINE_STATE_GAMEOBJ = 0x10,
    ENGINE_STATE_REQUESTS = 0x20,
    ENGINE_STATE_PHYSICS = 0x40,
    ENGINE_STATE_GRAPHICS = 0x80,
    ENGINE_STATE_RENDER = 0x400,
    ENGINE_STATE_ZONES = 0x800,
    ENGINE_STATE_SAVEGAME = 0x2000,
    ENGINE_STATE_TERMINATE = 0x10000,
    ENGINE_STATE_MOVIES = 0x20000,
    ENGINE_STATE_POST_LOGIC = 0x100000,
};
