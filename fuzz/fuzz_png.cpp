// decodePNG on any input. A successful load is always 4 channels and never
// shows the format message.
#include "fuzzsupport.h"
#include "platform/headless/testing/headless_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The backend records every message box: start each input afresh.
    headless::reset();
    Image image;
    if (image.decodePNG(data, size)) {
        checkLoadedPicture(image);
        if (image.getChannels() != 4 || !headless::messageBoxes().empty())
            std::abort();
    }
    return 0;
}
