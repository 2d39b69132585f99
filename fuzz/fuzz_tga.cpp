// decodeTGA on any input.
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Image image;
    // A refused input passes; only a reported success is checked.
    if (image.decodeTGA(data, size))
        checkLoadedPicture(image);
    return 0;
}
