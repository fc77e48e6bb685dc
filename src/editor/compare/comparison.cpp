#include <cerrno>

#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

namespace {

constexpr char compare_title[] = "Compare";

// The name last typed in the box, offered again next time.
char compare_name[41] = {};

} // namespace

void HexEdit::CompareCommand() {
    if (compared) {
        EndComparison();
        return;
    }
    DimPage();
    Dialog box;
    box.SetTitle("Compare With File");
    box.AddLine("File:                                         ");
    box.AddButton(key::enter, "Enter", "OK");
    box.AddButton(key::esc, " Esc ", "Cancel");
    box.SetField(2, 7, 40, compare_name, nullptr);
    uint16_t answer = key::esc;
    box.Run(&answer);
    if (answer == key::enter && compare_name[0]) StartComparison(compare_name);
    UndimPage();
}

bool HexEdit::StartComparison(const char* name) {
    ComparedFile::Refusal why = ComparedFile::Refusal::none;
    compared = ComparedFile::Open(name, doc, &why);
    switch (why) {
    case ComparedFile::Refusal::none:
        return true;
    case ComparedFile::Refusal::same_file:
        Tell(compare_title, "Unable to compare a file with itself");
        break;
    case ComparedFile::Refusal::directory:
        Tell(compare_title, "Unable to compare with a directory", name);
        break;
    case ComparedFile::Refusal::pipe:
        Tell(compare_title, "Unable to compare with a pipe", name);
        break;
    case ComparedFile::Refusal::unopened:
        Tell(compare_title, "Unable to open this file", name);
        break;
    case ComparedFile::Refusal::unmeasured:
        Tell(compare_title, "Unable to read this file", name);
        break;
    }
    return false;
}

void HexEdit::EndComparison() {
    compared.reset();
}
