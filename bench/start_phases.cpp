// libstart-phases.so: preloaded into a window program by `scripts/startup
// --phases`, it notes where a start's wall time goes up to the mapping of the
// first window, which the instruction counts do not tell: the time spent
// before main (loading and linking the libraries, the kernel's share with it),
// the application object's construction, the main thread's waits for the X
// server's replies, fontconfig's reading, and how much of each was the main
// thread's own processor time. At the first xcb_map_window it appends one
// line of name=value pairs (milliseconds) to the file $START_PHASES_OUT.
// Times count from $MAP_TIMER_START (map-timer's clock just before exec), or
// from the library's own start without it.
//
// Each wrapped function is found again with dlsym(RTLD_NEXT) and called as it
// is; nothing the program does changes.

#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

long long threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

struct Phases {
    long long start = 0;
    long mainThread = 0;
    // wall clock (ns), and the main thread's processor time (ns)
    long long beforeMain = 0, beforeMainCpu = 0;
    long long applicationFrom = 0, applicationTo = 0, applicationCpuFrom = 0, applicationCpuTo = 0;
    long long fontconfigFrom = 0, fontconfigTo = 0;
    long long firstFork = 0;
    long long replyWait = 0;
    int replies = 0;
    bool mapped = false;
};
Phases phases;

bool onMainThread()
{
    return syscall(SYS_gettid) == phases.mainThread;
}

template <class F> F next(F, const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void begin()
{
    const char *s = std::getenv("MAP_TIMER_START");
    phases.start = s ? std::atoll(s) * 1000 : nowNs();
    phases.mainThread = syscall(SYS_gettid);
    // Preloaded libraries are initialised after the program's own ones.
    phases.beforeMain = nowNs();
    phases.beforeMainCpu = threadCpuNs();
}

double ms(long long ns)
{
    return ns / 1e6;
}

double at(long long ns)
{
    return ns ? ms(ns - phases.start) : -1.0;
}

void report()
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const long long mapped = nowNs(), mappedCpu = threadCpuNs();
    const char *path = std::getenv("START_PHASES_OUT");
    std::FILE *out = path ? std::fopen(path, "a") : nullptr;
    if (!out)
        return;
    const double processCpu = (self.ru_utime.tv_sec + self.ru_stime.tv_sec) * 1e3
                              + (self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e3;
    std::fprintf(out,
                 "map=%.2f before_main=%.2f before_main_cpu=%.2f app_from=%.2f app_to=%.2f app_cpu=%.2f "
                 "after_app_cpu=%.2f fontconfig_from=%.2f fontconfig_to=%.2f fork=%.2f reply_wait=%.2f "
                 "replies=%d process_cpu=%.2f minor_faults=%ld\n",
                 at(mapped), at(phases.beforeMain), ms(phases.beforeMainCpu), at(phases.applicationFrom),
                 at(phases.applicationTo), ms(phases.applicationCpuTo - phases.applicationCpuFrom),
                 ms(mappedCpu - phases.applicationCpuTo), at(phases.fontconfigFrom), at(phases.fontconfigTo),
                 at(phases.firstFork), ms(phases.replyWait), phases.replies, processCpu, self.ru_minflt);
    std::fclose(out);
}

void countReplyWait(long long from)
{
    if (onMainThread() && !phases.mapped) {
        phases.replyWait += nowNs() - from;
        ++phases.replies;
    }
}

} // namespace

class QApplication;

extern "C" {

int FcInit();

// QApplication::QApplication(int &, char **, int)
void _ZN12QApplicationC1ERiPPci(QApplication *self, int *argc, char **argv, int flags)
{
    static auto real = next(&_ZN12QApplicationC1ERiPPci, "_ZN12QApplicationC1ERiPPci");
    phases.applicationFrom = nowNs();
    phases.applicationCpuFrom = threadCpuNs();
    real(self, argc, argv, flags);
    phases.applicationTo = nowNs();
    phases.applicationCpuTo = threadCpuNs();
}

int FcInit()
{
    static auto real = next(&FcInit, "FcInit");
    const long long from = nowNs();
    const int done = real();
    if (!phases.fontconfigFrom) {
        phases.fontconfigFrom = from;
        phases.fontconfigTo = nowNs();
    }
    return done;
}

// The first fork: D-Bus's autolaunch of a session bus where none is named.
pid_t fork() noexcept
{
    static auto real = next(&fork, "fork");
    if (!phases.firstFork)
        phases.firstFork = nowNs();
    return real();
}

void *xcb_wait_for_reply(xcb_connection_t *c, unsigned int request, xcb_generic_error_t **e)
{
    static auto real = next(&xcb_wait_for_reply, "xcb_wait_for_reply");
    const long long from = nowNs();
    void *reply = real(c, request, e);
    countReplyWait(from);
    return reply;
}

void *xcb_wait_for_reply64(xcb_connection_t *c, uint64_t request, xcb_generic_error_t **e)
{
    static auto real = next(&xcb_wait_for_reply64, "xcb_wait_for_reply64");
    const long long from = nowNs();
    void *reply = real(c, request, e);
    countReplyWait(from);
    return reply;
}

xcb_void_cookie_t xcb_map_window(xcb_connection_t *c, xcb_window_t window)
{
    static auto real = next(&xcb_map_window, "xcb_map_window");
    if (!phases.mapped) {
        phases.mapped = true;
        report();
    }
    return real(c, window);
}

} // extern "C"
