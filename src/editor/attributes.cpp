/*
 * Lets the user edit the screen attributes and, on request, stores them in the configuration file.
 * ConfigureAttributes edits attrs in place and raises config_changed; StoreConfig asks and writes
 * attrs to config_path.
 */
#include <cstring>

#include "config/attributes.h"
#include "config/config.h"
#include "config/config_file.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

void HexEdit::ConfigureAttributes() {
    view.EndDigit();
    // Config edits attrs itself, so this copy is the one way to tell afterwards whether a byte
    // differs.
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
    uint16_t code = 'N';
    box.Run(&code);
    // 1 means stored; a discard and a failed write both give 0.
    int result = 0;
    // Nothing is said when the file cannot be written; only a complete file counts.
    if ((code & 0xFF) == 'Y' || (code & 0xFF) == 'y')
        result = store_attribute_file(config_path, attrs) == 0 ? 1 : 0;
    UndimPage();
    return result;
}
