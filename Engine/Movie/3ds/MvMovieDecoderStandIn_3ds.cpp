/*
 * Plays the part of a movie decoder without decoding: a new object is either handed to an
 * observer, which scripts its public fields, or becomes a black picture with a configured length.
 * The constructor chooses between the two. Observer and pass hook are file-wide, so the observer
 * must be set before the decoder it is meant for is made. ExecuteDecoding and GetVideoFrame share
 * muiFlags, where either can mark the movie finished.
 */
#include "Engine/Movie/3ds/MvMovieDecoderStandIn.h"

#include <cstring>

#include "Engine/3ds/GEEngineMgrImp.h"
#include "Engine/Graphics/GRTextureStandIn.h"
#include "Engine/Movie/3ds/MVColourConversionStandIn.h"
#include "host/host.h"
#include "nn/fs.h"

namespace {

constexpr uint32_t kPlaceholderWidth = 400;
constexpr uint32_t kPlaceholderHeight = 240;
constexpr uint32_t kPlaceholderTextureWidth = 512;
constexpr char kRomPrefix[] = "ROM:";

MvMovieDecoder::Observer spObserver = nullptr;
void* spObserverCookie = nullptr;
MvMovieDecoder::Observer spPassHook = nullptr;
void* spPassCookie = nullptr;

// The black picture every placeholder shows.
unsigned char sBlackFrame[kPlaceholderTextureWidth * kPlaceholderHeight * 3];

// Rounds up: 400 gives 512, 240 gives 256 and 0 gives 1. The stop at 0x80000000 keeps the shift
// from reaching zero and looping for ever.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result != 0x80000000u)
        result <<= 1;
    return result;
}

// Whether the card holds the file, asked without the fatal-error stop.
bool IsOnCard(const char* path)
{
    char16_t wide[MvMovieDecoder::kPathSize + sizeof kRomPrefix];
    const size_t prefix = sizeof kRomPrefix - 1;
    const size_t length = std::strlen(path);
    // The array has 265 entries; prefix and terminator leave room for 260 path characters. An
    // empty path counts as missing.
    if (length == 0 || prefix + length + 1 > sizeof wide / sizeof wide[0])
        return false;
    for (size_t i = 0; i < prefix; ++i)
        wide[i] = static_cast<unsigned char>(kRomPrefix[i]);
    for (size_t i = 0; i <= length; ++i)
        wide[prefix + i] = static_cast<unsigned char>(path[i]);
    GEEngineMgrImp::smFileSystemCS.Enter();
    nn::fs::FileInputStream file;
    const bool found = file.TryInitialize(wide).IsSuccess();
    file.Finalize();
    GEEngineMgrImp::smFileSystemCS.Leave();
    return found;
}

} // namespace

void MvMovieDecoder::SetObserver(Observer observer, void* cookie)
{
    spObserver = observer;
    spObserverCookie = cookie;
}

void MvMovieDecoder::SetPassHook(Observer hook, void* cookie)
{
    spPassHook = hook;
    spPassCookie = cookie;
}

void MvMovieDecoder::StaticInit()
{
    MVColourConversionStandIn::OpenSession();
}

void MvMovieDecoder::StaticTerminate()
{
    MVColourConversionStandIn::CloseSession();
}

MvMovieDecoder::MvMovieDecoder(const char* path, bool loop, RZBinaryData* resource)
    : mbLoop(loop), mpResource(resource)
{
    if (path != nullptr) {
        std::strncpy(mszPath, path, kPathSize - 1);
        mszPath[kPathSize - 1] = '\0';
    }
    // With an observer set, the file is not looked for, and the fields keep their defaults unless
    // the observer changes them.
    if (spObserver != nullptr) {
        spObserver(this, spObserverCookie);
        return;
    }
    InitPlaceholder();
}

void MvMovieDecoder::InitPlaceholder()
{
    if (mpResource == nullptr && !IsOnCard(mszPath)) {
        mbFailed = true;
        return;
    }
    mbBuffered = true;
    mbFirstFrameReady = true;
    muiDurationUs = static_cast<uint64_t>(host::Config().moviePlaceholderSeconds * 1e6);
    muiPictureWidth = kPlaceholderWidth;
    muiPictureHeight = kPlaceholderHeight;
    mpFrame = sBlackFrame;
}

bool MvMovieDecoder::ExecuteDecoding(MvMovieSound*, MvMovieSound*)
{
    ++muiPasses;
    bool progress = mbProgress;
    // Progress and flags are read before the hook runs, so what the hook changes in them counts
    // from the next pass.
    const uint32_t flags = muiFlags.load();
    if (flags & kFlagFinished) {
        progress = false;
    } else if (flags & kFlagStopRequested) {
        muiFlags.fetch_or(kFlagFinished);
        progress = false;
    }
    if (spPassHook != nullptr)
        spPassHook(this, spPassCookie);
    return progress;
}

void* MvMovieDecoder::GetVideoFrame(uint32_t loop, float time)
{
    muiAskedLoop = loop;
    mfAskedTime = time;
    // A looping movie, or one of length zero, does not end here. With a length of 2000000, a
    // request at 2.0 seconds finishes the movie but still gets the picture.
    if (!mbLoop && muiDurationUs != 0 && static_cast<double>(time) * 1e6 >= static_cast<double>(muiDurationUs))
        muiFlags.fetch_or(kFlagFinished);
    return mpFrame;
}

void MvMovieDecoder::InitMovieAudio(uint32_t index)
{
    muiAudioInitMask |= 1u << (index & 31);
}

bool MvMovieDecoder::GetAudioData(void*, uint32_t, unsigned char*&, uint32_t&, uint32_t& size)
{
    size = 0;
    return false;
}

GRTexture* MvMovieDecoder::CreateMovieTexture()
{
    GRTexture* texture = new GRTexture;
    if (texture == nullptr)
        return nullptr;
    const uint32_t width = NextPowerOfTwo(muiPictureWidth);
    CMTextureHeader3DS header;
    header.muiWidth = static_cast<uint16_t>(width);
    header.muiHeight = static_cast<uint16_t>(NextPowerOfTwo(muiPictureHeight));
    header.mucLevelCount = 1;
    header.mucPixelFormat = 1;
    // For 400 by 240 the header says 512 by 256, while the size covers 240 lines: 512 * 240 * 3 =
    // 368640 bytes, as in sBlackFrame.
    texture->SetTextureHeader(header, width * muiPictureHeight * 3);
    return texture;
}
