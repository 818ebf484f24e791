#pragma once

#include <QDate>
#include <QTime>

// The local date and time of day, read once. Converting to local time is far
// dearer than reading the clock, so the conversion is remembered for the
// current second: decoding reads the clock for every datagram on the wire.
namespace LocalClock {

struct Reading {
    QDate date;
    QTime time;
};

Reading now();

} // namespace LocalClock
