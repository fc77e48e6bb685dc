#include <windows.h>

#include <winspool.h>

#include "print_fixture.h"
#include "support/memory_device.h"

namespace {

bool has_printer() {
    wchar_t target[MAX_PATH];
    DWORD size = 0;
    return QueryDosDeviceW(L"LPT1", target, MAX_PATH) != 0 || GetDefaultPrinterW(nullptr, &size) ||
           GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// Most PCs have no printer port: lpt1: then means the default printer, and with none at all
// the user is told, instead of the printout failing unseen.
TEST_F(Print, NoPrinterAtAllIsToldInABox) {
    if (has_printer()) GTEST_SKIP() << "this machine has a printer";
    ASSERT_EQ(Open(pattern_bytes(100)), 0);
    memdev::clear_frames();
    memdev::queue_keys({key::enter});
    EXPECT_EQ(ed->PrintRange("lpt1:", 0, 100), PrintResult::not_opened);
    EXPECT_EQ(memdev::pending(), 0u) << "a box took the Enter";
    EXPECT_NE(memdev::find_frame("No printer is installed"), nullptr);
}

} // namespace
