#include <csignal>

// Preloaded into a process that is to be killed where a save renames its
// temporary file over the file saved, as a power cut or kill -9 would.
extern "C" int rename(const char *, const char *)
{
    std::raise(SIGKILL);
    return -1;
}

extern "C" int renameat(int, const char *, int, const char *)
{
    std::raise(SIGKILL);
    return -1;
}

extern "C" int renameat2(int, const char *, int, const char *, unsigned)
{
    std::raise(SIGKILL);
    return -1;
}
