#include "platform/mapped.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

sigjmp_buf scan_exit;
volatile sig_atomic_t scanning = 0;
const char* volatile scan_from = nullptr;
const char* volatile scan_to = nullptr;
struct sigaction usual_bus {};

extern "C" void on_bus(int signal_number, siginfo_t* info, void*) {
    const char* at = static_cast<const char*>(info->si_addr);
    if (scanning && at >= scan_from && at < scan_to) {
        scanning = 0;
        siglongjmp(scan_exit, 1);
    }
    // Not a page of the scan: the fault recurs on return, now with its usual effect.
    sigaction(signal_number, &usual_bus, nullptr);
}

} // namespace

MappedFile::MappedFile(int file, uint64_t window) : fd(file), window_size(window) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    size = static_cast<uint64_t>(st.st_size);
    usable = true;
}

MappedFile::~MappedFile() {
    if (window) munmap(window, window_length);
}

const uint8_t* MappedFile::View(uint64_t offset, size_t count, size_t* got) {
    *got = 0;
    if (!usable) return nullptr;
    if (offset >= size) return window ? window : reinterpret_cast<const uint8_t*>("");
    if (size - offset < count) count = static_cast<size_t>(size - offset);
    *got = count;
    if (window && offset >= window_from && offset + count <= window_from + window_length)
        return window + (offset - window_from);
    if (window) munmap(window, window_length);
    window = nullptr;
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    window_from = offset - offset % page;
    const uint64_t want = (window_size > count ? window_size : count) + page;
    window_length = static_cast<size_t>(size - window_from < want ? size - window_from : want);
    // Not populated up front: the system maps pages around each fault, which costs less
    // than filling the page tables of the whole window first.
    void* m =
        mmap(nullptr, window_length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(window_from));
    if (m == MAP_FAILED) {
        usable = false;
        *got = 0;
        return nullptr;
    }
    window = static_cast<uint8_t*>(m);
    madvise(window, window_length, MADV_SEQUENTIAL);
    return window + (offset - window_from);
}

MappedScanGuard::MappedScanGuard() {
    struct sigaction action {};
    action.sa_sigaction = on_bus;
    sigemptyset(&action.sa_mask);
    // Not blocked while handled: the jump out leaves the signal mask as it was.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigaction(SIGBUS, &action, &usual_bus);
}

MappedScanGuard::~MappedScanGuard() {
    sigaction(SIGBUS, &usual_bus, nullptr);
}

bool MappedScanGuard::Scan(const void* from, size_t length, void (*scan)(void*), void* context) {
    scan_from = static_cast<const char*>(from);
    scan_to = static_cast<const char*>(from) + length;
    if (sigsetjmp(scan_exit, 0) != 0) return false;
    scanning = 1;
    scan(context);
    scanning = 0;
    return true;
}
