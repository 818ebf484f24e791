#pragma once

#include <cstdint>
#include <functional>

// Moves raw-socket capture to the next local interface when errors keep
// coming: every error arms a one-second timer, a captured packet disarms it,
// and the fourth tick since the last switch (the count survives packets)
// moves on. After the last interface one more tick wraps to position 0, and
// the next switches to interface 1.
class InterfaceRotation {
public:
    struct Operations {
        // Capture off, interface `position` (1-based) chosen, capture on.
        std::function<void(int position)> switchTo;
        // Arm (true) or disarm (false) the rotation timer.
        std::function<void(bool armed)> setTimer;
    };

    explicit InterfaceRotation(Operations operations);

    // Capture starts on interface `first` (1-based) of count.
    void Start(int count, int first = 1);

    // One tick of the rotation timer.
    void tmrTimeOut_Timer();

    int CurrentInterface() const { return CurrentInterface_; }
    int InterfaceCount() const { return InterfaceCount_; }
    int16_t TimeOutTicks() const { return TimeOutTicks_; }

private:
    Operations operations_;
    int CurrentInterface_ = 0;
    int InterfaceCount_ = 0;
    int16_t TimeOutTicks_ = 0;
};
