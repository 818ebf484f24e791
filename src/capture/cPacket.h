#pragma once

#include <QDate>
#include <QTime>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// One decoded IPv4 datagram. A plain value: every field has a getter and a
// setter without validation. The bytes are kept once: `data` is their text in
// the 8-bit code page (Latin-1: one character per byte, both ways without
// loss) and `Data3` the bytes themselves; `Data2` is rendered when it is read.
class cPacket {
public:
    const QString& ProtocolName() const { return protocolName_; }
    void setProtocolName(const QString& value) { protocolName_ = value; }

    int16_t ProtocolNumber() const { return protocolNumber_; }
    void setProtocolNumber(int16_t value) { protocolNumber_ = value; }

    int32_t TimeToLive() const { return timeToLive_; }
    void setTimeToLive(int32_t value) { timeToLive_ = value; }

    // The datagram as text: character i is byte i.
    std::string_view data() const { return borrowed_ != nullptr ? std::string_view(borrowed_, borrowedSize_) : bytes_; }
    void setData(std::string_view text);

    // The decimal value of every byte, without separators, then CR LF.
    std::string Data2() const;

    std::span<const uint8_t> Data3() const;
    void setData3(std::span<const uint8_t> bytes);
    // Refers to bytes the packet does not own instead of copying them: they
    // must outlive the packet and every copy of it.
    void borrowData3(std::span<const uint8_t> bytes);

    QTime CreatedTime() const { return createdTime_; }
    void setCreatedTime(QTime value) { createdTime_ = value; }

    QDate CreatedDate() const { return createdDate_; }
    void setCreatedDate(QDate value) { createdDate_ = value; }

    int32_t Size() const { return size_; }
    void setSize(int32_t value) { size_ = value; }

    // Addresses are kept as their four bytes and written as a dotted quad on
    // read (the empty text for 0.0.0.0): most packets are never asked for them.
    using Address = std::array<uint8_t, 4>;

    QString SourceAddress() const { return DottedQuad(sourceAddress_); }
    void setSourceAddress(const Address& value) { sourceAddress_ = value; }

    QString DestAddress() const { return DottedQuad(destAddress_); }
    void setDestAddress(const Address& value) { destAddress_ = value; }

    int32_t DestPort() const { return destPort_; }
    void setDestPort(int32_t value) { destPort_ = value; }

    int32_t SourcePort() const { return sourcePort_; }
    void setSourcePort(int32_t value) { sourcePort_ = value; }

    static QString DottedQuad(const Address& address);

private:
    QString protocolName_;
    int16_t protocolNumber_ = 0;
    int32_t timeToLive_ = 0;
    std::string bytes_;
    const char* borrowed_ = nullptr;
    size_t borrowedSize_ = 0;
    QTime createdTime_;
    QDate createdDate_;
    int32_t size_ = 0;
    Address sourceAddress_ {};
    Address destAddress_ {};
    int32_t destPort_ = 0;
    int32_t sourcePort_ = 0;
};
