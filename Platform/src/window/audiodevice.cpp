// The default audio device over SDL. The DSP mixes on the audio thread at
// its own pace, as it always does; each mixed frame is pushed into a ring
// that SDL's callback drains at the device's pace. The device is opened at
// the DSP's rate and SDL converts to the hardware's.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <memory>

#include "host/audio_device.h"
#include "host/dsp.h"
#include "host/host.h"
#include "host/window.h"
#include "host_runtime.h"
#include "nn/snd.h"

namespace host {

namespace {

constexpr int kDeviceChannels = 2;
// Sample frames the device asks for at a time (about 16 ms at the DSP's rate).
constexpr uint16_t kDeviceBufferFrames = 512;
constexpr int kBytesPerStereoFrame = kDeviceChannels * int(sizeof(int16_t));

struct AudioDevice {
    SDL_AudioDeviceID id = 0;
    std::unique_ptr<AudioDeviceSink> sink;
};

// Opened and closed by the host entry's thread only.
AudioDevice& TheDevice()
{
    static AudioDevice* device = [] {
        SystemAllocationScope system;
        return new AudioDevice;
    }();
    return *device;
}

void PullFrames(void* userdata, Uint8* stream, int length)
{
    static_cast<AudioDeviceSink*>(userdata)->Pull(reinterpret_cast<int16_t*>(stream),
                                                  uint32_t(length / kBytesPerStereoFrame));
}

// ALSA's own error handler prints its failures on stderr ("ALSA lib ...",
// several lines with no sound card) before SDL gives up on the device; the
// game says in one line what it makes of that. The library is the one SDL
// opens, found by its name and kept open so that the handler stays;
// without it there is nothing to silence.
constexpr const char* kAlsaLibrary = "libasound.so.2";
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                  ...);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaErrors()
{
    void* library = dlopen(kAlsaLibrary, RTLD_NOW);
    if (library == nullptr)
        return;
    using SetHandler = int (*)(AlsaErrorHandler);
    auto setHandler = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (setHandler != nullptr)
        setHandler(IgnoreAlsaError);
}

void QuitAudio()
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

} // namespace

bool OpenAudioDevice(std::string& error)
{
    SystemAllocationScope system;
    AudioDevice& device = TheDevice();
    if (device.id != 0) {
        error = "the audio device is open already";
        return false;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SilenceAlsaErrors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    device.sink = std::make_unique<AudioDeviceSink>();
    SDL_AudioSpec wanted{};
    wanted.freq = nn::snd::NN_SND_SAMPLE_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kDeviceChannels;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = PullFrames;
    wanted.userdata = device.sink.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts the rate and format for the hardware.
    device.id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device.id == 0) {
        error = SDL_GetError();
        device.sink.reset();
        QuitAudio();
        return false;
    }
    AudioDeviceSink* sink = device.sink.get();
    Dsp().SetFrameObserver(
        [sink](const int16_t* samples, uint32_t frames, uint32_t channels) { sink->Push(samples, frames, channels); });
    SDL_PauseAudioDevice(device.id, 0);
    return true;
}

void CloseAudioDevice()
{
    SystemAllocationScope system;
    AudioDevice& device = TheDevice();
    if (device.id == 0)
        return;
    // Once the observer is gone no push is under way; closing the device
    // waits for its callback.
    Dsp().SetFrameObserver(nullptr);
    SDL_CloseAudioDevice(device.id);
    device.id = 0;
    if (device.sink->Underruns() != 0 || device.sink->FramesDropped() != 0)
        std::fprintf(stderr, "host: audio device: %llu underruns played as silence, %llu sample frames dropped\n",
                     static_cast<unsigned long long>(device.sink->Underruns()),
                     static_cast<unsigned long long>(device.sink->FramesDropped()));
    device.sink.reset();
    QuitAudio();
}

bool IsAudioDeviceOpen()
{
    return TheDevice().id != 0;
}

const AudioDeviceSink* AudioDeviceRing()
{
    return TheDevice().sink.get();
}

bool StartWindowSound()
{
    if (!Config().audioDevice || !IsWindowOpen())
        return false;
    std::string error;
    if (OpenAudioDevice(error))
        return true;
    std::fprintf(stderr, "game: no sound on the audio device: %s\n", error.c_str());
    return false;
}

} // namespace host
