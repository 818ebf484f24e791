#pragma once

#include <QTest>

#include <gtest/gtest.h>

// Runs the event loop until the condition holds, and fails the test (leaving
// it) when it does not within the time. QTest's own QTRY_ macros report to
// QTest, which a GoogleTest program never reads: a timeout there would pass.
#define WAIT_UNTIL(condition, milliseconds)                                                       \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, milliseconds))                   \
        << "waited " << (milliseconds) << " ms for: " #condition
