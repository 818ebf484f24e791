/*
 * Implements cPacket's byte handling: data() reads either the owned copy or a borrowed view,
 * setData and setData3 replace both with an owned copy, borrowData3 points at outside bytes
 * instead, and Data2 and DottedQuad build their text each time they are read.
 */
#include "capture/cPacket.h"

#include <charconv>

std::string cPacket::Data2() const
{
    std::string text;
    // Each byte takes one to three digits, so bytes 7 and 255 give "7255" followed by CR LF.
    text.reserve(data().size() * 3 + 2);
    char digits[4];
    for (const char c : data()) {
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits,
                                                static_cast<unsigned char>(c));
        text.append(digits, end);
    }
    text += "\r\n";
    return text;
}

std::span<const uint8_t> cPacket::Data3() const
{
    const std::string_view bytes = data();
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

void cPacket::setData(std::string_view text)
{
    // The borrowed pointer is cleared first, so data() returns the new copy instead.
    borrowed_ = nullptr;
    borrowedSize_ = 0;
    bytes_.assign(text);
}

void cPacket::setData3(std::span<const uint8_t> bytes)
{
    setData({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

void cPacket::borrowData3(std::span<const uint8_t> bytes)
{
    bytes_.clear();
    borrowed_ = reinterpret_cast<const char*>(bytes.data());
    borrowedSize_ = bytes.size();
}

QString cPacket::DottedQuad(const Address& address)
{
    if ((address[0] | address[1] | address[2] | address[3]) == 0)
        return {};
    return QStringLiteral("%1.%2.%3.%4").arg(address[0]).arg(address[1]).arg(address[2]).arg(address[3]);
}
