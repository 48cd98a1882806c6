/*
 * Builds camera objects for a screen: the pitch and position become a row matrix, and the object
 * then takes that matrix, a camera record and logic with its own arguments.
 */
#include "SampleView.h"

#include <cmath>

#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace sampleview {

namespace {

constexpr float kViewNear = 0.5f;
constexpr float kViewFar = 60.0f;
constexpr float kViewFov = 1.0f;

} // namespace

std::array<float, 16> PitchedView(float pitch, float x, float y, float z)
{
    const float c = std::cos(pitch), s = std::sin(pitch);
    // A positive pitch gives forward the row (0, -sin, cos), so it tips towards -y; at pitch 0 the
    // three axes are the identity.
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, x, y, z, 1};
}

romwriter::GameObjRecord CameraView(NameCrcFn crc, const char* name, uint32_t screen,
                                    const std::array<float, 16>& matrix)
{
    using namespace romwriter;
    GameObjRecord view = PlacedObject(crc(name), name, kNoNameHash, 0.0f, 0.0f, 0.0f);
    view.type = kGameObjCamera;
    view.matrix = matrix;
    view.typeRecord = CameraRecord(0, kViewNear, kViewFar, kViewFov, screen);
    GameObjLogic logic;
    logic.codeNameCrc = crc("SampleCamera");
    logic.paramBlock = ParamBlockChunk(crc(name), ArgsRecordWriter(crc("SampleCameraArgs")).U32(screen).Build());
    view.logic = logic;
    return view;
}

} // namespace sampleview
