#pragma once
#include "persistence/PlotData.h"
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace bramble {

// How reading a plot file went. The loader treats each differently: a missing file is a new plot,
// an empty list a built but empty plot; the damaged kinds are moved aside and never overwritten.
enum class PlotReadStatus {
    Ok,          // savedObjects holds at least one record
    Empty,       // savedObjects is []
    NullObjects, // savedObjects is null
    NoObjects,   // valid JSON without a savedObjects array (absent, misspelt, another type)
    Missing,     // no file
    Invalid,     // not valid JSON, or the root is not an object
    TooLarge,    // over the size limit; not read
    TooDeep,     // nested deeper than the limit; not parsed
    IoError,     // the file exists but could not be read
};

const char* ToString(PlotReadStatus status);
// Whether the file was understood as a plot (possibly an empty one).
inline bool IsReadable(PlotReadStatus s) {
    return s == PlotReadStatus::Ok || s == PlotReadStatus::Empty;
}
// Whether the file holds something that is not a plot and must be moved aside.
inline bool IsDamaged(PlotReadStatus s) {
    return s == PlotReadStatus::Invalid || s == PlotReadStatus::NullObjects ||
           s == PlotReadStatus::NoObjects || s == PlotReadStatus::TooLarge || s == PlotReadStatus::TooDeep;
}

struct PlotReadResult {
    PlotReadStatus status = PlotReadStatus::Missing;
    PlotData plot;
    std::string error; // what went wrong, for the log
};

// Reads plot files into records with simdjson, members in file order. Unknown members are
// skipped, missing ones keep the records' defaults, and a member of the wrong type counts as
// missing. One reader keeps its parser's buffers between reads.
class PlotReader {
public:
    static constexpr size_t kMaxFileBytes = size_t(64) << 20;
    static constexpr int kMaxDepth = 64;

    PlotReader();
    ~PlotReader();
    PlotReader(const PlotReader&) = delete;
    PlotReader& operator=(const PlotReader&) = delete;

    PlotReadResult ReadFile(const std::filesystem::path& path);
    PlotReadResult Parse(std::string_view text);

    // The deepest nesting of arrays and objects in the text, strings skipped; stops counting
    // once past limit.
    static int NestingDepth(std::string_view text, int limit);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace bramble
