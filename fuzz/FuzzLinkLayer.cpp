// Finding the IPv4 datagram in one link-layer frame. The first byte picks one
// of the supported link types; the rest is the frame. The datagram found must
// lie inside the frame.

#include "LinkTypes.h"
#include "Promise.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int linkType = fuzzLinkTypes[data[0] % fuzzLinkTypes.size()];
    Promise(LinkLayer::IsSupported(linkType), "every listed link type is supported");
    const std::span<const uint8_t> frame(data + 1, size - 1);
    const auto datagram = LinkLayer::Ipv4Datagram(linkType, frame);
    if (datagram) {
        Promise(!datagram->empty(), "a datagram found has bytes");
        Promise(datagram->data() >= frame.data() && datagram->data() + datagram->size() <= frame.data() + frame.size(),
                "the datagram lies inside the frame");
    }
    return 0;
}
