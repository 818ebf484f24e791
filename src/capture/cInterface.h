#pragma once

#include <QString>

#include <cstdint>

// One local IPv4 interface as the Sniffer offers it to its host: a plain
// value, every property read/write without checks.
class cInterface {
public:
    // Dotted quad; the empty text when the interface has none.
    const QString& Address() const { return address_; }
    void setAddress(const QString& value) { address_ = value; }

    const QString& NetworkMask() const { return networkMask_; }
    void setNetworkMask(const QString& value) { networkMask_ = value; }

    const QString& BroadcastAddress() const { return broadcastAddress_; }
    void setBroadcastAddress(const QString& value) { broadcastAddress_ = value; }

    // Free for the host's use; the enumeration leaves it at 0.
    int32_t Flag() const { return flag_; }
    void setFlag(int32_t value) { flag_ = value; }

private:
    QString address_;
    QString networkMask_;
    QString broadcastAddress_;
    int32_t flag_ = 0;
};
