/*
 * Counts rotation-timer ticks and, on the fourth, switches to the next 1-based interface; after a
 * switch the timer is left disarmed, and Start does not reset the count.
 */
#include "InterfaceRotation.h"

InterfaceRotation::InterfaceRotation(Operations operations)
    : operations_(std::move(operations))
{
}

void InterfaceRotation::Start(int count, int first)
{
    CurrentInterface_ = first;
    InterfaceCount_ = count;
}

void InterfaceRotation::tmrTimeOut_Timer()
{
    operations_.setTimer(false);
    ++TimeOutTicks_;
    if (TimeOutTicks_ > 3) {
        ++CurrentInterface_;
        if (CurrentInterface_ <= InterfaceCount_) {
            operations_.switchTo(CurrentInterface_);
            TimeOutTicks_ = 0;
            return;
        }
        // The tick count is still above 3 here, so the next tick moves from 0 to interface 1.
        if (InterfaceCount_ > 0)
            CurrentInterface_ = 0;
    }
    operations_.setTimer(true);
}
