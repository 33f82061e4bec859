/*
 * Turns encoded image bytes into surface holders, and one animation frame into a picture and mask
 * pair.
 */
#include "resources/VXFrameSurfaces.h"

#include "resources/VXScaCtrl.h"
#include "resources/VXScaRecords.h"
#include "resources/VXSurfaceHolder.h"

#include <new>

VXSurfaceHolder* VXCreateHolderFromMemory(const void* data, uint32_t size, uint32_t flags) {
    if (!data || size == 0)
        return nullptr;
    auto* holder = new (std::nothrow) VXSurfaceHolder;
    if (!holder)
        return nullptr;
    if (!holder->GetSurface() || holder->CreateFromMemory(flags, data, size) != GFX_OK) {
        delete holder;
        return nullptr;
    }
    return holder;
}

namespace {
VXSurfaceHolder* Make(VXAnimationSource* source, const void* data, uint32_t size, uint32_t flags) {
    if (!data || size == 0)
        return nullptr;
    // Holders from a source are deleted in this file just like those made above, so the source
    // must hand over ownership.
    return source ? source->CreateSurfaceHolderFromMemory(data, size, flags) : VXCreateHolderFromMemory(data, size, flags);
}
} // namespace

VXResult VXMakeFrameSurfaces(const VXScaFrame* frame, VXSurfaceHolder** picture, VXSurfaceHolder** mask,
                             VXAnimationSource* source) {
    // The old holders go before the frame is looked at, so even a missing frame leaves no stale
    // picture. Both pointers must come in null or owning a holder.
    delete *picture;
    delete *mask;
    *picture = *mask = nullptr;
    if (!frame || !frame->GetImageData() || frame->GetImageSize() == 0)
        return VX_E_NOT_FOUND;
    *picture = Make(source, frame->GetImageData(), frame->GetImageSize(), VX_SURFACE_FRAME);
    if (frame->GetSecondData() && frame->GetSecondSize() != 0)
        *mask = Make(source, frame->GetSecondData(), frame->GetSecondSize(), VX_SURFACE_FRAME);
    else
        *mask = Make(source, frame->GetImageData(), frame->GetImageSize(), VX_SURFACE_MASK);
    // A picture without its mask is not kept: whichever half was made is deleted.
    if (*picture && *mask)
        return VX_OK;
    delete *picture;
    delete *mask;
    *picture = *mask = nullptr;
    return VX_E_DATA;
}
