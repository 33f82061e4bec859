/*
 * Loads four numbered font files into fixed slots and passes each draw or measure request to the
 * font in the asked slot. An empty slot or bad index draws nothing and measures 0, so callers need
 * not check. The cursor functions at the end stand apart: they keep the current cursor number and
 * the last failed path in file-level state, and use them to skip needless loads.
 */
#include "resources/VXFontManager.h"

#include "core/VXString.h"
#include "gfx/CGfxContext.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/Files.h"
#include "resources/VXClientServices.h"
#include "resources/VXSurfaceHolder.h"
#include "resources/VXTTFont.h"

const int32_t VXFontManager::kPointSizes[VXFontManager::kFonts] = {12, 14, 18, 18};

VXFontManager::~VXFontManager() { Release(); }

// The fonts are closed before the engine they came from is shut down. Every pointer and the engine
// flag are cleared, so LoadFonts and the destructor can both call this whatever was loaded.
void VXFontManager::Release() {
    delete m_bitmapFont;
    m_bitmapFont = nullptr;
    for (VXTTFont*& font : m_fonts) {
        delete font;
        font = nullptr;
    }
    if (m_engine) {
        TTFontQuit();
        m_engine = false;
    }
}

int VXFontManager::LoadFonts(const VXChar* root) {
    Release();
    VXString folder(root ? root : u"");
    if (folder.GetLength() == 0 || folder.GetAt(folder.GetLength() - 1) != u'\\')
        folder += u"\\";
    if (TTFontInit() != TTF_OK)
        return 0;
    m_engine = true;
    for (int i = 0; i < kFonts; ++i) {
        VXString path;
        // Files are numbered from 1 and slots from 0: with root "C:\vx", slot 0 loads
        // "C:\vx\resource\font\00001.fnt" at 12 points.
        path.Format(u"%s%s\\%s\\%05d.fnt", folder.GetBuffer(), u"resource", u"font", i + 1);
        auto* font = new VXTTFont;
        if (font->Open(path.GetBuffer(), kPointSizes[i]) != TTF_OK) {
            delete font;
            font = nullptr;
        }
        m_fonts[i] = font;
    }
    // The system font is taken once, here: the graphics context must be published before
    // LoadFonts, or the bitmap font wraps null.
    CGfxContext* context = VXClientGetGfxContext();
    m_bitmapFont = new VXBitmapFont(context ? context->GetSystemFont() : nullptr);
    return 1;
}

VXTTFont* VXFontManager::GetFont(int32_t font) const {
    if (font < 0 || font >= kFonts)
        return nullptr;
    return m_fonts[font];
}

void VXFontManager::Draw(VXSurfaceHolder* holder, int32_t x, int32_t y, const VXChar* text, int32_t font,
                         uint32_t colour, uint32_t style) {
    VXTTFont* f = GetFont(font);
    if (f && holder && holder->GetSurface())
        f->RenderTextBlended(holder->GetSurface(), text, x, y, colour, style);
}

void VXFontManager::DrawSolid(VXSurfaceHolder* holder, int32_t x, int32_t y, const VXChar* text, int32_t font,
                              uint32_t colour, uint32_t style) {
    VXTTFont* f = GetFont(font);
    if (f && holder && holder->GetSurface())
        f->RenderTextSolid(holder->GetSurface(), text, x, y, colour, style);
}

int32_t VXFontManager::GetTextWidth(const VXChar* text, int32_t font) {
    VXTTFont* f = GetFont(font);
    int32_t width = 0;
    if (!f || f->SizeText(text, &width, nullptr) != TTF_OK)
        return 0;
    return width;
}

int32_t VXFontManager::GetHeight(int32_t font) {
    VXTTFont* f = GetFont(font);
    int32_t height = 0;
    if (!f || f->GetHeight(&height) != TTF_OK)
        return 0;
    return height;
}

namespace {
// No cursor file has this number ("%05d" of it is "-0001"), so the first request, cursor 0
// included, always loads.
constexpr uint32_t kNoCursor = UINT32_MAX;
uint32_t g_cursorId = kNoCursor;
// The cursor file that failed to load last: an installation without it is not searched again
// (folder by folder, for its case) on every pointer move.
std::u16string g_cursorMissing;
} // namespace

void LoadCursorAni(uint32_t number) {
    if (number == g_cursorId || number == kNoCursor)
        return;
    VXString path;
    path.Format(u"%s\\resource\\cursor\\%05d.ani", VXClientGetRootFolder().GetBuffer(), number);
    // The whole path is compared, so the same number is tried again under another root folder.
    if (path.View() == g_cursorMissing)
        return;
    if (platform::SetCursorFromFile(platform::HostPath(path.View()), platform::TickCount())) {
        g_cursorId = number;
        // After a success the earlier failure is forgotten, and that file is searched for again if
        // asked for.
        g_cursorMissing.clear();
    } else {
        g_cursorMissing = path.View();
    }
}

uint32_t GetCursorId() { return g_cursorId == kNoCursor ? 0 : g_cursorId; }
