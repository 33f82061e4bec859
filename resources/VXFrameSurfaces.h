// The picture and mask surfaces of one animation frame, made from the frame's own bytes. The
// playback controls and the world's animation channels both build their frames through it.
#pragma once

#include "core/VXResult.h"

#include <cstdint>

class VXAnimationSource;
class VXScaFrame;
class VXSurfaceHolder;

// A new holder whose surface is decoded from an image in memory with the given surface
// flags; null (nothing left behind) when the image does not decode.
VXSurfaceHolder* VXCreateHolderFromMemory(const void* data, uint32_t size, uint32_t flags);

// Replaces *picture and *mask (deleting what they held) with the frame's surfaces: the picture
// from its image bytes; the mask from its second buffer when it has one (that picture's own
// colours are the mask), else from the image's alpha. Holders come from the source when one
// is given. Both stay null unless both decode: VX_E_NOT_FOUND for a missing frame or picture,
// VX_E_DATA when a picture does not decode.
VXResult VXMakeFrameSurfaces(const VXScaFrame* frame, VXSurfaceHolder** picture, VXSurfaceHolder** mask,
                             VXAnimationSource* source = nullptr);
