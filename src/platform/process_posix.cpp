#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "util/heap_text.h"

extern char** environ;

namespace platform {

namespace {

// One printout at a time: what the spooler's start changed, put back at its end.
struct sigaction old_pipe {};
struct sigaction old_child {};

void (*interrupt_handler)() = nullptr;

extern "C" void on_interrupt(int) {
    if (interrupt_handler) interrupt_handler();
}

// The path the system reports for the running program, or null.
char* reported_executable() {
    static const char* const links[] = {"/proc/self/exe", "/proc/curproc/exe",
                                        "/proc/curproc/file"};
    for (const char* link : links) {
        size_t size = 256;
        for (;;) {
            char* buffer = static_cast<char*>(std::malloc(size));
            if (!buffer) return nullptr;
            ssize_t n = readlink(link, buffer, size);
            if (n < 0) {
                std::free(buffer);
                break;
            }
            if (static_cast<size_t>(n) < size) {
                buffer[n] = 0;
                return buffer;
            }
            std::free(buffer);
            size *= 2;
        }
    }
    return nullptr;
}

bool is_executable_file(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

// Where the shell found a name given without a directory: the first match along PATH.
char* search_path(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return nullptr;
    size_t name_length = std::strlen(name);
    for (const char* p = path;;) {
        const char* end = std::strchr(p, ':');
        size_t dir_length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // An empty entry is the current directory.
        const char* dir = dir_length ? p : ".";
        size_t used = dir_length ? dir_length : 1;
        char* candidate = heap_copy(dir, used, 1 + name_length);
        if (!candidate) return nullptr;
        candidate[used] = '/';
        std::memcpy(candidate + used + 1, name, name_length + 1);
        if (is_executable_file(candidate)) return candidate;
        std::free(candidate);
        if (!end) return nullptr;
        p = end + 1;
    }
}

} // namespace

// The spooler `lp` started directly, no shell, with the dump on its standard input.
bool open_printer(const char*, PrintJob* job) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // An ignored SIGCHLD, inherited from the parent, would reap the spooler before its
    // exit status could be read, and a good printout would look failed.
    struct sigaction child {};
    child.sa_handler = SIG_DFL;
    sigemptyset(&child.sa_mask);
    sigaction(SIGCHLD, &child, &old_child);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // Its messages would land on the editor's screen.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Its own process group, so Ctrl+C in the editor does not end the printout.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETPGROUP);
    char program[] = "lp";
    char* argv[] = {program, nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        sigaction(SIGCHLD, &old_child, nullptr);
        return false;
    }
    job->spooler = pid;
    // A spooler that quits early must fail the write, not end the editor.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old_pipe);
    job->stream = fdopen(fds[1], "wb");
    if (!job->stream) {
        close(fds[1]);
        close_printer(job);
        return false;
    }
    return true;
}

int close_printer(PrintJob* job) {
    int result = 0;
    if (!job->stream || std::fclose(job->stream) != 0) result = -1;
    job->stream = nullptr;
    if (job->spooler > 0) {
        const pid_t pid = static_cast<pid_t>(job->spooler);
        int status = 0;
        pid_t waited;
        do waited = waitpid(pid, &status, 0);
        while (waited < 0 && errno == EINTR);
        if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) result = -1;
        sigaction(SIGPIPE, &old_pipe, nullptr);
        sigaction(SIGCHLD, &old_child, nullptr);
        job->spooler = -1;
    }
    return result;
}

void catch_interrupt(void (*handler)()) {
    interrupt_handler = handler;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

char* program_path(const char* argv0) {
    if (argv0 && std::strchr(argv0, '/')) return heap_copy(argv0, std::strlen(argv0), 0);
    char* program = reported_executable();
    if (!program && argv0 && *argv0) program = search_path(argv0);
    return program;
}

char* home_folder() {
    const struct passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? heap_copy(user->pw_dir, std::strlen(user->pw_dir), 0) : nullptr;
}

bool settings_beside_program() {
    return false;
}

} // namespace platform
