/*
 * Sorts image data by its leading bytes, passes it to the matching decoder, and moves whole files
 * between disk and byte vectors. DecodeImageData relies on DetectImageType, while the two file
 * functions know nothing of image formats.
 */
#include "gfx/CGfxImageCodec.h"

#include "platform/Files.h"

#include <cstdio>
#include <cstring>
#include <new>

CGfxImageType DetectImageType(const void* data, size_t size) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const uint8_t* d = static_cast<const uint8_t*>(data);
    if (!d) return CGfxImageType::Other;
    if (size >= 8 && std::memcmp(d, kPng, 8) == 0) return CGfxImageType::Png;
    if (size >= 14 && d[0] == 'B' && d[1] == 'M') return CGfxImageType::Bmp;
    return CGfxImageType::Other;
}

GfxResult DecodeImageData(const void* data, size_t size, CGfxImage& out) {
    if (!data || size == 0) return GFX_E_INVALIDARG;
    switch (DetectImageType(data, size)) {
    case CGfxImageType::Png: return DecodePngImage(data, size, out);
    case CGfxImageType::Bmp: return DecodeBmpImage(data, size, out);
    default: return DecodeJpegImage(data, size, out);
    }
}

GfxResult WriteImageFile(const std::string& hostPath, const std::vector<uint8_t>& bytes) {
    platform::AtomicFile file;
    // The short circuit means Commit is reached only after every byte has been written.
    if (!file.Open(hostPath) || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) return GFX_E_FILE_WRITE;
    return 0;
}

GfxResult ReadImageFile(const std::string& hostPath, std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f) return GFX_E_FILE_OPEN;
    GfxResult result = 0;
    int64_t size = platform::FileSize(hostPath);
    try {
        // A failed size query borrows the bad_alloc handler, which tells the two cases apart by
        // the negative size; both still reach fclose.
        if (size < 0) throw std::bad_alloc();
        bytes.resize(size_t(size));
        // An empty file succeeds with an empty vector, which CreateSurfaceFromFile turns into
        // GFX_E_BAD_IMAGE.
        if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) result = GFX_E_FILE_OPEN;
    } catch (const std::bad_alloc&) {
        result = size < 0 ? GFX_E_FILE_OPEN : GFX_E_OUTOFMEMORY;
    }
    std::fclose(f);
    return result;
}
