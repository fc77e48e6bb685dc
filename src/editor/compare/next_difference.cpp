/*
 * Moves the cursor to the next or previous run of bytes where the edited file and the compared one
 * differ. Two readers, one per file, go to find_difference with the cursor offset; between blocks
 * it calls back, which is where progress is drawn and Esc is noticed. The outcome then moves the
 * cursor, leaves it alone, or becomes a message.
 */
#include <algorithm>
#include <ctime>

#include "console/keyboard.h"
#include "editor/compare/difference_scan.h"
#include "editor/hexedit.h"

namespace {

constexpr char compare_title[] = "Compare";

} // namespace

void HexEdit::NextDifference(bool backward) {
    if (!compared) {
        DimPage();
        Tell(compare_title, "No file is being compared");
        UndimPage();
        return;
    }
    view.EndDigit();
    const file_offset from = CursorOffset();
    // The edited file as shown: what its pending changes make of it is what is compared.
    ScanSide first{doc.Size(), [this](file_offset at, uint8_t* bytes, size_t count) {
                       return doc.ShownBytes(at, bytes, count);
                   }};
    ScanSide second{compared->Size(), [this](file_offset at, uint8_t* bytes, size_t count) {
                        return compared->ReadAt(at, bytes, count);
                    }};
    const file_offset common = std::min(first.size, second.size);
    const time_t started = clock();
    bool boxed = false;
    keyboard keys;
    // The box is opened once at most, and only for a scan that lasts, so a quick one never dims
    // the page; boxed tells the code after the scan whether there is a box to close. Backward
    // progress is measured down to offset 0: from 1000 with 750 reached gives Percent(250, 1000),
    // 25.
    auto keep_going = [&](file_offset reached) {
        if (!boxed && clock() > started + 1) {
            DimPage();
            OpenProgress("Comparing...");
            boxed = true;
        }
        if (boxed)
            UpdateProgress(backward ? Percent(from - reached, from)
                                    : Percent(reached - from, common - from));
        return !(keys.poll() && keys.get_key() == key::esc);
    };
    const ScanOutcome outcome = find_difference(first, second, from, backward, keep_going);
    if (boxed) {
        CloseProgress();
        UndimPage();
    }
    // Cases that return have dimmed nothing; those that break share the UndimPage below.
    switch (outcome.result) {
    case ScanResult::found:
        GotoOffset(outcome.at);
        return;
    case ScanResult::stopped:
        return;
    case ScanResult::none:
        DimPage();
        Tell(compare_title, "No more differences");
        break;
    case ScanResult::first_unread:
        DimPage();
        Tell(compare_title, "Unable to read this file", doc.SourceName());
        break;
    case ScanResult::second_unread:
        DimPage();
        Tell(compare_title, "Unable to read this file", compared->Name().c_str());
        break;
    case ScanResult::no_memory:
        DimPage();
        Tell(compare_title, "Not enough memory to compare");
        break;
    }
    UndimPage();
    // A file found shorter than the editor knew is measured again, as a search does.
    if (outcome.result == ScanResult::first_unread) MeasureFileAgain();
}
