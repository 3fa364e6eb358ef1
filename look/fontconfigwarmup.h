#pragma once

#include <thread>

namespace Look {

// Reads fontconfig's configuration (its XML files and font caches, about a
// third of a bare window's start) on a thread of its own while the
// application object connects to the display, so that the toolkit's font
// database finds it read. Made before the QApplication, finished (wait())
// after it and before the first widget measures a text: fontconfig does not
// make a second caller wait for a read under way, it would read everything
// again. Changes nothing the windows show: the configuration is the one the
// toolkit would have read itself, at its first font.
class FontconfigWarmUp
{
public:
    FontconfigWarmUp();
    ~FontconfigWarmUp();
    FontconfigWarmUp(const FontconfigWarmUp &) = delete;
    FontconfigWarmUp &operator=(const FontconfigWarmUp &) = delete;

    // Returns once the configuration is read (at once when it was already).
    void wait();

private:
    std::thread reader;
};

} // namespace Look
