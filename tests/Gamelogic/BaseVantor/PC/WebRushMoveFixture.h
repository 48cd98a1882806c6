// Fabricated rush data: a move block built from travel rows (each table's
// rows laid out one after another) and the animation channels of a travel
// (a linear distance ramp and a sine bump of height).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Main/Math/GLCurveArgs.h"

namespace webrushfixture {

// The block's fixed part (header, table words, cues, curve), then rows of
// this size (room for an air row's yaw window).
constexpr uint32_t kMoveBlockBytes = 72;
constexpr uint32_t kRowBytes = 60;
constexpr float kAnyElevation = 90.0f;
constexpr float kFarthest = 1000.0f;
constexpr float kfPi = 3.1415927f;

template <class T>
void Put(std::vector<uint8_t>& bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

struct Row {
    WebRushMoveParams::Table_e table;
    uint32_t cue;
    uint32_t channels = 0;
    uint32_t surfaceOrYaw = VantorWebRush::kSurfaceGround;
    float minDistance = 0.0f;
    float maxDistance = kFarthest;
    float elevation = 0.0f;
    float tolerance = kAnyElevation;
    float blend = 0.0f;
    float yawTolerance = 0.0f;
};

inline void PutRow(std::vector<uint8_t>& bytes, size_t at, const Row& row)
{
    Put(bytes, at, kRowBytes);
    Put(bytes, at + 12, row.elevation);
    Put(bytes, at + 16, row.tolerance);
    Put(bytes, at + 20, row.cue);
    Put(bytes, at + 24, row.blend);
    Put(bytes, at + 28, row.channels);
    Put(bytes, at + 32, row.minDistance);
    Put(bytes, at + 36, row.maxDistance);
    Put(bytes, at + 52, row.surfaceOrYaw);
    Put(bytes, at + 56, row.yawTolerance);
}

// The block with its rows (each table's rows keep their order in the list)
// and the progress curve's keys after them.
inline std::vector<uint8_t> MoveBlock(const std::vector<Row>& rows, const std::vector<CurveKey>& progress = {})
{
    std::map<uint32_t, std::vector<Row>> tables;
    for (const Row& row : rows)
        tables[row.table].push_back(row);
    const uint32_t keys = kMoveBlockBytes + static_cast<uint32_t>(rows.size()) * kRowBytes;
    const uint32_t size = keys + static_cast<uint32_t>(progress.size() * sizeof(CurveKey));
    std::vector<uint8_t> bytes(size, 0);
    const uint32_t header[] = {size, WebRushMoveParams::kTypeId, 1};
    std::memcpy(bytes.data(), header, sizeof(header));
    uint32_t at = kMoveBlockBytes;
    for (const auto& [table, list] : tables) {
        Put(bytes, table, static_cast<uint16_t>(at - table));
        Put(bytes, table + 2, static_cast<uint16_t>(list.size()));
        for (const Row& row : list) {
            PutRow(bytes, at, row);
            at += kRowBytes;
        }
    }
    const uint32_t curve = WebRushMoveParams::kProgressCurveOffset;
    Put(bytes, curve + 4, keys - curve - GLCurveArgs::kuiKeyOffsetBase);
    Put(bytes, curve + 8, static_cast<uint32_t>(progress.size()));
    for (size_t k = 0; k < progress.size(); ++k)
        Put(bytes, keys + k * sizeof(CurveKey), progress[k]);
    return bytes;
}

// A travel's channels over frames at rate: the distance from 0 to travel
// in equal steps, the height a sine bump peaking at bump halfway.
inline std::vector<uint8_t> TravelChannels(uint32_t frames, uint32_t rate, float travel, float bump)
{
    constexpr uint32_t kChannels = 2;
    const uint32_t table = AnimChannelHelper::kHeaderBytes + kChannels * AnimChannelHelper::kChannelBytes;
    const uint32_t channelBytes = frames * AnimChannelHelper::kFloatStride;
    std::vector<uint8_t> bytes(table + kChannels * channelBytes, 0);
    const uint32_t header[] = {AnimChannelHelper::kVersion, frames, rate, kChannels};
    std::memcpy(bytes.data(), header, sizeof(header));
    const uint32_t ids[kChannels] = {VantorWebRush::kDistanceChannel, VantorWebRush::kHeightChannel};
    for (uint32_t c = 0; c < kChannels; ++c) {
        const size_t entry = AnimChannelHelper::kHeaderBytes + c * AnimChannelHelper::kChannelBytes;
        Put(bytes, entry, ids[c]);
        Put(bytes, entry + 4, AnimChannelHelper::kFloatStride);
        Put(bytes, entry + 8, table + c * channelBytes);
    }
    for (uint32_t k = 0; k < frames; ++k) {
        const float share = static_cast<float>(k) / static_cast<float>(frames - 1);
        Put(bytes, table + k * AnimChannelHelper::kFloatStride, travel * share);
        Put(bytes, table + channelBytes + k * AnimChannelHelper::kFloatStride, bump * std::sin(share * kfPi));
    }
    return bytes;
}

} // namespace webrushfixture
