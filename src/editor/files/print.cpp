#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dialog/dialog.h"
#include "editor/document/chunk_copy.h"
#include "editor/document/clip_links.h"
#include "editor/hexedit.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "util/shown_text.h"

namespace {

// Offered again at the next Ctrl+P.
char print_destination[31] = "lpt1:";

// Dump lines are small; a larger stream buffer saves most of the write calls.
char stream_buffer[1 << 16];

// Where a printout goes: a file, or the printer.
struct Destination {
    FILE* stream = nullptr;
    bool printer = false;
    platform::PrintJob job;
};

bool equal_nocase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const int x = *a >= 'A' && *a <= 'Z' ? *a + 0x20 : *a;
        const int y = *b >= 'A' && *b <= 'Z' ? *b + 0x20 : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// 0 when everything written reached the destination.
int close_destination(Destination* out) {
    if (out->printer) {
        out->job.stream = out->stream;
        out->stream = nullptr;
        return platform::close_printer(&out->job);
    }
    const bool ok = out->stream && std::fclose(out->stream) == 0;
    out->stream = nullptr;
    return ok ? 0 : -1;
}

bool open_destination(const char* name, const Document& edited, Destination* out) {
    if (equal_nocase(name, "lpt1:")) {
        out->printer = true;
        if (!platform::open_printer(name, &out->job)) return false;
        out->stream = out->job.stream;
    } else {
        // "wb" on the file being edited would destroy it before it is read.
        if (edited.IsEditedFile(name)) return false;
        out->stream = platform::open_user_file(name, "wb");
        if (!out->stream) return false;
    }
    setvbuf(out->stream, stream_buffer, _IOFBF, sizeof stream_buffer);
    return true;
}

void tell(const char* title, const char* line) {
    Dialog box;
    box.SetTitle(title);
    box.AddLine(line);
    box.AddButton(13, "Enter", "OK");
    uint16_t answer = 0;
    box.Run(&answer);
}

// The dump lines of a printout; they run 16 bytes apart from the range's start, across
// the chunks.
struct Dump {
    HexEdit* editor;
    FILE* stream;
    file_offset line_start;
    uint8_t line[16];
    int fill;
};

int dump_chunk(void* context, file_offset, const uint8_t* bytes, uint32_t count) {
    Dump& d = *static_cast<Dump*>(context);
    while (count != 0) {
        if (d.fill == 0 && count >= 16) {
            if (d.editor->PrintLine(d.stream, d.line_start, bytes, 16) != 0) return -1;
            d.line_start += 16;
            bytes += 16;
            count -= 16;
            continue;
        }
        d.line[d.fill++] = *bytes++;
        --count;
        if (d.fill == 16) {
            if (d.editor->PrintLine(d.stream, d.line_start, d.line, 16) != 0) return -1;
            d.line_start += 16;
            d.fill = 0;
        }
    }
    return 0;
}

} // namespace

void HexEdit::Print() {
    Dialog box;
    box.SetTitle("Print");
    box.AddLine("Print to:                               ");
    box.SetField(2, 11, 30, print_destination, nullptr);
    box.AddButton(0x3B00, "F1", "Print File");
    box.AddButton(0x3C00, "F2", "Print Page");
    if (view.Marking()) box.AddButton(0x3D00, "F3", "Print Block");
    box.AddButton(27, "Esc", "Cancel");
    DimPage();
    uint16_t key = 0;
    box.Run(&key);
    if (key == 0x3B00)
        PrintRange(print_destination, 0, doc.Size());
    else if (key == 0x3C00)
        PrintRange(print_destination, view.Top(), view.Top() + view.PageSize());
    else if (key == 0x3D00 && view.Marking())
        PrintRange(print_destination, view.BlockStart(), view.BlockEnd() + 1);
    UndimPage();
}

PrintResult HexEdit::PrintRange(const char* destination, file_offset from, file_offset to) {
    if (to <= from) return PrintResult::printed;
    // A pipe destination whose reader went away fails the write; it does not end the editor.
    const platform::BrokenPipeHeld reader_may_leave;
    const platform::WriteWaitHeld esc_stops(esc_pressed);
    Destination out;
    if (!open_destination(destination, doc, &out)) {
        // A file that cannot be made is the user's to see; a printer that cannot start
        // (no spooler) would otherwise look like a printout on its way. No printer at all
        // (Windows, with no port and no default printer) is said as such.
        if (out.job.no_printer)
            Tell("Print", "No printer is installed");
        else if (out.printer)
            Tell("Print", "Unable to open this file", destination);
        return PrintResult::not_opened;
    }
    OpenProgress("Printing...");
    bool failed = false;
    bool canceled = false;
    bool unreadable = false;
    {
        ChunkCopy copy(doc, *this);
        if (info_lines.First() == 0) {
            do {
                const char* line = static_cast<const char*>(info_lines.Current());
                failed = std::fprintf(out.stream, "       %s\r\n", line) < 0;
            } while (!failed && info_lines.Next() == 0);
        }
        // The name as the dump shows bytes: a dump shown with cat must not drive the terminal.
        if (!failed)
            failed = std::fprintf(out.stream, "\r\n          %s\r\n\r\n",
                                  dotted_text(doc.Name()).c_str()) < 0;
        Dump dump{this, out.stream, from, {}, 0};
        if (!failed && fseeko(doc.Stream(), static_cast<off_t>(from), SEEK_SET) == 0) {
            const file_offset length = to - from;
            const uint64_t printed =
                copy.Phase(doc.Stream(), nullptr, length, 0, length, true, dump_chunk, &dump);
            failed = copy.Result() == CopyResult::write_failed;
            canceled = copy.Result() == CopyResult::canceled;
            // What was read is printed; the user is told that the rest is missing, also where
            // another program cut the file short (a page may run past the end).
            unreadable = copy.Result() == CopyResult::read_failed ||
                         (copy.Result() == CopyResult::done &&
                          from + printed < std::min<file_offset>(to, doc.Size()));
        }
        if (!failed && dump.fill != 0)
            failed = PrintLine(out.stream, dump.line_start, dump.line, dump.fill) != 0;
    }
    if (close_destination(&out) != 0) failed = true;
    // Esc while a FIFO or device took nothing.
    if (failed && platform::write_given_up_by_user()) {
        failed = false;
        canceled = true;
    }
    CloseProgress();
    if (failed) {
        tell("Print", "Unable to write this file");
        return PrintResult::write_failed;
    }
    if (canceled) {
        PrintCanceled();
        return PrintResult::canceled;
    }
    if (unreadable) {
        tell("Print", "Unable to read this file");
        return PrintResult::read_failed;
    }
    return PrintResult::printed;
}

int HexEdit::PrintLine(FILE* stream, file_offset offset, const uint8_t* bytes, int count) {
    static const char digits[] = "0123456789abcdef";
    if (count < 1) return 0;
    if (count > 16) count = 16;
    char text[96];
    char* p = text;
    char reversed[16];
    int k = 0;
    do {
        reversed[k++] = digits[offset & 0x0F];
        offset >>= 4;
    } while (offset != 0);
    for (int i = k; i < DumpWidth(); ++i) *p++ = ' ';
    while (k != 0) *p++ = reversed[--k];
    *p++ = ' ';
    *p++ = ' ';
    for (int i = 0; i < 16; ++i) {
        if (i < count) {
            *p++ = digits[bytes[i] >> 4];
            *p++ = digits[bytes[i] & 0x0F];
        } else {
            *p++ = ' ';
            *p++ = ' ';
        }
        *p++ = ' ';
        if (i == 7) *p++ = ' ';
    }
    *p++ = ' ';
    for (int i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        *p++ = b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '.';
        if (i == 7) *p++ = ' ';
    }
    *p++ = '\r';
    *p++ = '\n';
    const size_t size = static_cast<size_t>(p - text);
    return std::fwrite(text, 1, size, stream) == size ? 0 : -1;
}

void HexEdit::PrintCanceled() {
    tell("Print", "Print Canceled");
}
