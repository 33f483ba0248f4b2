// Fuzz target: the WAVE resource reader on arbitrary bytes.
// Uses the sound reader (compiled in), the platform stand-ins and their controls.
//
// The WAVE resource reader on arbitrary bytes. The image lies in a heap block of
// exactly its size, so any read past it is reported. The walk is checked against a plain second
// reading of the same rules; the resource look-up through the resource stand-in must agree with
// it and set soundStatus as documented; and a buffer made from an accepted image through the
// DirectSound stand-in must take exactly the sample bytes, also after a loss. Input: one byte
// saying which outputs are wanted, then the image.
#include <cstring>
#include <memory>

#include "frame/frame.h"
#include "fuzz_input.h"
#include "resource_table.h"
#include "sound/wave.h"
#include "sound_control.h"

// The reader's module globals, which a module's frame and player would own.
namespace frame {
ModuleInstance moduleInstance = nullptr;
}
int32_t soundStatus = 0;

namespace {

uint32_t word(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// The chunk walk read once more from its rules, step by step as they are written: the first
// "fmt " (14 bytes or more, else the walk fails) and the first "data" win; a data chunk is
// taken while a wanted address or length is still empty (a zero length stays empty); the walk
// ends at the chunk that leaves nothing wanted empty (a data chunk ends it once the format is
// found or not wanted, even with a zero length); chunks are padded to even sizes; and nothing
// may lie past the image.
struct Walk {
    bool ok = false;
    const uint8_t* format = nullptr;
    const uint8_t* samples = nullptr;
    uint32_t length = 0;
};

Walk referenceWalk(const uint8_t* image, uint64_t size, bool wantFormat, bool wantSamples, bool wantLength) {
    Walk w;
    if (size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) return w;
    uint64_t end = 8 + uint64_t(word(image + 4));
    auto dataStillEmpty = [&] { return (wantSamples && !w.samples) || (wantLength && w.length == 0); };
    for (uint64_t at = 12; at < end;) {
        if (at + 8 > size) return w;
        uint32_t chunkSize = word(image + at + 4);
        if (at + 8 + chunkSize > size) return w;
        const uint8_t* contents = image + at + 8;
        if (std::memcmp(image + at, "fmt ", 4) == 0 && wantFormat && !w.format) {
            if (chunkSize < 14) return w;
            w.format = contents;
            if (!dataStillEmpty()) {
                w.ok = true;
                return w;
            }
        } else if (std::memcmp(image + at, "data", 4) == 0 && dataStillEmpty()) {
            if (wantSamples) w.samples = contents;
            if (wantLength) w.length = chunkSize;
            if (!wantFormat || w.format) {
                w.ok = true;
                return w;
            }
        }
        at += 8 + ((uint64_t(chunkSize) + 1) & ~uint64_t(1));
    }
    return w;
}

using fuzz::check;

unsigned char moduleStandIn;  // its address names the fake module whose resource the image is
constexpr uint16_t waveId = 9001;

IDirectSound* device() {
    static IDirectSound* d = [] {
        IDirectSound* made = nullptr;
        DirectSoundCreate(nullptr, &made, nullptr);
        return made;
    }();
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    uint8_t wanted = in.byte();
    size_t imageSize;
    const uint8_t* bytes = in.rest(imageSize);
    // A block of exactly the image's size, never null (an empty resource still has an address).
    std::unique_ptr<uint8_t[]> image(new uint8_t[imageSize]);
    if (imageSize) std::memcpy(image.get(), bytes, imageSize);
    const uint8_t* base = image.get();
    const uint8_t* end = base + imageSize;

    bool wantFormat = wanted & 1, wantSamples = wanted & 2, wantLength = wanted & 4;
    if (!wantFormat && !wantSamples && !wantLength) wantFormat = wantSamples = wantLength = true;
    const WAVEFORMATEX* format = nullptr;
    const void* samples = nullptr;
    uint32_t length = 0;
    bool ok = parseWaveImage(base, uint32_t(imageSize), wantFormat ? &format : nullptr,
                             wantSamples ? &samples : nullptr, wantLength ? &length : nullptr);

    Walk ref = referenceWalk(base, imageSize, wantFormat, wantSamples, wantLength);
    check(ok == ref.ok, "the walk's result differs from its rules");
    if (ok) {
        check(reinterpret_cast<const uint8_t*>(format) == ref.format, "format address");
        check(samples == ref.samples, "sample address");
        check(length == ref.length, "sample length");
        if (format) check(reinterpret_cast<const uint8_t*>(format) + 14 <= end, "format record past the image");
        if (samples && wantLength)
            check(static_cast<const uint8_t*>(samples) + length <= end, "samples past the image");
    }

    // The same image as the module's "WAVE" resource, found through the resource stand-in.
    NativeResource resource{waveId, 0, "WAVE", base, uint32_t(imageSize)};
    NativeResourceTable table{&resource, 1};
    platformRegisterResources(&moduleStandIn, &table);
    frame::moduleInstance = &moduleStandIn;

    soundStatus = 0;
    const WAVEFORMATEX* foundFormat = nullptr;
    const void* foundSamples = nullptr;
    uint32_t foundLength = 0;
    bool found = findWaveResource(&moduleStandIn, waveId, &foundFormat, &foundSamples, &foundLength);
    Walk full = referenceWalk(base, imageSize, true, true, true);
    check(found == full.ok, "findWaveResource differs from the walk");
    check(soundStatus == (found ? 0 : 2), "findWaveResource status");
    check(!findWaveResource(&moduleStandIn, waveId + 1, nullptr, nullptr, nullptr) && soundStatus == 4,
          "a missing id must give status 4");

    // A buffer made from it holds exactly the samples; after a loss the refill puts them back.
    // The DirectSound stand-in reads a whole wave format record (16 bytes, 18 when not PCM)
    // where the reader accepts 14, so a short format chunk at the very end of an image makes
    // it read past the image (kept in regressions/wave, replayed by the normal tests). While
    // fuzzing, such images stop here so the search goes on past that known finding.
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
    if (found && reinterpret_cast<const uint8_t*>(foundFormat) + sizeof(WAVEFORMATEX) > end) {
        platformUnregisterResources(&moduleStandIn);
        return 0;
    }
#endif
    soundStatus = 0;
    if (IDirectSoundBuffer* buffer = createWaveBuffer(device(), waveId)) {
        check(found, "a buffer was made from a rejected image");
        PlatformSoundCounts before;
        platformSoundGetCounts(&before);
        platformSoundLoseBuffers();
        // The refill looks for the samples only, so an empty data chunk ahead of the format
        // ends its walk where the creation's walked on: such an image is made but not refilled.
        Walk samplesOnly = referenceWalk(base, imageSize, false, true, true);
        bool refilled = refillWaveBuffer(buffer, waveId);
        check(refilled == (samplesOnly.ok && samplesOnly.length != 0), "the refill differs from its walk");
        PlatformSoundCounts after;
        platformSoundGetCounts(&after);
        check(after.overruns == 0, "bytes written past the locked part");
        buffer->Release();
    } else {
        check(!found || soundStatus == 20 || soundStatus == 30, "createWaveBuffer status");
        check(found || soundStatus == 12, "createWaveBuffer status of a rejected image");
    }
    platformUnregisterResources(&moduleStandIn);
    return 0;
}
