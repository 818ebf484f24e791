#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What a program asks of a capture: the interface and what to hand over.
// The capture helper receives it as its command line.
struct CaptureRequest {
    enum class Kind {
        Datagrams, // IPv4 datagrams from their IPv4 header on
        Frames,    // whole link-layer frames, of every protocol
    };

    // The longest part of a packet that is kept; the rest is cut off. Both
    // hold any request line and headers that detection looks for.
    static constexpr size_t DatagramSnap = 4096;
    static constexpr size_t FrameSnap = 2000;
    // Stands for every interface at once; only frames can be captured so.
    static constexpr const char* AnyInterface = "any";

    Kind kind = Kind::Datagrams;
    std::string interface;

    size_t Snap() const { return kind == Kind::Frames ? FrameSnap : DatagramSnap; }

    // The helper's arguments after its own name: "--datagrams IFACE" or "--frames IFACE".
    std::vector<std::string> Arguments() const;

    // The request those arguments make, or nothing for any other command line.
    // The interface is not looked up here: see PacketRing::Open.
    static std::optional<CaptureRequest> FromArguments(const std::vector<std::string>& arguments);
};
