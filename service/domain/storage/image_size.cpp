/*
 * Identifies a picture from the first bytes of a file and reads its width and height without
 * decoding the pixels. read_image_info matches the leading signature and hands the bytes to one
 * reader per format: libpng and libjpeg read only the header and recover from their errors through
 * setjmp/longjmp, WebP uses WebPGetInfo, and GIF is read directly from its screen descriptor. Each
 * of the four readers rejects a side outside 1..kMaxSide, and a damaged or truncated header gives
 * nothing rather than an error.
 */
#include "domain/storage/image_size.hpp"

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>

namespace quorvel::domain::storage {

namespace {

// Upper bound in pixels for either side; the PNG reader also compares against it before casting
// its unsigned values to int.
constexpr int kMaxSide = 100000;

// A zero or negative side, as a damaged header may give, is refused as well as an oversized one.
bool sane(int width, int height) { return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide; }

// Read cursor over the in-memory bytes handed to libpng; offset moves forward with each read the
// library makes.
struct PngSource {
  const unsigned char* data;
  std::size_t size;
  std::size_t offset;
};

// libpng's read callback: a request past the end calls png_error, which longjmps back to
// png_info's setjmp, so a cut-off head ends as "no picture" and no bytes beyond size are copied.
void png_read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (source->size - source->offset < length) png_error(png, "truncated");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

// Silences libpng warnings; errors still jump through png_jmpbuf.
void png_quiet_warning(png_structp, png_const_charp) {}

std::optional<ImageInfo> png_info(std::string_view head) {
  PngSource source{reinterpret_cast<const unsigned char*>(head.data()), head.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, png_quiet_warning);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  // Changed between setjmp and a possible longjmp, so kept out of registers.
  volatile png_uint_32 width = 0, height = 0;
  volatile bool read = false;
  // setjmp returns 0 on the first pass and nonzero after png_error jumps back, which skips to the
  // cleanup with read still false; a missing info struct skips the read too.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &source, png_read_from_memory);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    read = true;
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  // Compared while still unsigned, so a width above INT_MAX cannot turn negative in the cast that
  // follows.
  if (!read || width > static_cast<png_uint_32>(kMaxSide) || height > static_cast<png_uint_32>(kMaxSide)) return std::nullopt;
  if (!sane(static_cast<int>(width), static_cast<int>(height))) return std::nullopt;
  return ImageInfo{"image/png", static_cast<int>(width), static_cast<int>(height)};
}

// manager must come first: libjpeg keeps a pointer to it, and jpeg_fail casts that pointer back to
// the whole struct to reach jump.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg's error_exit must not return, so it jumps back to jpeg_info's setjmp with the value 1.
void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void jpeg_quiet(j_common_ptr, int) {}

std::optional<ImageInfo> jpeg_info(std::string_view head) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_fail;
  errors.manager.emit_message = jpeg_quiet;
  volatile int width = 0, height = 0;
  volatile bool read = false;
  if (setjmp(errors.jump) == 0) {
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(head.data()), static_cast<unsigned long>(head.size()));
    // With TRUE the call asks for an image header; any other result leaves read false.
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
      width = static_cast<int>(info.image_width);
      height = static_cast<int>(info.image_height);
      read = true;
    }
  }
  // Runs on both paths, after a jump as well as after a normal read.
  jpeg_destroy_decompress(&info);
  if (!read || !sane(width, height)) return std::nullopt;
  return ImageInfo{"image/jpeg", width, height};
}

std::optional<ImageInfo> webp_info(std::string_view head) {
  int width = 0, height = 0;
  if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(head.data()), head.size(), &width, &height)) return std::nullopt;
  if (!sane(width, height)) return std::nullopt;
  return ImageInfo{"image/webp", width, height};
}

// The logical screen descriptor right after the signature holds the size, little-endian.
std::optional<ImageInfo> gif_info(std::string_view head) {
  // Six signature bytes plus the seven-byte descriptor make 13; width sits at bytes 6–7, so 0x40
  // then 0x01 reads as 0x0140 = 320.
  if (head.size() < 13) return std::nullopt;
  auto byte = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(head[i])); };
  int width = byte(6) | (byte(7) << 8);
  int height = byte(8) | (byte(9) << 8);
  if (!sane(width, height)) return std::nullopt;
  return ImageInfo{"image/gif", width, height};
}

}  // namespace

// Each format is told by its leading signature alone; the decoder then checks the rest.
std::optional<ImageInfo> read_image_info(std::string_view head) {
  if (head.starts_with("\x89PNG\r\n\x1a\n")) return png_info(head);
  if (head.starts_with("\xff\xd8\xff")) return jpeg_info(head);
  // A RIFF container whose form type at offset 8 is WEBP, so 12 bytes are needed before both tags
  // can be compared.
  if (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WEBP") return webp_info(head);
  if (head.starts_with("GIF87a") || head.starts_with("GIF89a")) return gif_info(head);
  return std::nullopt;
}

}  // namespace quorvel::domain::storage
