// The wire format of the live panel's channel: picture messages (what a view shows, whole or
// as the areas that changed, their pixels deflated in one stream) and the fast PNG writer the
// picture route uses.
//
// A picture message, little-endian:
//   u8 'P', u8 flags (1: a whole picture, geometry new; 2: the gauge shows no picture),
//   u16 view id, i32 origin x, i32 origin y, u32 width, u32 height (the picture in gauge
//   coordinates), u32 update number, u16 area count,
//   then per area: i32 x, i32 y (gauge coordinates), u16 width, u16 height,
//   then the RGBA rows of every area in that order, top-down, as one raw deflate stream: one
//   stream to inflate per message, however many areas it has.
// Uses: render/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/render/image.h"

namespace host::live {

constexpr uint8_t wholeFlag = 1, goneFlag = 2;

// A picture message's header alone (a picture gone says so with no areas).
std::string pictureHeader(uint8_t flags, int viewId, const Image& image, long tick, size_t areas);
// A picture message: the header, the areas (each inside the picture) and their pixels.
std::string pictureMessage(uint8_t flags, int viewId, const Image& image, long tick, const std::vector<Rect>& areas);
// What a refresh redrew, narrowed to the pixels that differ from what the pages have; `shown`
// takes every change as it is found.
std::vector<Rect> changedAreas(const std::vector<Rect>& redrawn, const Image& now, Image& shown);

// A PNG file of the picture, written fast (deflate at its quickest).
std::string fastPng(const Image& image);
// The RGBA pixels of areas of the picture (gauge coordinates, each inside it), one after the
// other, as one raw deflate stream (no header), as the page's channel carries them.
std::string deflatedAreas(const Image& image, const std::vector<Rect>& areas);
// A tag for a picture's pixels: 64-bit FNV-1a taken 8 bytes a step.
uint64_t pictureTag(const uint8_t* data, size_t size, uint64_t h = 14695981039346656037ull);

}  // namespace host::live
