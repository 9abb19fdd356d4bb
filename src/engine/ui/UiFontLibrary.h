#pragma once
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTexture.h"
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

namespace bramble {

class Log;

struct UiGlyph {
    float advance = 0; // pixels
    int left = 0;      // bitmap offset from the pen, pixels
    int top = 0;       // bitmap top above the baseline, pixels
    int width = 0;
    int height = 0;
    UiRect uv;
};

struct UiLineMetrics {
    float ascender = 0;
    float descender = 0; // negative: below the baseline
    float lineHeight = 0;
};

enum class UiFontStyle { Regular = 0, Bold = 1 };

// The canvas's fonts, rasterised with FreeType into one glyph atlas. Glyphs are made on first use
// per pixel size; when the atlas is full it is cleared and refilled from the glyphs in use.
class UiFontLibrary {
public:
    static constexpr int kAtlasSize = 1024;
    static constexpr int kMaxPixelSize = 200;

    explicit UiFontLibrary(Log* log = nullptr);
    ~UiFontLibrary();
    UiFontLibrary(const UiFontLibrary&) = delete;
    UiFontLibrary& operator=(const UiFontLibrary&) = delete;

    void SetLog(Log* log) { log_ = log; }
    bool LoadFace(UiFontStyle style, const std::filesystem::path& path);
    // Bold falls back to regular when no bold face is loaded.
    bool HasFace(UiFontStyle style) const;

    const UiGlyph* Glyph(UiFontStyle style, int pixelSize, uint32_t codePoint);
    float Kerning(UiFontStyle style, int pixelSize, uint32_t left, uint32_t right);
    UiLineMetrics LineMetrics(UiFontStyle style, int pixelSize);

    const std::shared_ptr<UiTexture>& Atlas() const { return atlas_; }
    // A point of the atlas that is always opaque white.
    static UiRect WhiteUv() {
        constexpr float c = 1.0f / float(kAtlasSize);
        return {c, c, 0, 0};
    }
    uint64_t AtlasGeneration() const { return generation_; }

private:
    struct Impl;
    void* FaceFor(UiFontStyle style, int pixelSize);
    bool Pack(int w, int h, int& x, int& y);
    void ClearAtlas();

    std::unique_ptr<Impl> impl_;
    Log* log_;
    std::shared_ptr<UiTexture> atlas_;
    std::unordered_map<uint64_t, UiGlyph> glyphs_;
    std::unordered_map<uint64_t, float> kerning_;
    int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
    uint64_t generation_ = 0;
};

} // namespace bramble
