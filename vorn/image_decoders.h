// The image decoders behind Image::Load; not for the engine.
#pragma once

#include <cstddef>
#include <string>

class Image;

namespace vorn_detail {

bool looksLikePng(unsigned char const* data, size_t size);
bool looksLikeJpeg(unsigned char const* data, size_t size);

// Each gives a new image, or null with the reason in `error`.
Image* decodePng(unsigned char const* data, size_t size, std::string* error);
Image* decodeJpeg(unsigned char const* data, size_t size, std::string* error);

}  // namespace vorn_detail
