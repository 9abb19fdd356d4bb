/*
 * Lists the plot's backups on a menu page and swaps the current plot for a backup or a new one.
 * Refresh copies the list into shown_, and row numbers from the buttons index that copy, so it
 * must match what is on screen. Restoring and starting anew both load the current plot and money
 * first, hand them to PlotBackups, change the saved money only on success, and then refresh the
 * rows.
 */
#include "flow/PlotsMenuScript.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "persistence/MoneyPreference.h"
#include "persistence/PlotStore.h"
#include "presentation/EffectsHandler.h"
#include <ctime>

namespace bramble {

namespace {
std::string DateText(Clock::TimePoint time) {
    std::time_t t = std::chrono::system_clock::to_time_t(time);
    // The time is shown in UTC, not local time. The format gives 16 characters for a four-digit
    // year, which fits the buffer with its terminator.
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
    return text;
}
} // namespace

std::string PlotsMenuScript::Describe(const PlotBackupEntry& entry) {
    std::string when = DateText(entry.time) + (entry.kind == PlotBackupEntry::Kind::Kept ? " (set aside)" : "");
    if (!entry.Readable()) return Str(when, "  UNREADABLE (", ToString(entry.status), ")");
    return Str(when, "  $", MoneyPreference::Format(entry.money), "  ", entry.structures,
               entry.structures == 1 ? " structure" : " structures");
}

PlotBackups PlotsMenuScript::Backups() {
    return PlotBackups(device().Data().Path(), device().GetLog());
}

void PlotsMenuScript::SetStatus(const std::string& text) {
    if (Text* status = StatusText.Get()) status->text = text;
}

void PlotsMenuScript::Refresh() {
    shown_ = Backups().List();
    // Entries beyond the last row are dropped: with 12 backups and 8 rows, the first 8 stay and
    // ClickRestore ignores any row from 8 up.
    if (shown_.size() > RowTexts.size()) shown_.resize(RowTexts.size());
    for (size_t i = 0; i < RowTexts.size(); ++i) {
        bool used = i < shown_.size();
        if (Text* text = RowTexts[i].Get()) {
            text->gameObject().SetActive(used);
            text->text = used ? Describe(shown_[i]) : "";
        }
        // There may be fewer buttons than rows. The test of used comes first, so shown_ is not
        // read past its end.
        if (i < RowButtons.size())
            if (GameObject* button = RowButtons[i].Get()) button->SetActive(used && shown_[i].Readable());
    }
    if (shown_.empty()) SetStatus("No backups yet: one is made at every save.");
}

void PlotsMenuScript::ClickPlots() {
    // Cleared before Refresh, because Refresh may write the "No backups yet" hint that has to stay
    // visible.
    SetStatus("");
    Refresh();
    if (GameObject* page = PlotsPage.Get()) {
        page->SetActive(true);
        EffectsHandler::ScaleUpAndAppear(page);
    }
    if (GameObject* main = MainButtons.Get()) main->SetActive(false);
}

void PlotsMenuScript::LeavePlots() {
    if (GameObject* page = PlotsPage.Get()) page->SetActive(false);
    if (GameObject* main = MainButtons.Get()) {
        main->SetActive(true);
        EffectsHandler::ScaleUpAndAppear(main);
    }
}

void PlotsMenuScript::ClickRestore(size_t row) {
    if (row >= shown_.size() || !shown_[row].Readable()) return;
    PlotStore store(device().Data().Path(), device().GetLog());
    store.Load();
    double money = MoneyPreference::Load(device().Prefs(), device().GetLog());
    std::optional<double> restored = Backups().Restore(store, shown_[row].id, money, device().UtcNow());
    if (!restored) {
        SetStatus("That backup could not be restored; your plot is unchanged.");
    } else {
        if (!MoneyPreference::Save(device().Prefs(), *restored))
            device().GetLog().Error("plot restore: the money could not be written");
        // The date is read from shown_ before the refresh below, which rebuilds the list and can
        // move another backup into this row.
        SetStatus(Str("Restored the plot of ", DateText(shown_[row].time),
                      ". The plot it replaced is at the top of the list."));
    }
    Refresh();
}

void PlotsMenuScript::ClickNewPlot() {
    PlotStore store(device().Data().Path(), device().GetLog());
    store.Load();
    double money = MoneyPreference::Load(device().Prefs(), device().GetLog());
    if (!Backups().StartNewPlot(store, money, device().UtcNow())) {
        SetStatus("A new plot could not be started; your plot is unchanged.");
    } else {
        // The money goes back to its default only after the new plot has started, so a failure
        // leaves both the plot and the balance as they were.
        MoneyPreference::Save(device().Prefs(), MoneyPreference::kDefault);
        SetStatus("A new plot is ready. The old one is at the top of the list.");
    }
    Refresh();
}

} // namespace bramble
