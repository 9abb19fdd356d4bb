#pragma once
#include "persistence/PlotData.h"
#include <string>
#include <vector>

namespace bramble {

class GameObject;

// Writes plot records as the indented JSON of the plot file, straight into a text buffer: two
// spaces per level, one member or element per line, members in record order.
class PlotWriter {
public:
    static std::string Write(const PlotData& plot);
    // Appends to out, so a caller that saves often can keep one buffer's capacity.
    static void Write(const PlotData& plot, std::string& out);
    // Writes live objects straight into the text, exactly as Write(CaptureObject(...)) of each
    // would, without building the records first (the save path).
    static void WriteObjects(const std::vector<GameObject*>& topLevel, std::string& out);
    // A rough size of the text, to reserve the buffer once.
    static size_t EstimateSize(const PlotData& plot);

    // The number text used for positions, rotations and scales: the shortest invariant text that
    // reads back to the same 32-bit float, always with a point and a digit after it.
    static void AppendFloat(std::string& out, float v);
    // A JSON string literal; invalid UTF-8 is replaced so an odd name never breaks the file.
    static void AppendString(std::string& out, std::string_view s);
};

} // namespace bramble
