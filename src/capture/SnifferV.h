#pragma once

#include "platform/VBPcapLibrary.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Captures whole link-layer frames of one adapter through the capture library
// and raises OnPacket with the bytes of every frame whose text contains "get"
// or "http" in any case. There is no notification: capture is a polling loop
// that runs inside the Sniffering assignment and lets the event loop run once
// per poll, so every other handler runs nested inside it.
class SnifferV : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Sniffering READ Sniffering WRITE setSniffering NOTIFY SnifferingChanged)

public:
    // Frames longer than this are cut by the library; the buffer has one more
    // position because the frame starts at position 1.
    static constexpr int32_t FrameCapacity = 2000;

    explicit SnifferV(QObject* parent = nullptr);
    explicit SnifferV(std::unique_ptr<VBPcapLibrary> library, QObject* parent = nullptr);
    ~SnifferV() override;

    // Empty polls after which the loop gives up; 0 means never.
    int32_t TimeOut() const { return timeOut_; }
    void setTimeOut(int32_t value) { timeOut_ = value; }

    // Adapters the library found; 0 once the control has ended.
    int16_t AdapterCount() const { return adapterCount_; }

    // The adapter to capture on, numbered from 1 as the library lists them.
    int16_t Adapter() const { return adapter_; }
    void setAdapter(int16_t value) { adapter_ = value; }

    bool Sniffering() const { return sniffering_; }
    // True runs the capture loop and returns when it ends; False ends a loop
    // that runs further up the stack at its next pass.
    void setSniffering(bool New_Sniffering);

    // Reads hexadecimal digits two at a time; each pair (or a trailing single
    // digit) becomes the byte of that value. Digits that do not parse end the
    // pair's value there, so "4Z" is 4 and "ZZ" is 0.
    static std::string HexToString(std::string_view HexToStr);

signals:
    // The frame's bytes, link-layer header included, one char per byte.
    void OnPacket(const std::string& PData);
    void OnError(const QString& Description);
    void SnifferingChanged();

private:
    void Capture();
    bool SelectAdapter();
    bool StartCapture();
    void RunLoop();
    bool GiveUpAfterEmptyPoll();
    bool DeliverFrame();

    std::unique_ptr<VBPcapLibrary> library_;
    int32_t timeOut_ = 0;
    int16_t adapterCount_ = 0;
    int16_t adapter_ = 0;
    bool sniffering_ = false;
    bool looping_ = false;
    int32_t emptyPolls_ = 0;
    std::array<uint8_t, FrameCapacity + 1> buffer_ {};
    VBPcapHeader header_;
};
