// The image decoders behind Image::Load; not for the engine.
#pragma once

#include <cstddef>
#include <string>

class Image;
class InputStream;

namespace vorn_detail {

bool looksLikePng(unsigned char const* data, size_t size);
bool looksLikeJpeg(unsigned char const* data, size_t size);

// Each gives a new image, or null with the reason in `error`. The PNG decoder reads the
// stream from just after the file's eight signature bytes to the end of the image.
Image* decodePng(InputStream const& stream, std::string* error);
Image* decodeJpeg(unsigned char const* data, size_t size, std::string* error);

}  // namespace vorn_detail
