/*
 * Edits the screen attributes, stores them when the user agrees, and holds the path they are
 * stored at. ConfigureAttributes changes attrs in place and flags a difference in config_changed;
 * StoreConfig writes attrs to config_path, which SetConfigPath must have set before.
 */
#include <cstdlib>
#include <cstring>

#include "config/attributes.h"
#include "config/config.h"
#include "config/config_file.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

void HexEdit::ConfigureAttributes() {
    view.EndDigit();
    // Taken before Config touches attrs, so that an edit undone by hand does not count as a
    // change.
    uint8_t before[attr::block_size];
    std::memcpy(before, attrs, sizeof before);
    {
        Config config;
        config.Edit(attrs);
    }
    ReloadPage();
    if (std::memcmp(before, attrs, sizeof before) != 0) config_changed = 1;
}

int HexEdit::StoreConfig() {
    DimPage();
    Dialog box;
    box.SetTitle("Nibla/32 Config");
    box.AddLine("Your configuration has changed.");
    box.AddLine("");
    box.AddLine("Would you like to save these changes?");
    box.AddButton('Y', " Y ", "Store these changes");
    box.AddButton('N', " N ", "Discard changes");
    box.AddKeyAlias(key::enter, 'Y');
    box.AddKeyAlias(key::esc, 'N');
    // Remains if Run cannot show the box, so nothing is written without a clear yes.
    uint16_t code = 'N';
    box.Run(&code);
    int result = 0;
    // Only a complete file counts; the user who asked for it hears when it is not.
    if ((code & 0xFF) == 'Y' || (code & 0xFF) == 'y') {
        result = store_attribute_file(config_path, attrs) == 0 ? 1 : 0;
        // Told while the page is still dimmed. The result stays 0, the same as for a discard.
        if (result == 0) Tell("Nibla/32 Config", "Unable to write this file", config_path);
    }
    UndimPage();
    return result;
}

void HexEdit::SetConfigPath(const char* path) {
    // config_path owns its copy, so the caller may release path afterwards. path must not be
    // config_path itself, which is gone before the copy is made.
    std::free(config_path);
    config_path = path ? strdup(path) : nullptr;
}
