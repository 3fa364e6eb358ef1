#include "fontconfigwarmup.h"

#include <fontconfig/fontconfig.h>

namespace Look {

FontconfigWarmUp::FontconfigWarmUp()
    : reader([] { FcInit(); })
{
}

FontconfigWarmUp::~FontconfigWarmUp()
{
    wait();
}

void FontconfigWarmUp::wait()
{
    if (reader.joinable())
        reader.join();
}

} // namespace Look
