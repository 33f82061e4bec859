// The animation control: the base of every page control but the hidden page object, and the
// page control "Animation" itself. Shows one UI animation through its embedded player, hit
// tests on the animation's alpha plane, drags floating controls and moves with its tree.
// Also the hidden page object, which only carries a text for the page's script.
#pragma once

#include "core/VXString.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXSurfaceHolder.h"
#include "ui/VXUIObject.h"
#include "ui/controls/VXAnimPlayer.h"

#include <cstdint>
#include <memory>

class VXResourceAnimation;

class VXAnimationControl : public VXUIObject {
public:
    VXAnimationControl() = default;
    ~VXAnimationControl() override;

    uint32_t GetClassId() const override { return VX_CLASS_UI_ANIMATION; }
    // Also keeps the original rectangle and places the player.
    VXResult SetRect(const VXUIRect& rect) override;
    VXResult Draw() override;
    VXResult Show() override;
    VXResult Unload() override;
    int HitTest(int32_t x, int32_t y) override;
    int HandleMessage(VXUserEvent* event) override;
    virtual VXResult Offset(int32_t dx, int32_t dy);

    VXResult SetAnimationId(uint32_t id);
    VXResult SetAnimationName(const VXChar* name);
    VXResult LoadAnimation(bool drawNow);
    VXResult LoadMaskAnimation(uint32_t id);
    int32_t AnimWidth() const;
    int32_t AnimHeight() const;
    // Draws one frame at the screen rect without playing; whether the animation has ended.
    int DrawAnimationFrame(uint32_t frame);
    bool IsAnimationFinished() const { return player.IsAtLastFrame(); }

    // The screen rect of the control (its rect plus its parents' offsets).
    VXUIRect ScreenRect() const {
        VXUIRect r;
        GetScreenRect(&r);
        return r;
    }
    bool IsVisible() const { return (flags & VX_UI_VISIBLE) != 0; }
    bool IsEnabled() const { return (flags & VX_UI_ENABLED) != 0; }
    bool IsShownAndEnabled() const { return IsVisible() && IsEnabled(); }

    // Fields, in the order the system keeps them.
    uint32_t maskAnimationId = 0;
    std::unique_ptr<VXResourceAnimation> maskAnimation;
    std::unique_ptr<VXSurfaceHolder> maskAlpha;
    VXAnimPlayer player;
    uint32_t animationId = 0;
    VXString animationName;
    uint16_t dragging = 0;
    // The mark the page builder passes down its tree walk (floating 0x20, hidden 1, else 0):
    // a control under a floating or hidden one loads its pictures when first shown or drawn.
    uint16_t deferredLoad = 0;
    int32_t lastDragX = 0, lastDragY = 0;
    uint32_t noAnimation = 0;
    // The rectangle as the page gave it (moved by Offset, not by auto-resizing).
    VXUIRect originalRect;

protected:
    // Moves another player along with the control.
    static void MovePlayer(VXAnimPlayer* player, int32_t dx, int32_t dy);
    // Makes an extra player with the control's cache, manager, opacity, rect and target and
    // loads it by id unless loading is deferred; null when it cannot load.
    std::unique_ptr<VXAnimPlayer> MakeExtraPlayer(uint32_t id);
};

class VXHideObjectOnPage : public VXUIObject {
public:
    VXHideObjectOnPage() { flags = 0; }
    uint32_t GetClassId() const override { return VX_CLASS_UI_HIDE_OBJECT; }
    const VXChar* GetText() override { return text_.GetBuffer(); }
    VXResult SetText(const VXChar* text) override {
        text_ = text ? text : u"";
        return VX_OK;
    }

private:
    VXString text_;
};
