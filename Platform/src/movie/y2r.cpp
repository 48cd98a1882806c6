/*
 * Converts planar YUV 4:2:0 pictures to 24-bit RGB on the calling thread. Setters record formats,
 * sizes and memory in one process-wide state behind a mutex. StartConversion then checks the whole
 * set with IsConsistent and, if it fits together, runs Convert to the end before returning. The
 * session must be open and the planes and receive memory set before that call, in whatever order.
 * Only pointers are kept, so the memory behind them must stay valid until the conversion is done.
 */
#include "nn/y2r.h"

#include <algorithm>
#include <mutex>

#include "gpu/tiling.h"

namespace nn::y2r {

namespace {

constexpr uint32_t kUnitLines = gpu::kTileSide;
constexpr uint32_t kBytesPerPixel = 3;
constexpr uint32_t kMaxLineWidth = 1024;
constexpr uint32_t kMaxLines = 1024;

// One input plane. Lines start lineBytes + gap bytes apart; the gap bytes are skipped, not read.
struct Plane {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    int32_t lineBytes = 0;
    int32_t gap = 0;
};

struct State {
    std::mutex lock;
    bool open = false;
    InputFormat input = INPUT_YUV420_INDIV_8;
    OutputFormat output = OUTPUT_RGB_24;
    BlockAlignment alignment = BLOCK_LINE;
    uint32_t lineWidth = 0;
    uint32_t lines = 0;
    uint8_t alpha = 0xFF;
    Plane y, u, v;
    uint8_t* receive = nullptr;
    uint32_t receiveSize = 0;
    int32_t unitBytes = 0;
    int32_t receiveGap = 0;
};

// Built on first use. Callers hold lock while they touch the fields; the mutex is not recursive,
// so code holding it must not call a public function that locks.
State& Get()
{
    static State state;
    return state;
}

// Whether a plane of lines lines of lineBytes bytes fits its memory.
bool Fits(const Plane& plane, uint32_t lineBytes, uint32_t lines)
{
    if (plane.data == nullptr || plane.lineBytes != static_cast<int32_t>(lineBytes) || plane.gap < 0)
        return false;
    // The last line needs no gap after it: 240 lines of 400 bytes with a gap of 112 need 240 * 512
    // - 112 = 122768 bytes. With zero lines the subtraction would wrap, so callers rule that out
    // first.
    const uint64_t needed = uint64_t{lines} * (lineBytes + uint32_t(plane.gap)) - uint32_t(plane.gap);
    return needed <= plane.size;
}

uint8_t Clamp(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// BT.601 with studio-range luma, in 1/1024 steps.
void Convert(const State& s)
{
    const uint32_t unitStride = uint32_t(s.unitBytes) + uint32_t(s.receiveGap);
    const uint32_t yLine = s.lineWidth + uint32_t(s.y.gap);
    const uint32_t uLine = s.lineWidth / 2 + uint32_t(s.u.gap);
    const uint32_t vLine = s.lineWidth / 2 + uint32_t(s.v.gap);
    for (uint32_t row = 0; row < s.lines; ++row) {
        for (uint32_t x = 0; x < s.lineWidth; ++x) {
            // Luma 16 gives 0 and luma 235 gives (219 * 1192 + 512) >> 10 = 255; the 512 rounds to
            // nearest. Luma 255 would give 278 and luma below 16 goes negative, hence Clamp.
            const int c = (int{s.y.data[row * yLine + x]} - 16) * 1192;
            // Each chroma sample serves a block of two by two pixels, so both coordinates are
            // halved.
            const int d = int{s.u.data[(row / 2) * uLine + x / 2]} - 128;
            const int e = int{s.v.data[(row / 2) * vLine + x / 2]} - 128;
            const uint32_t at = s.alignment == BLOCK_8_BY_8 ? gpu::TiledOffset(x, row, unitStride, kBytesPerPixel)
                                                            : row * s.lineWidth * kBytesPerPixel + x * kBytesPerPixel;
            // Red comes first and takes its colour from V; blue comes third and takes it from U.
            s.receive[at] = Clamp((c + 1634 * e + 512) >> 10);
            s.receive[at + 1] = Clamp((c - 401 * d - 832 * e + 512) >> 10);
            s.receive[at + 2] = Clamp((c + 2066 * d + 512) >> 10);
        }
    }
}

bool IsConsistent(const State& s)
{
    if (!s.open || s.input != INPUT_YUV420_INDIV_8 || s.output != OUTPUT_RGB_24 || s.lineWidth == 0 ||
        s.lineWidth % kUnitLines != 0 || s.lineWidth > kMaxLineWidth || s.lines == 0 || s.lines > kMaxLines)
        return false;
    const uint32_t chromaLines = (s.lines + 1) / 2;
    if (!Fits(s.y, s.lineWidth, s.lines) || !Fits(s.u, s.lineWidth / 2, chromaLines) ||
        !Fits(s.v, s.lineWidth / 2, chromaLines))
        return false;
    const uint32_t units = (s.lines + kUnitLines - 1) / kUnitLines;
    if (s.receive == nullptr || s.unitBytes != static_cast<int32_t>(s.lineWidth * kUnitLines * kBytesPerPixel) ||
        s.receiveGap < 0)
        return false;
    // A tiled last unit must fit whole, since its tiles keep their full height even where the
    // picture ends inside them. Line output needs just the lines left: with units of 8, 20 lines
    // make 3 units, the last holding 4.
    const uint64_t lastUnit = s.alignment == BLOCK_8_BY_8
                                  ? uint64_t(s.unitBytes)
                                  : uint64_t{s.lines - (units - 1) * kUnitLines} * s.lineWidth * kBytesPerPixel;
    const uint64_t needed = uint64_t{units - 1} * (uint32_t(s.unitBytes) + uint32_t(s.receiveGap)) + lastUnit;
    return needed <= s.receiveSize;
}

} // namespace

bool Initialize()
{
    std::lock_guard guard(Get().lock);
    Get().open = true;
    return true;
}

// Settings and pointers survive closing, and Initialize does not reset them, so a reopened session
// starts from the earlier ones.
void Finalize()
{
    std::lock_guard guard(Get().lock);
    Get().open = false;
}

bool IsSessionOpen()
{
    std::lock_guard guard(Get().lock);
    return Get().open;
}

void StopConversion() {}

bool IsBusyConversion()
{
    return false;
}

void SetInputFormat(InputFormat format)
{
    std::lock_guard guard(Get().lock);
    Get().input = format;
}

void SetOutputFormat(OutputFormat format)
{
    std::lock_guard guard(Get().lock);
    Get().output = format;
}

void SetRotation(Rotation) {}

void SetBlockAlignment(BlockAlignment alignment)
{
    std::lock_guard guard(Get().lock);
    Get().alignment = alignment;
}

void SetTransferEndInterrupt(bool) {}

void SetInputLineWidth(uint16_t width)
{
    std::lock_guard guard(Get().lock);
    Get().lineWidth = width;
}

void SetInputLines(uint16_t lines)
{
    std::lock_guard guard(Get().lock);
    Get().lines = lines;
}

void SetStandardCoefficient(StandardCoefficient) {}

void SetAlpha(uint8_t alpha)
{
    std::lock_guard guard(Get().lock);
    Get().alpha = alpha;
}

void SetSendingY(const void* data, uint32_t size, int16_t lineBytes, int16_t gap)
{
    std::lock_guard guard(Get().lock);
    Get().y = {static_cast<const uint8_t*>(data), size, lineBytes, gap};
}

void SetSendingU(const void* data, uint32_t size, int16_t lineBytes, int16_t gap)
{
    std::lock_guard guard(Get().lock);
    Get().u = {static_cast<const uint8_t*>(data), size, lineBytes, gap};
}

void SetSendingV(const void* data, uint32_t size, int16_t lineBytes, int16_t gap)
{
    std::lock_guard guard(Get().lock);
    Get().v = {static_cast<const uint8_t*>(data), size, lineBytes, gap};
}

// unitBytes spans kUnitLines output lines, not one; StartConversion refuses a value other than
// lineWidth * kUnitLines * kBytesPerPixel.
void SetReceiving(void* data, uint32_t size, int16_t unitBytes, int16_t gap)
{
    std::lock_guard guard(Get().lock);
    State& s = Get();
    s.receive = static_cast<uint8_t*>(data);
    s.receiveSize = size;
    s.unitBytes = unitBytes;
    s.receiveGap = gap;
}

// Holds the lock throughout, so a setter on another thread blocks until the picture is done. When
// it returns false, the receive memory is untouched.
bool StartConversion()
{
    std::lock_guard guard(Get().lock);
    if (!IsConsistent(Get()))
        return false;
    Convert(Get());
    return true;
}

} // namespace nn::y2r
