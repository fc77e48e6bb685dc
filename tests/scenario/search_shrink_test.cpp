#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "scenario/fileops_helpers.h"
#include "scenario/search_helpers.h"

using fileops::shorten_elsewhere;
using fileops::Shortening;
using SearchShortened = SearchTest;

TEST_F(SearchShortened, EndsTheSearchAndTheFileIsMeasuredAgain) {
    // Blocks of 65000 bytes, one check for keys after each: the file loses its pages past
    // the second block while the search is in its sixth.
    ASSERT_EQ(Open(std::vector<uint8_t>(8 << 20, 'W')), 0);
    SetString("WXYZ");
    Shortening s{path, 130000, 0, 6};
    memdev::on_input_check(shorten_elsewhere, &s);
    Press(key::f4);
    memdev::on_input_check(nullptr, nullptr);
    ASSERT_GT(s.checks, s.at_check);
    EXPECT_TRUE(NotFoundShown()) << "the search ended where the file now ends";
    EXPECT_EQ(ed->Doc().Size(), 130000u) << "the editor measured the file again";
    EXPECT_EQ(ed->CursorOffset(), 0u);

    // The editor goes on with the shorter file.
    ed->FileEnd();
    EXPECT_EQ(ed->CursorOffset(), 130000u);
    memdev::clear_frames();
    Answer({key::enter});
    ed->GotoOffset(100000);
    Press(key::f4);
    EXPECT_TRUE(NotFoundShown());
    EXPECT_EQ(Disk().size(), 130000u);
}
