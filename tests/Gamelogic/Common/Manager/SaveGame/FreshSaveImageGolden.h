// The non-zero bytes of a freshly constructed save image, kept apart from
// the code that writes it. Offsets are within a slot; a run repeats count
// times, stride bytes apart. Every byte not listed is zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct GoldenRun {
    size_t offset;
    size_t stride;
    size_t count;
    std::initializer_list<uint8_t> bytes;
};

// The image header: version 18, size 64500.
inline const GoldenRun kGoldenHeader[] = {
    {0, 0, 1, {0x12, 0x00, 0x00, 0x00, 0xF4, 0xFB, 0x00, 0x00}},
};

inline const GoldenRun kGoldenSlot[] = {
    {0, 0, 1, {0x01}},                                                    // empty
    {24, 4, 3, {0x00, 0x00, 0x80, 0x3F}},                                 // three volumes 1.0
    {44, 0, 1, {0x01, 0x01}},                                             // map rotating, gyroscope
    {48, 4, 2, {0x01}},                                                   // checkpoint level and section 1
    {60, 4, 2, {0x01}},                                                   // difficulty 1, dungeon 1
    {404, 8, 200, {0xFF, 0xFF, 0xFF, 0xFF}},                              // free collectible entries
    {5096, 0, 1, {0x00, 0x10, 0x00, 0x00, 0xD4, 0x00, 0x00, 0x00, 0xAA}}, // blocked upgrades
    {5108, 0, 1, {0x01}},                                                 // last checkpoint dungeon
    {5164, 20, 400, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x01}},          // checkpoint refs
    {13164, 0, 1, {0x01}},                                                // streaming section
    {13168, 0, 1, {0xFF, 0xFF, 0xFF, 0xFF}},                              // no section ready
    {13198, 0, 1, {0x01}},                                                // first suit unlocked
    {13302, 0, 1, {0x01}},                                                // first suit viewed
    {13380, 0, 1, {0x04}},                                                // power state
    {13400, 0, 1, {0x01}},                                                // vigilante level
    {13414, 0, 1, {0x0A}},                                                // action points
    {21248, 8, 30, {0x01}},                                               // photo levels 1
};
