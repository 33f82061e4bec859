// The program's handle to one graphics-library surface, always created against the client's
// display and freed through its own destructor; also decodes JPEG images held in memory.
#pragma once

#include "core/VXTypes.h"
#include "gfx/CGfxSurface.h"

#include <cstdint>

struct jpeg_decompress_struct;

class VXSurfaceHolder {
public:
    // Binds a new surface to the client's graphics context (see VXClientServices.h).
    VXSurfaceHolder();
    explicit VXSurfaceHolder(CGfxContext* context);
    ~VXSurfaceHolder();
    VXSurfaceHolder(const VXSurfaceHolder&) = delete;
    VXSurfaceHolder& operator=(const VXSurfaceHolder&) = delete;

    CGfxSurface* GetSurface() const { return m_surface; }
    // Holds a surface that belongs to someone else (the display's back buffer): the surface the
    // holder made for itself is deleted, the borrowed one never is. Null goes back to holding none.
    void WrapSurface(CGfxSurface* surface);
    bool IsBorrowed() const { return m_borrowed; }

    GfxResult CreateFromFile(uint32_t flags, const char* path);
    GfxResult CreateSurface(uint32_t flags, int32_t width, int32_t height);
    GfxResult CreateFromMemory(uint32_t flags, const void* data, uint32_t size);
    GfxResult CreateEmpty();
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    GfxResult SetColorKey(uint32_t colour);
    GfxResult SaveSurface(const char* path, uint32_t flags);
    GfxResult BltFast(int32_t x, int32_t y, VXSurfaceHolder* source, const VXRect* sourceRect, uint32_t flags,
                      const CGfxBltFx* fx);
    GfxResult Blt(const VXRect* destRect, VXSurfaceHolder* source, const VXRect* sourceRect, uint32_t flags,
                  const CGfxBltFx* fx);
    GfxResult AlphaBlt(int32_t x, int32_t y, VXSurfaceHolder* source, const VXRect* sourceRect,
                       VXSurfaceHolder* alpha, const VXRect* alphaRect, uint32_t flags, const CGfxBltFx* fx);
    GfxResult GetPixel(int32_t x, int32_t y, uint32_t* colour);
    GfxResult SetPixel(int32_t x, int32_t y, uint32_t colour);
    GfxResult DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, uint32_t flags,
                       uint32_t opacity);
    GfxResult DrawRect(const VXRect* rect, uint32_t colour, uint32_t flags, uint32_t opacity);
    GfxResult FillRect(const VXRect* rect, uint32_t colour, uint32_t flags, uint32_t opacity);

    // Decodes a JPEG image into the held surface: 1 on success; 0 for a grey-scale, damaged or
    // truncated image (the surface is then left as it was).
    int LoadJpeg(const uint8_t* data, uint32_t length);
    // Installs the program's memory source on a decompressor.
    static void SetJpegMemorySource(jpeg_decompress_struct* decompressor, const uint8_t* data, uint32_t length);

private:
    CGfxSurface* m_surface;
    bool m_borrowed = false;
};
