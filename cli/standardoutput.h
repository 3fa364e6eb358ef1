#pragma once

// Whether what a command-line program printed reached its standard output: a
// full disk, a closed descriptor or a vanished terminal is a failure to say,
// never a silent success. Plain C++, for brisku-cli links no Qt.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace StandardOutput {

inline bool &wasClosed()
{
    static bool closed = false;
    return closed;
}

// Called first in main. A standard output closed by the caller (`>&-`) is
// held by /dev/null opened for reading, so that no file or socket the
// program opens later takes descriptor 1 and every write to it fails.
inline void holdIfClosed()
{
    if (fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF)
        return;
    wasClosed() = true;
    const int fd = open("/dev/null", O_RDONLY);
    if (fd >= 0 && fd != STDOUT_FILENO) {
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
}

// Writes `size` bytes and flushes them: empty once all of them reached
// standard output, else why not, for one line on standard error.
inline std::string write(const char *data, std::size_t size)
{
    errno = 0;
    const bool written = std::fwrite(data, 1, size, stdout) == size;
    int error = errno;
    const bool flushed = written && std::fflush(stdout) == 0;
    if (written && !flushed)
        error = errno;
    if (flushed && !std::ferror(stdout))
        return {};
    if (wasClosed())
        return "cannot write the output: standard output is closed";
    return std::string("cannot write the output: ") + (error ? std::strerror(error) : "the write failed");
}

inline std::string write(const std::string &text)
{
    return write(text.data(), text.size());
}

} // namespace StandardOutput
