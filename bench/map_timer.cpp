// map-timer [--at-least WxH] PROGRAM [ARGS...]: starts PROGRAM on the X
// display of $DISPLAY and prints, in microseconds, the time from its start
// (just before exec) to the mapping of its first top-level window at least W
// pixels wide and H high (any size without the option); then ends it. The
// size tells the main window from any smaller one a program maps on its way
// (brisku once showed its grid of nodes on its own before placing it). No Qt: the
// yardstick must not share the program's start-up. scripts/startup runs it.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long nowMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

// How long a start may take before it counts as failed.
constexpr int TimeoutMilliseconds = 30000;

} // namespace

int main(int argc, char **argv)
{
    int leastWidth = 0, leastHeight = 0;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--at-least") == 0) {
        char end = 0;
        if (std::sscanf(argv[2], "%dx%d%c", &leastWidth, &leastHeight, &end) != 2 || leastWidth < 0
            || leastHeight < 0) {
            std::fprintf(stderr, "map-timer: --at-least takes WIDTHxHEIGHT in pixels, not '%s'\n", argv[2]);
            return 2;
        }
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: map-timer [--at-least WxH] PROGRAM [ARGS...]\n");
        return 2;
    }
    char **program = argv + first;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "map-timer: cannot open the X display\n");
        return 2;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        std::fprintf(stderr, "map-timer: no such screen\n");
        return 2;
    }
    const xcb_window_t root = it.data->root;
    // Every window mapped on the root, whoever maps it, is told to us.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // A round trip: the mask holds before the program starts.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const long long start = nowMicroseconds();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("map-timer: fork");
        return 2;
    }
    if (pid == 0) {
        // The start, for what the program measures of itself
        // (libstart-phases.so, preloaded by scripts/startup --phases).
        char started[32];
        std::snprintf(started, sizeof started, "%lld", start);
        setenv("MAP_TIMER_START", started, 1);
        execvp(program[0], program);
        std::perror("map-timer: exec");
        _exit(127);
    }

    long long mapped = -1;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (mapped < 0) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
                // Tooltips and menus map override-redirect windows; a main window is not one.
                if (m->event == root && !m->override_redirect && mapped < 0) {
                    const long long at = nowMicroseconds();
                    xcb_get_geometry_reply_t *g =
                        xcb_get_geometry_reply(c, xcb_get_geometry(c, m->window), nullptr);
                    if (g && g->width >= leastWidth && g->height >= leastHeight)
                        mapped = at;
                    free(g);
                }
            }
            free(e);
        }
        if (mapped >= 0)
            break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "map-timer: %s ended before mapping a window\n", program[0]);
            return 1;
        }
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "map-timer: the X connection broke\n");
            kill(pid, SIGKILL);
            return 2;
        }
        if (nowMicroseconds() - start > TimeoutMilliseconds * 1000LL) {
            std::fprintf(stderr, "map-timer: %s mapped no window in %d s\n", program[0],
                         TimeoutMilliseconds / 1000);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return 1;
        }
        poll(&fd, 1, 10);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(c);
    std::printf("%lld\n", mapped - start);
    return 0;
}
