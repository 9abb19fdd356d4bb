/*
 * Renders glyphs with FreeType on first use, packs them into one shared atlas and caches their
 * metrics and kerning. Requests pass through FaceFor, which picks the face and sets its size,
 * before FreeType is asked for anything. When the atlas is full it is wiped and filled again from
 * scratch, so glyph pointers and texture coordinates obtained earlier must not be kept across a
 * clear.
 */
#include "engine/ui/UiFontLibrary.h"
#include "engine/core/Log.h"
#include <algorithm>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace bramble {

struct UiFontLibrary::Impl {
    FT_Library library = nullptr;
    FT_Face faces[2] = {nullptr, nullptr};
    // The pixel size each face was last set to; 0 means not set yet.
    int sizeOf[2] = {0, 0};
};

UiFontLibrary::UiFontLibrary(Log* log) : impl_(std::make_unique<Impl>()), log_(log) {
    if (FT_Init_FreeType(&impl_->library) != 0) {
        impl_->library = nullptr;
        if (log_) log_->Error("[UI] FreeType could not start; texts will not show");
    }
    atlas_ = std::make_shared<UiTexture>(kAtlasSize, kAtlasSize);
    ClearAtlas();
}

UiFontLibrary::~UiFontLibrary() {
    // Faces belong to the library and have to be released before it.
    for (FT_Face f : impl_->faces)
        if (f) FT_Done_Face(f);
    if (impl_->library) FT_Done_FreeType(impl_->library);
}

bool UiFontLibrary::LoadFace(UiFontStyle style, const std::filesystem::path& path) {
    if (!impl_->library) return false;
    int k = int(style);
    FT_Face face = nullptr;
    // The new face is opened before the old one is released, so a failed load leaves the current
    // font in use.
    if (FT_New_Face(impl_->library, path.string().c_str(), 0, &face) != 0 || !face) {
        if (log_) log_->Error(Str("[UI] cannot load font ", path.string()));
        return false;
    }
    if (impl_->faces[k]) FT_Done_Face(impl_->faces[k]);
    impl_->faces[k] = face;
    // A new face has no size yet, and cached glyphs and kerning came from the old one.
    impl_->sizeOf[k] = 0;
    glyphs_.clear();
    kerning_.clear();
    ClearAtlas();
    return true;
}

bool UiFontLibrary::HasFace(UiFontStyle style) const {
    return impl_->faces[int(style)] != nullptr || impl_->faces[0] != nullptr;
}

void* UiFontLibrary::FaceFor(UiFontStyle style, int pixelSize) {
    // A style without its own face falls back to face 0.
    int k = impl_->faces[int(style)] ? int(style) : 0;
    FT_Face face = impl_->faces[k];
    if (!face) return nullptr;
    if (impl_->sizeOf[k] != pixelSize) {
        // A width of 0 tells FreeType to use the height for both.
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
        impl_->sizeOf[k] = pixelSize;
    }
    return face;
}

void UiFontLibrary::ClearAtlas() {
    atlas_->Fill(255, 255, 255, 0);
    // An opaque 2x2 block in the corner lets plain-colour quads share the atlas batch; sampling
    // its middle gives white under any filtering.
    auto& px = atlas_->Pixels();
    for (size_t y = 0; y < 2; ++y)
        for (size_t x = 0; x < 2; ++x)
            px[(y * kAtlasSize + x) * 4 + 3] = 255;
    // Packing starts at x 3, past the 2-pixel block and a 1-pixel gap.
    shelfX_ = 3;
    shelfY_ = 0;
    shelfHeight_ = 1;
    glyphs_.clear();
    ++generation_;
}

// Fills shelves from left to right. A 10 by 12 glyph placed at (3, 0) moves the next one to x 14,
// and once the row is full the next shelf starts at y 13, if 12 was its tallest glyph. The padding
// keeps filtering from picking up a neighbour's pixels.
bool UiFontLibrary::Pack(int w, int h, int& x, int& y) {
    constexpr int pad = 1;
    if (w + 2 * pad > kAtlasSize || h + 2 * pad > kAtlasSize) return false;
    if (shelfX_ + w + pad > kAtlasSize) {
        shelfY_ += shelfHeight_ + pad;
        shelfX_ = pad;
        shelfHeight_ = 0;
    }
    if (shelfY_ + h + pad > kAtlasSize) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + pad;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

const UiGlyph* UiFontLibrary::Glyph(UiFontStyle style, int pixelSize, uint32_t codePoint) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    int k = impl_->faces[int(style)] ? int(style) : 0;
    // Face, size and code point each have their own bits. Using the face actually chosen lets a
    // style that fell back share glyphs with face 0.
    uint64_t key = (uint64_t(k) << 56) | (uint64_t(pixelSize) << 32) | codePoint;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    FT_Face face = static_cast<FT_Face>(FaceFor(style, pixelSize));
    if (!face) return nullptr;
    if (FT_Load_Char(face, codePoint, FT_LOAD_RENDER) != 0) return nullptr;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    UiGlyph g;
    // FreeType gives advances in 64ths of a pixel, so 640 means 10.
    g.advance = float(slot->advance.x) / 64.0f;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    if (g.width > 0 && g.height > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        int x = 0, y = 0;
        // A full atlas is cleared and tried once more; a glyph that does not fit even then gives
        // null.
        if (!Pack(g.width, g.height, x, y)) {
            ClearAtlas();
            if (!Pack(g.width, g.height, x, y)) return nullptr;
        }
        auto& px = atlas_->Pixels();
        for (int r = 0; r < g.height; ++r) {
            // Rows are stepped by pitch, since they may be padded beyond the glyph's width.
            const unsigned char* src = bm.buffer + ptrdiff_t(r) * bm.pitch;
            int row = y + g.height - 1 - r; // the atlas runs bottom to top
            for (int c = 0; c < g.width; ++c)
                px[(size_t(row) * kAtlasSize + size_t(x + c)) * 4 + 3] = src[c];
        }
        atlas_->MarkChanged();
        float inv = 1.0f / float(kAtlasSize);
        g.uv = {float(x) * inv, float(y) * inv, float(g.width) * inv, float(g.height) * inv};
    } else {
        // Spaces and glyphs without a grey bitmap are still cached for their advance.
        g.width = g.height = 0;
    }
    return &glyphs_.emplace(key, g).first->second;
}

float UiFontLibrary::Kerning(UiFontStyle style, int pixelSize, uint32_t left, uint32_t right) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    // Each code point gets 21 bits of the key; a larger one would spill into its neighbour's.
    if (left > 0x1FFFFF || right > 0x1FFFFF) return 0;
    // Asking FreeType for every letter pair of every label each frame costs more than the drawing.
    int k = impl_->faces[int(style)] ? int(style) : 0;
    uint64_t key = (uint64_t(k) << 63) | (uint64_t(pixelSize) << 42) | (uint64_t(left) << 21) | right;
    if (auto it = kerning_.find(key); it != kerning_.end()) return it->second;
    FT_Face face = static_cast<FT_Face>(FaceFor(style, pixelSize));
    float value = 0;
    if (face && FT_HAS_KERNING(face)) {
        FT_Vector d{};
        FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                       FT_KERNING_DEFAULT, &d);
        value = float(d.x) / 64.0f;
    }
    // Bounds the cache's memory; dropped pairs are simply asked for again. Pairs without kerning
    // are stored too, as 0.
    if (kerning_.size() > 200000) kerning_.clear();
    kerning_.emplace(key, value);
    return value;
}

UiLineMetrics UiFontLibrary::LineMetrics(UiFontStyle style, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    FT_Face face = static_cast<FT_Face>(FaceFor(style, pixelSize));
    // Without a face the metrics are estimated, so layout still has a line height: size 20 gives
    // 16, -4 and 20.
    if (!face) return {float(pixelSize) * 0.8f, -float(pixelSize) * 0.2f, float(pixelSize)};
    const FT_Size_Metrics& m = face->size->metrics;
    return {float(m.ascender) / 64.0f, float(m.descender) / 64.0f, float(m.height) / 64.0f};
}

} // namespace bramble
