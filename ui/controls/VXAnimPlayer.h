// Plays one UI animation on a target surface: steps frames by the clock, keeps the current
// frame's picture and alpha plane, draws them blended, greyed or clipped, and plays the
// animation's sound units. Animations lent by the UI animation cache are asked for again at
// every step and never kept across frames: the cache may evict them.
#pragma once

#include "core/VXResult.h"
#include "core/VXString.h"
#include "core/VXTypes.h"
#include "ui/VXUIObject.h"

#include <cstdint>
#include <memory>

class VXResourceAnimation;
class VXSurfaceHolder;
class VXUIAnimResourceManager;
class VXUIManager;

// Effect colour of a greyed (disabled) control.
inline constexpr uint32_t VX_UI_GREY_COLOUR = 0x404040;
// Volume of a control's animation sounds.
inline constexpr uint32_t VX_UI_SOUND_VOLUME = 4096;

// `rest`, a path under the installation, joined to the resource root with one backslash: the root
// comes with or without its closing separator depending on who set it.
VXString UiRootedPath(const VXChar* root, const VXChar* rest);
// The file of UI animation `id` under the resource root.
VXString UiAnimationPath(const VXChar* root, uint32_t id);

class VXAnimPlayer {
public:
    VXAnimPlayer() = default;
    ~VXAnimPlayer();
    VXAnimPlayer(const VXAnimPlayer&) = delete;
    VXAnimPlayer& operator=(const VXAnimPlayer&) = delete;

    VXResult LoadById(uint32_t id);
    VXResult LoadByName(const VXChar* path);
    // 1 when a frame is ready; 0 otherwise, with the reason in *error when given.
    int Step(VXResult* error = nullptr);
    int Draw(const VXUIRect& rect, bool grey, bool play);
    // Draws the part of the frame (lying at the player's rect) inside clip.
    int DrawClipped(const VXUIRect& clip, bool grey);
    // Draws source (exclusive right and bottom) of the frame at (x, y).
    int DrawPart(const VXRect& source, int32_t x, int32_t y, bool grey);
    int DrawWithAlpha(int32_t x, int32_t y, const VXRect& source, VXSurfaceHolder* alphaPlane, const VXRect& alphaRect);
    // Draws one given frame at rect without stepping.
    int DrawFrame(uint32_t frame, const VXUIRect& rect);
    void PlayOnce(bool once);
    bool IsAtLastFrame() const { return atLastFrame != 0; }
    // Frees the surfaces and an owned animation; width, height and loaded cleared.
    void Release();

    VXSurfaceHolder* GetPicture() const { return picture.get(); }
    VXSurfaceHolder* GetAlphaPlane() const { return alphaPlane.get(); }

    // Fields, in the order the system keeps them.
    uint32_t width = 0, height = 0;
    VXUIAnimResourceManager* cache = nullptr;
    VXResourceAnimation* animation = nullptr; // owned when ownAnimation is set; else lent for one step
    std::unique_ptr<VXSurfaceHolder> picture;
    std::unique_ptr<VXSurfaceHolder> alphaPlane;
    VXSurfaceHolder* target = nullptr;
    VXUIManager* manager = nullptr;
    uint32_t loaded = 0;
    VXUIRect rect;
    uint32_t animationId = 0;
    uint32_t opacity = 0; // reduction: drawn with 255 minus this
    uint32_t loop = 1;
    uint32_t startTick = 0;
    uint32_t frameIndex = 0;
    uint16_t ownAnimation = 0;
    uint16_t atLastFrame = 0;
    uint32_t soundStartTick = 0;
    uint32_t soundPosition = 0;
    uint32_t currentSound = 0;
    uint16_t playOnce = 1;
    uint8_t soundOn = 0;
    uint8_t soundDone = 0;
    uint32_t lastSoundTick = 0;
    uint32_t soundHandle = 0;
    // The last load failed: the player is not asked to load again until it is released.
    uint8_t loadFailed = 0;
    // The current frame's alpha plane is white throughout: drawn at full opacity, the plain copy
    // gives the same pixels as the blend, far faster (full-screen backgrounds).
    uint8_t opaque = 0;

private:
    VXResult OpenOwned(const VXChar* path);
    // Marks a freshly opened animation loaded and restarts it at its first frame.
    VXResult Opened();
    VXResult Resolve();
    bool MakeFrame(uint32_t index);
    void SoundStep(uint32_t now);
    int Blit(int32_t x, int32_t y, VXRect source, bool grey);
};
