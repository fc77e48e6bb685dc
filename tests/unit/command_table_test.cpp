#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "editor/boxes/help_pages.h"
#include "editor/commands/command_table.h"

namespace {

using commands::Command;
using commands::Kind;

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

const Command* command_with_help(const std::string& text) {
    for (const Command& c : commands::table())
        if (c.help == text) return &c;
    return nullptr;
}

TEST(CommandTable, EachKeyAndEachNameIsBoundOnce) {
    std::set<uint16_t> codes;
    std::set<std::string> names;
    for (const Command& c : commands::table()) {
        SCOPED_TRACE(c.help);
        ASSERT_NE(c.keys[0].code, 0) << "a command without a key";
        for (const commands::Binding& b : c.keys) {
            if (b.code == 0) continue;
            ASSERT_NE(b.name, nullptr);
            EXPECT_TRUE(codes.insert(b.code).second) << b.name;
            EXPECT_TRUE(names.insert(b.name).second) << b.name;
            EXPECT_EQ(commands::find(b.code), &c) << b.name;
        }
    }
    // What is not bound is typed into the file.
    for (uint16_t code : {uint16_t{0}, uint16_t{'4'}, uint16_t{key::enter}, uint16_t{0x9700}})
        EXPECT_EQ(commands::find(code), nullptr) << code;
}

// Rows of the help box that are not a command of the editor's table under their key.
struct BoxRow {
    int page;
    const char* text;
};
const BoxRow box_rows[] = {
    {1, "About..."},    // F1 in the box opens About
    {1, "Mark Block"},  // Shift with a movement key
    {1, "Copy Block"},  // Ctrl+C reaches the editor as the interrupt, not as its key
    {2, "Help Page 1"}, // turns the page
};

bool is_box_row(int page, const std::string& text) {
    for (const BoxRow& r : box_rows)
        if (r.page == page && text == r.text) return true;
    return false;
}

// A key chosen in the help box is dispatched after it closes, so each row and alias must
// run the command its text names.
TEST(CommandTable, HelpPagesShowTheCommandsOfTheirKeys) {
    std::set<std::string> shown;
    for (int page : {1, 2}) {
        for (const HelpRow& row : help_page_rows(page)) {
            SCOPED_TRACE(row.text);
            shown.insert(row.text);
            if (is_box_row(page, row.text)) continue;
            const Command* c = commands::find(row.key);
            ASSERT_NE(c, nullptr) << "the help box offers an unbound key";
            EXPECT_STREQ(c->help, row.text);
        }
        for (const DialogAlias& alias : help_page_aliases(page)) {
            const Command* from = commands::find(alias.key);
            const Command* to = commands::find(alias.result);
            ASSERT_NE(from, nullptr) << alias.key;
            ASSERT_NE(to, nullptr) << alias.result;
            EXPECT_STREQ(from->help, to->help) << alias.key;
        }
    }
    const Command* copy = commands::find(key::ctrl_c);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->help, "Copy Block");
    EXPECT_EQ(command_with_help("Mark Block"), nullptr);

    // Every command is on a page, but for the two keys that open them.
    for (const Command& c : commands::table()) {
        if (c.kind == Kind::movement) continue;
        const std::string help = c.help;
        if (help == "Help" || help == "Help Page 2") continue;
        EXPECT_EQ(shown.count(help), 1u) << help << " is on no help page";
    }
}

std::string readme_path() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/")) + "/README.md";
}

// The key names in the first and last column of the README's key table.
std::vector<std::string> readme_key_names() {
    std::ifstream in(readme_path());
    std::string line;
    bool inside = false;
    std::vector<std::string> names;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            if (inside) break;
            inside = line == "## Keys";
            continue;
        }
        if (!inside || line.rfind("| ", 0) != 0 || line.rfind("| Key ", 0) == 0 ||
            line.rfind("| ---", 0) == 0)
            continue;
        std::vector<std::string> cells;
        std::stringstream row(line.substr(1));
        std::string cell;
        while (std::getline(row, cell, '|')) cells.push_back(trim(cell));
        if (cells.size() < 3) continue;
        for (const std::string& column : {cells[0], cells[2]}) {
            // Keys are listed with " / " or ", " between them, each perhaps with a note.
            std::string rest = column;
            while (!rest.empty()) {
                size_t cut = rest.find_first_of("/,");
                std::string name = trim(rest.substr(0, cut));
                rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
                size_t note = name.find(" (");
                if (note != std::string::npos) name = name.substr(0, note);
                if (!name.empty()) names.push_back(name);
            }
        }
    }
    return names;
}

TEST(CommandTable, ReadmeDocumentsEveryBoundKeyAndNoOther) {
    const std::vector<std::string> names = readme_key_names();
    ASSERT_FALSE(names.empty()) << readme_path();
    // What the table lists that is not one key of the command table.
    const std::set<std::string> not_bindings = {"Shift + any of those", "0-9", "a-f",
                                                "any character", "PgDn in the help box"};
    std::set<std::string> bound;
    for (const Command& c : commands::table())
        for (const commands::Binding& b : c.keys)
            if (b.code != 0) bound.insert(b.name);

    std::set<std::string> documented;
    for (const std::string& name : names) {
        if (not_bindings.count(name)) continue;
        if (name == "arrows") {
            documented.insert({"Up", "Down", "Left", "Right"});
            continue;
        }
        EXPECT_EQ(bound.count(name), 1u) << "the README documents an unbound key: " << name;
        documented.insert(name);
    }
    for (const std::string& name : bound)
        EXPECT_EQ(documented.count(name), 1u) << "the README does not document " << name;
}

} // namespace
