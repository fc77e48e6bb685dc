#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

int HexEdit::ConfirmSave() {
    DimPage();
    Dialog box;
    box.SetTitle("Confirm Save");
    box.AddLine("  Would you like to save");
    box.AddLine("      these changes?    ");
    box.AddButton('Y', " Y ", "Yes, save changes");
    box.AddButton('N', " N ", "No, discard changes");
    box.AddButton(key::esc, "Esc", "Cancel");
    box.AddKeyAlias(key::enter, 'Y');
    uint16_t answer = key::esc;
    box.Run(&answer);
    if (answer >= 'a' && answer <= 'z') answer = static_cast<uint16_t>(answer - 0x20);

    // A save that could not write everything counts as not done: nothing may be dropped.
    if (answer == 'Y' && doc.Save() != SaveResult::saved) answer = key::esc;
    con_undim_screen();

    if (answer == 'N') {
        doc.Discard();
        // The discarded copy may have been longer.
        view.KeepInFile(doc.Size());
    }
    if (answer == 'Y' || answer == 'N') {
        ReloadPage();
    }
    // What follows may be another box over this page, or the end of the run.
    Render();
    return answer;
}
