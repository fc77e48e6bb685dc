#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "config/attributes.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"
#include "util/shown_text.h"

namespace {

constexpr char compare_title[] = "Compare";

// The name last typed in the box, offered again next time.
char compare_name[41] = {};

// Why the file is refused, in the box's words; null where errno tells it.
const char* refusal_line(ComparedFile::Refusal why) {
    switch (why) {
    case ComparedFile::Refusal::same_file:
        return "Unable to compare a file with itself";
    case ComparedFile::Refusal::directory:
        return "Unable to compare with a directory";
    case ComparedFile::Refusal::pipe:
        return "Unable to compare with a pipe";
    case ComparedFile::Refusal::none:
    case ComparedFile::Refusal::unopened:
    case ComparedFile::Refusal::unmeasured:
        break;
    }
    return nullptr;
}

} // namespace

void HexEdit::CompareCommand() {
    if (compared) {
        EndComparison();
        return;
    }
    DimPage();
    const char* name = AskFileName("Compare With File", compare_name);
    if (name && name[0]) StartComparison(name);
    UndimPage();
}

bool HexEdit::StartComparison(const char* name) {
    ComparedFile::Refusal why = ComparedFile::Refusal::none;
    std::unique_ptr<ComparedFile> file = ComparedFile::Open(name, doc, &why);
    if (file) {
        compared = std::move(file);
        Reshape(view.Cols(), view.Rows(), view.ShownCols(), view.ShownRows());
        return true;
    }
    if (const char* line = refusal_line(why)) {
        Tell(compare_title, line, why == ComparedFile::Refusal::same_file ? nullptr : name);
    } else {
        Tell(compare_title,
             why == ComparedFile::Refusal::unopened ? "Unable to open this file"
                                                    : "Unable to read this file",
             name);
    }
    return false;
}

bool HexEdit::CompareAtStart() {
    if (!compare_at_start || !compare_at_start[0]) return true;
    ComparedFile::Refusal why = ComparedFile::Refusal::none;
    compared = ComparedFile::Open(compare_at_start, doc, &why);
    if (compared) return true;
    // As an unopenable file to edit is told: before the editor has the terminal.
    const int reason = errno;
    const char* line = refusal_line(why);
    std::printf("\n");
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", escaped_text(compare_at_start).c_str(),
                 line ? line : std::strerror(reason));
    return false;
}

void HexEdit::EndComparison() {
    if (!compared) return;
    compared.reset();
    // The name row is wider than the rows of some layouts.
    if (console_taken) con_fill_screen(' ', Attr(attr::normal_hex));
    Reshape(view.Cols(), view.Rows(), view.ShownCols(), view.ShownRows());
}
