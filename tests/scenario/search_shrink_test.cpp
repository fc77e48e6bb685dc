#include "support/editor_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "console/keyboard.h"

namespace {

struct Shortening {
    std::string path;
    off_t to;
    int checks = 0;
    int at_check;
};

// Another process shortens the file while the editor is between two blocks of its search;
// at the next look for keys (the box that follows) Enter is typed.
void shorten_from_a_child(void* context) {
    Shortening* s = static_cast<Shortening*>(context);
    ++s->checks;
    if (s->checks == s->at_check + 1) memdev::queue_key(key::enter);
    if (s->checks != s->at_check) return;
    const pid_t child = fork();
    if (child == 0) _exit(truncate(s->path.c_str(), s->to) == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace

class SearchShortened : public EditorTest {
  protected:
    void SetString(const char* text) {
        std::memset(ed->search_text, 0, sizeof ed->search_text);
        std::memcpy(ed->search_text, text, std::strlen(text));
        ed->search_len = static_cast<uint8_t>(std::strlen(text));
    }
    bool NotFoundShown() const { return memdev::find_frame("String Not Found") != nullptr; }
};

TEST_F(SearchShortened, EndsTheSearchAndTheFileIsMeasuredAgain) {
    // Blocks of 65000 bytes, one check for keys after each: the file loses its pages past
    // the second block while the search is in its sixth.
    ASSERT_EQ(Open(std::vector<uint8_t>(8 << 20, 'W')), 0);
    SetString("WXYZ");
    Shortening s{path, 130000, 0, 6};
    memdev::on_input_check(shorten_from_a_child, &s);
    Press(key::f4);
    memdev::on_input_check(nullptr, nullptr);
    ASSERT_GT(s.checks, s.at_check);
    EXPECT_TRUE(NotFoundShown()) << "the search ended where the file now ends";
    EXPECT_EQ(ed->file_size, 130000u) << "the editor measured the file again";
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
