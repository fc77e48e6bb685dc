/*
 * Three commands work on a range of bytes: copying it to the clipboard as text, computing its
 * checksums, and filling it with a pattern. The range comes from the marked block; without one,
 * the copy takes the byte at the cursor, the checksums take the whole file, and the fill does
 * nothing. A command dims the page before its first box and has to undim it on each way out. Small
 * fills become pending changes in the undo history, while large ones rewrite through doc.Fill,
 * which needs a document without pending changes.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/terminal.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"
#include "editor/tools/checksum_pass.h"
#include "editor/tools/copy_text.h"
#include "editor/tools/hex_text.h"

namespace {

// Terminals cap what one OSC 52 may carry; tmux takes up to 1 MiB.
constexpr uint64_t clipboard_limit = uint64_t{1} << 20;
// Runs over this many bytes show the progress box and take Esc.
constexpr uint64_t long_run = uint64_t{16} << 20;
// A fill up to this size becomes pending changes, one undo step: the undo history keeps
// 1 Mi edits, and a larger step would be dropped from it. Larger fills go through a work
// file.
constexpr uint64_t fill_in_memory_limit = uint64_t{1} << 20;

// A length of 0 means there is nothing to work on; callers test it before they use start.
struct Range {
    file_offset start;
    uint64_t length;
};

// The marked block inside the file: a block marked to the end position ends a byte before it.
Range block_in(const PageView& view, file_offset size) {
    // The end is inclusive. In a file of 100 bytes, a block marked from 90 to the end position 100
    // is cut to 99 and gives a length of 10. Size 0 is handled apart because size - 1 would wrap
    // round.
    const file_offset end = std::min<file_offset>(view.BlockEnd(), size == 0 ? 0 : size - 1);
    // A block that starts on the end position holds no byte. Without this test the unsigned
    // subtraction below would wrap to a huge length.
    if (size == 0 || view.BlockStart() > end) return {view.BlockStart(), 0};
    return {view.BlockStart(), end - view.BlockStart() + 1};
}

// Codes outside a to z come back unchanged, so keys that are not letters can be passed through it
// as well.
uint16_t upper(uint16_t key) {
    return key >= 'a' && key <= 'z' ? static_cast<uint16_t>(key - 0x20) : key;
}

} // namespace

void HexEdit::CopyAsText() {
    Range range = block_in(view, doc.Size());
    // On the end position, past the last byte, the length is 0 and the command returns before any
    // box opens.
    if (!view.Marking()) range = {CursorOffset(), CursorOffset() < doc.Size() ? 1u : 0u};
    if (range.length == 0) return;
    DimPage();
    Dialog box;
    box.SetTitle("Copy as Text");
    box.AddLine("Copy to the clipboard as:");
    box.AddButton('H', "H", "Hex: 4D 5A 90 00");
    box.AddButton('C', "C", "C array: 0x4d, 0x5a, ...");
    box.AddButton('B', "B", "Base64");
    box.AddButton('T', "T", "Text: the bytes as they are");
    box.AddButton(key::esc, "Esc", "Cancel");
    // The switch below folds the answer with upper too, so either case of a letter selects the
    // same form.
    for (uint16_t k : {'h', 'c', 'b', 't'}) box.AddKeyAlias(k, upper(k));
    // Preset to Esc, so an answer the box leaves untouched counts as a cancel.
    uint16_t answer = key::esc;
    box.Run(&answer);
    TextForm form;
    switch (upper(answer)) {
    case 'H':
        form = TextForm::hex;
        break;
    case 'C':
        form = TextForm::c_array;
        break;
    case 'B':
        form = TextForm::base64;
        break;
    case 'T':
        form = TextForm::text;
        break;
    default:
        UndimPage();
        return;
    }
    // The text's length is worked out from the form and the byte count alone, so a block that is
    // too long is refused before memory is taken for it.
    if (text_length(form, range.length) > clipboard_limit) {
        Tell("Copy as Text", "Too long for the clipboard: over 1 MiB of text.");
        UndimPage();
        return;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(range.length));
    // A short read refuses the whole copy; part of a block never reaches the clipboard.
    if (doc.ShownBytes(range.start, bytes.data(), bytes.size()) != bytes.size()) {
        Tell("Copy as Text", "Unable to read this file", doc.SourceName());
        UndimPage();
        return;
    }
    PutOnClipboard(format_text(form, bytes));
    UndimPage();
}

// The text goes out with its explicit length, because the plain text form can hold zero bytes.
void HexEdit::PutOnClipboard(const std::string& text) {
    switch (term::set_clipboard(text.data(), text.size())) {
    case term::ClipboardResult::sent:
        break;
    case term::ClipboardResult::unsupported:
        Tell("Copy as Text", "This terminal cannot set the clipboard (OSC 52).");
        break;
    case term::ClipboardResult::failed:
        Tell("Copy as Text", "Unable to set the clipboard.");
        break;
    }
}

void HexEdit::Checksums() {
    const Range range = view.Marking() ? block_in(view, doc.Size()) : Range{0, doc.Size()};
    DimPage();
    const bool boxed = range.length > long_run;
    if (boxed) OpenProgress("Computing Checksums...");
    keyboard keys;
    const ReadAt read = [this](uint64_t offset, uint8_t* buffer, size_t count) {
        // The range lies inside the file: a short read is an error, or the file shrank.
        return doc.ShownBytes(offset, buffer, count) == count ? static_cast<int64_t>(count) : -1;
    };
    // Returning false stops the pass. A key is fetched only after poll reports one, and keys other
    // than Esc are dropped. Short runs have no box and don't look at the keyboard here.
    const SumProgress progress = [&](uint64_t done, uint64_t total) {
        if (!boxed) return true;
        UpdateProgress(Percent(done, total));
        return !(keys.poll() && keys.get_key() == key::esc);
    };
    SumValues values;
    const SumResult result = checksum_pass({range.start, range.length}, read, progress, &values);
    CloseProgress();
    if (result == SumResult::read_failed)
        Tell("Checksums", "Unable to read this file", doc.SourceName());
    else if (result == SumResult::no_library)
        Tell("Checksums", "Unable to compute the checksums.");
    // A pass stopped with Esc gets here without a message, since only the two failures above have
    // one.
    if (result != SumResult::done) {
        UndimPage();
        return;
    }

    const std::vector<SumLine> lines = sum_lines(values);
    Dialog box;
    box.SetTitle("Checksums");
    char what[96];
    if (view.Marking())
        std::snprintf(what, sizeof what, "Block of %llu bytes at %llu (%llXh)",
                      static_cast<unsigned long long>(range.length),
                      static_cast<unsigned long long>(range.start),
                      static_cast<unsigned long long>(range.start));
    else
        std::snprintf(what, sizeof what, "Whole file, %llu bytes",
                      static_cast<unsigned long long>(range.length));
    box.AddLine(what);
    for (const SumLine& l : lines) {
        char line[96];
        std::snprintf(line, sizeof line, "%-9s %s", l.name, l.value.c_str());
        box.AddLine(line);
    }
    box.AddButton(key::enter, "Enter", "OK");
    box.AddButton(key::alt_c, "Alt C", "Copy one to the clipboard");
    box.AddKeyAlias(key::esc, key::enter);
    uint16_t answer = key::enter;
    box.Run(&answer);
    if (answer != key::alt_c) {
        UndimPage();
        return;
    }
    Dialog which;
    which.SetTitle("Copy Checksum");
    static const uint16_t picks[] = {'1', '2', '3', '4', '5'};
    static const char* const labels[] = {"1", "2", "3", "4", "5"};
    // The buttons carry the digits 1 to 5, so no more than five lines can be offered.
    for (size_t i = 0; i < lines.size() && i < 5; ++i)
        which.AddButton(picks[i], labels[i], lines[i].name);
    which.AddButton(key::esc, "Esc", "Cancel");
    uint16_t pick = key::esc;
    which.Run(&pick);
    // The digit is turned into an index: '3' copies lines[2]. Esc and codes beyond the list copy
    // nothing.
    if (pick >= '1' && static_cast<size_t>(pick - '1') < lines.size())
        PutOnClipboard(lines[static_cast<size_t>(pick - '1')].value);
    UndimPage();
}

void HexEdit::FillBlock() {
    const Range range = block_in(view, doc.Size());
    if (!view.Marking() || range.length == 0) return;
    DimPage();
    Dialog box;
    box.SetTitle("Fill Block");
    box.AddLine("Pattern:                                          ");
    box.AddButton(key::enter, "Enter", "Fill with these hex bytes");
    box.AddButton(key::alt_t, "Alt T", "Fill with this text");
    box.AddButton(key::esc, " Esc ", "Cancel");
    // The box works on the member fill_text, which is read after the box closes and is not cleared
    // here.
    box.SetField(2, 10, 40, fill_text, nullptr);
    uint16_t answer = key::esc;
    box.Run(&answer);
    if (answer != key::enter && answer != key::alt_t) {
        UndimPage();
        return;
    }
    std::vector<uint8_t> pattern;
    if (answer == key::alt_t) {
        pattern.assign(fill_text, fill_text + std::strlen(fill_text));
    } else {
        // Text such as "4D 5A 9" leaves 9 in high_digit and is refused as a whole, as is text with
        // any stray character; no half byte is made up.
        const HexText parsed = parse_hex_text(fill_text);
        if (parsed.others != 0 || parsed.high_digit >= 0) {
            Tell("Fill Block", "Not hex bytes: two digits a byte, as 4D 5A 90 00.");
            UndimPage();
            return;
        }
        pattern = parsed.bytes;
    }
    // Hex text made of separators alone passes the test above but yields no bytes, and a repeated
    // pattern needs at least one.
    if (pattern.empty()) {
        Tell("Fill Block", "The pattern is empty.");
        UndimPage();
        return;
    }
    UndimPage();
    // A block of exactly 1 MiB still goes in place and can be undone as one step.
    if (range.length <= fill_in_memory_limit) {
        FillInPlace(range.start, range.length, pattern);
        return;
    }
    // The work file is made from the file as it is on disk.
    if (doc.ChangeCount() != 0) {
        // If changes remain after the question, the file on disk is not what the page shows. If
        // the size changed, the range may no longer fit. Either way the fill is given up.
        const file_offset size_before = doc.Size();
        ConfirmSave();
        if (doc.ChangeCount() != 0 || doc.Size() != size_before) return;
    }
    DimPage();
    const file_offset cursor = CursorOffset();
    // The second argument is the last byte, not the one after it: 10 bytes from 90 pass 90 and 99.
    // The view is brought up to date only when the fill succeeded.
    if (doc.Fill(range.start, range.start + range.length - 1, pattern) == BlockResult::done) {
        view.KeepInFile(doc.Size());
        GotoOffset(cursor);
        ReloadPage();
    }
    UndimPage();
}

// Works through the block in chunks, comparing nothing itself: RecordChange gets the shown byte
// and the wanted one for each offset. The group around the loop makes all of it a single undo
// step.
void HexEdit::FillInPlace(file_offset start, uint64_t length, const std::vector<uint8_t>& pattern) {
    std::vector<uint8_t> shown(chunk_size), wanted(chunk_size);
    doc.History().OpenGroup();
    for (uint64_t done = 0; done < length;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length - done, chunk_size));
        const size_t got = doc.ShownBytes(start + done, shown.data(), n);
        // The pattern is counted from the block's start, not the chunk's, so it runs on across
        // chunk borders. Four bytes past the start, a pattern of three goes on with its second
        // byte.
        fill_bytes(pattern, start, start + done, wanted.data(), got);
        for (size_t i = 0; i < got; ++i) RecordChange(start + done + i, shown[i], wanted[i]);
        // After a short read the bytes that did arrive are already recorded; the loop ends and the
        // group is still closed.
        if (got < n) break;
        done += n;
    }
    doc.History().CloseGroup();
}
