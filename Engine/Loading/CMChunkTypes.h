// Top-level chunk types of package files: the index of a chunk's loader in
// the loader registry.
#pragma once

enum CMChunkTypes_e : unsigned int {
    CM_CHUNK_NONE = 0,
    CM_CHUNK_GAMEOBJS = 4,
    CM_CHUNK_PACKAGE_HEADER = 17,
    CM_CHUNK_LANGUAGE_MAP = 25,
    CM_CHUNK_DISCARDABLE = 38,
    CM_CHUNK_PACKAGES_INFO = 56,
    CM_CHUNK_COUNT = 75,
};
