#include "console/terminal.h"

namespace term {
bool take_over() {
    return false;
}
void give_back() {}
bool active() {
    return false;
}
void window_size(int* cols, int* rows) {
    *cols = 80;
    *rows = 25;
}
void request_size(int, int) {}
void present(const Frame&) {}
int read_events(KeyEvent*, int) {
    return 0;
}
void wait_input(int) {}
void wake() {}
void write_text(const char*, size_t) {}
} // namespace term
