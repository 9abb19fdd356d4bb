#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "persistence/PlotBackups.h"
#include <string>
#include <vector>

namespace bramble {

// The PLOTS page of the main menu: the plot's backups with their date, money and structures, a
// restore button on each readable one, and a new plot on purpose. The plot that a restore or a
// new plot replaces is kept as a backup first, so each step can be undone from the same list.
class PlotsMenuScript : public Component {
public:
    Ref<GameObject> PlotsPage;
    Ref<GameObject> MainButtons;
    std::vector<Ref<Text>> RowTexts;         // one per row shown
    std::vector<Ref<GameObject>> RowButtons; // the restore button of each row
    Ref<Text> StatusText;
    BRAMBLE_FIELDS(PlotsMenuScript, PlotsPage, MainButtons, RowTexts, RowButtons, StatusText)

    void ClickPlots();
    void LeavePlots();
    void ClickRestore(size_t row);
    void ClickNewPlot();

    // Reads the backups again and fills the rows.
    void Refresh();
    const std::vector<PlotBackupEntry>& Shown() const { return shown_; }

    // "2025-03-01 10:00  $109  8 structures", or the reason a backup cannot be used.
    static std::string Describe(const PlotBackupEntry& entry);

private:
    PlotBackups Backups();
    void SetStatus(const std::string& text);

    std::vector<PlotBackupEntry> shown_;
};

} // namespace bramble
