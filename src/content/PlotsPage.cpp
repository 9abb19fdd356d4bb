/*
 * Builds the plots page of the main menu: ten rows of text with a restore button each, a status
 * line, and buttons for a new plot and for going back. It holds no plot logic of its own. A
 * PlotsMenuScript on the manager object gets the rows, the status text and the page, and a click
 * on a button calls back into that script.
 */
#include "content/PlotsPage.h"
#include "engine/core/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "flow/PlotsMenuScript.h"

namespace bramble {

namespace {
constexpr int kRows = 10;
const Color kRowGreen{0.30f, 0.72f, 0.34f, 1};
const Color kRowGrey{0.45f, 0.50f, 0.56f, 1};
const Color kRowOrange{0.97f, 0.58f, 0.18f, 1};
} // namespace

PlotsMenuScript* BuildPlotsPage(Device& d, Transform* canvas, GameObject* manager, GameObject* mainButtons) {
    using namespace UiBuild;
    auto* script = manager->AddComponent<PlotsMenuScript>();
    Ref<PlotsMenuScript> s(script);

    GameObject* page = &Panel(d, canvas, "PlotsPage")->gameObject();
    Box(d, &page->transform(), "Card", {0, 0}, {1560, 640}, {1, 1, 1, 0.92f});
    for (int i = 0; i < kRows; ++i) {
        // Rows step down by 54 from 265, so row 0 is at 265 and row 9 at 265 - 486 = -221, above
        // the status line at -290.
        float y = 265.0f - 54.0f * float(i);
        Text* row = Label(d, &page->transform(), "Row" + std::to_string(i), "", {-140, y}, {1160, 50}, 32);
        row->alignment = TextAlignment::MiddleLeft;
        row->fontStyle = UiFontStyle::Regular;
        // The click captures the row number by value and a Ref to the script, which is looked up
        // at click time; once the script is gone, a click does nothing.
        Button* restore = BigButton(d, &page->transform(), "RestoreButton" + std::to_string(i), "RESTORE",
                                    {600, y}, kRowGreen,
                                    [s, i] {
                                        if (PlotsMenuScript* p = s.Get()) p->ClickRestore(size_t(i));
                                    },
                                    {240, 48});
        restore->gameObject().GetComponentInChildren<Text>()->fontSize = 28;
        // Both lists grow in the same pass, so entry i of each belongs to the row whose button
        // sends i to ClickRestore.
        script->RowTexts.emplace_back(row);
        script->RowButtons.emplace_back(&restore->gameObject());
    }
    Text* status = Label(d, &page->transform(), "StatusText", "", {0, -290}, {1500, 50}, 32);
    BigButton(d, &page->transform(), "NewPlotButton", "NEW PLOT", {-290, -390}, kRowOrange, [s] {
        if (PlotsMenuScript* p = s.Get()) p->ClickNewPlot();
    });
    BigButton(d, &page->transform(), "ReturnButton", "BACK", {290, -390}, kRowGrey, [s] {
        if (PlotsMenuScript* p = s.Get()) p->LeavePlots();
    });
    // The script sits on the manager and not under the page, so hiding the page leaves the
    // script's own object as it was.
    page->SetActive(false);

    script->PlotsPage = page;
    script->MainButtons = mainButtons;
    script->StatusText = status;
    return script;
}

} // namespace bramble
