// What the controls need of the UI manager and of the program around the user interface:
// posting events, client strings, sounds, the Shift state, the clock, fonts, focus, the last
// pointer position, the animation cache and moving control trees. One narrow interface, so the
// controls name no manager internals; the default forwards to what exists, tests install a
// recording fake with VXScopedControlServices.
#pragma once

#include "core/VXEvent.h"
#include "core/VXResult.h"
#include "core/VXString.h"
#include "core/VXTypes.h"

#include <cstdint>

class VXFontManager;
class VXResourceAnimation;
class VXSurfaceHolder;
class VXTipFramePieces;
class VXUIAnimResourceManager;
class VXUIManager;
class VXUIObject;

// Text measured and drawn by font index, as the controls use it.
class VXUIFonts {
public:
    virtual ~VXUIFonts() = default;
    virtual int32_t GetTextWidth(const VXChar* text, int32_t font) = 0;
    virtual int32_t GetHeight(int32_t font) = 0;
    virtual void Draw(VXSurfaceHolder* target, int32_t x, int32_t y, const VXChar* text, int32_t font,
                      uint32_t colour) = 0;
};

// The client's TrueType fonts behind VXUIFonts.
class VXUIFontManagerFonts : public VXUIFonts {
public:
    explicit VXUIFontManagerFonts(VXFontManager* fonts) : fonts_(fonts) {}
    int32_t GetTextWidth(const VXChar* text, int32_t font) override;
    int32_t GetHeight(int32_t font) override;
    void Draw(VXSurfaceHolder* target, int32_t x, int32_t y, const VXChar* text, int32_t font,
              uint32_t colour) override;
    VXFontManager* GetFontManager() const { return fonts_; }

private:
    VXFontManager* fonts_;
};

class VXControlServices {
public:
    virtual ~VXControlServices() = default;

    // The client's queue takes the event (the default deletes it: no client).
    virtual void PostEvent(VXEvent* event);
    virtual bool GetClientString(uint32_t stringId, VXString* text);
    // A control's sound (volume 4096, no loop); handle 0 when none started.
    virtual void PlaySound(uint32_t soundId, uint32_t* handle);
    virtual void StopSound(uint32_t handle);
    virtual bool IsShiftHeld();
    virtual uint32_t TickCount();

    // The fonts that measure and draw an object's texts: its own font manager, else the UI
    // manager's, else the client's; null when there is none.
    virtual VXUIFonts* GetFonts(VXUIObject* owner);
    // The UI manager's screen surface and its font index for object texts.
    virtual VXSurfaceHolder* GetScreenSurface(VXUIManager* manager);
    virtual uint16_t GetScreenFont(VXUIManager* manager);
    // The installation folder under which "resource\ui\" lies.
    virtual const VXChar* GetResourceRoot(VXUIManager* manager);
    virtual VXUIAnimResourceManager* GetImageCache(VXUIManager* manager);
    // A shared animation of the cache; the cache keeps it, and may evict it at the next load.
    virtual VXResult LendAnimation(VXUIAnimResourceManager* cache, uint32_t id, VXResourceAnimation** animation);

    virtual void SetFocus(VXUIManager* manager, VXUIObject* control);
    virtual void GetLastPointer(VXUIManager* manager, int32_t* x, int32_t* y);
    // Moves a control and its tree (hidden page objects stay).
    virtual void OffsetControlTree(VXUIManager* manager, VXUIObject* control, int32_t dx, int32_t dy);
    // The manager's hover handling: the tip or the hover script.
    virtual void ShowControlTip(VXUIManager* manager, VXUIObject* control);
    // Runs a compiled event record (text cells copied, control references made texts).
    virtual void RunEventScript(VXUIManager* manager, const struct VXUIPageScript* record);
    // The manager's tip frame pieces, for a tip box a control keeps of its own; null without one.
    virtual VXTipFramePieces* GetTipPieces(VXUIManager* manager);
};

// The services in force (the default until one is installed).
VXControlServices& VXGetControlServices();
void VXSetControlServices(VXControlServices* services);

class VXScopedControlServices {
public:
    explicit VXScopedControlServices(VXControlServices& services);
    ~VXScopedControlServices();
    VXScopedControlServices(const VXScopedControlServices&) = delete;
    VXScopedControlServices& operator=(const VXScopedControlServices&) = delete;

private:
    VXControlServices* previous_;
};

// Draws a text with the controls' one-pixel shadow: colour 0 one pixel right and down, then the
// colour itself.
void VXDrawShadowText(VXUIFonts* fonts, VXSurfaceHolder* target, int32_t x, int32_t y, const VXChar* text,
                      int32_t font, uint32_t colour);
