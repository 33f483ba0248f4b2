// Fuzz target: the bitmap reader on arbitrary bytes, as a bitmap file and, past the 14 bytes
// a file header takes, as a DIB, the form of a module's bitmap resources.
// Uses the panel host's bitmap reader.
//
// Whatever the bytes, each form either gives a picture within the bounds with as many pixels
// as its size says, or says why not; it never reads past the bytes (the sanitizers watch).
#include <string>

#include "fuzz_input.h"
#include "host/render/bitmap.h"

using fuzz::check;

namespace {

void checkOne(bool read, const host::Bitmap& bitmap, const std::string& why) {
    using namespace host;
    if (read) {
        check(bitmap.width > 0 && bitmap.height > 0, "a picture read is not empty");
        check(bitmap.width <= largestBitmapSide && bitmap.height <= largestBitmapSide, "a picture within the sides' bound");
        check(uint64_t(bitmap.width) * uint64_t(bitmap.height) <= largestBitmapPixels, "a picture within the pixels' bound");
        check(bitmap.pixels.size() == size_t(bitmap.width) * size_t(bitmap.height), "a picture read is as large as it says");
    } else {
        check(!why.empty(), "a refused bitmap says why");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace host;
    Bitmap file, dib;
    std::string whyFile, whyDib;
    checkOne(decodeBmpFile(data, size, file, whyFile), file, whyFile);
    if (size >= 14) checkOne(decodeDib(data + 14, size - 14, dib, whyDib), dib, whyDib);
    return 0;
}
