#include "app/InterfaceRotation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Plays a script against the rotation as the main window drives it: E an
// error of the sniffer (arms the timer), P a packet (disarms it), T a tick of
// the timer (which only ticks while armed), S an error caused by starting
// capture on the interface just switched to.
struct Rotation {
    explicit Rotation(int count)
        : rotation({[this](int position) { switches.push_back(position); },
                    [this](bool on) { armed = on; }})
    {
        rotation.Start(count);
    }

    void Play(const std::string& script)
    {
        for (const char event : script) {
            switch (event) {
            case 'E':
                armed = true;
                break;
            case 'P':
                armed = false;
                break;
            case 'T':
                ASSERT_TRUE(armed) << "the timer ticks only while armed";
                rotation.tmrTimeOut_Timer();
                break;
            }
        }
    }

    InterfaceRotation rotation;
    bool armed = false;
    std::vector<int> switches;
};

TEST(InterfaceRotation, FourthTickAfterAnErrorSwitchesAndLeavesTheTimerOff)
{
    Rotation three(3);
    three.Play("ETTT");
    EXPECT_TRUE(three.switches.empty());
    EXPECT_TRUE(three.armed);
    EXPECT_EQ(three.rotation.TimeOutTicks(), 3);
    three.Play("T");
    EXPECT_EQ(three.switches, std::vector<int> {2});
    EXPECT_FALSE(three.armed);
    EXPECT_EQ(three.rotation.CurrentInterface(), 2);
    EXPECT_EQ(three.rotation.TimeOutTicks(), 0);
}

TEST(InterfaceRotation, TheTickCountSurvivesAPacket)
{
    Rotation two(2);
    two.Play("ETTPE");
    EXPECT_TRUE(two.switches.empty());
    two.Play("T");
    EXPECT_TRUE(two.switches.empty());
    two.Play("T");
    EXPECT_EQ(two.switches, std::vector<int> {2}) << "the second tick after the second error switches";
}

TEST(InterfaceRotation, InterfacesThatAllFailAreVisitedInTurnWithOneExtraTickBeforeTheWrap)
{
    Rotation three(3);
    std::vector<int> ticksBeforeSwitch;
    three.Play("E");
    for (int round = 0; round < 4; ++round) {
        const size_t before = three.switches.size();
        int ticks = 0;
        while (three.switches.size() == before) {
            three.Play("T");
            ++ticks;
        }
        ticksBeforeSwitch.push_back(ticks);
        // Capture on the new interface fails at once.
        three.Play("E");
    }
    EXPECT_EQ(three.switches, (std::vector<int> {2, 3, 1, 2}));
    EXPECT_EQ(ticksBeforeSwitch, (std::vector<int> {4, 4, 5, 4}));
}

TEST(InterfaceRotation, OneInterfaceWrapsToItself)
{
    Rotation one(1);
    one.Play("ETTTT");
    EXPECT_TRUE(one.switches.empty());
    EXPECT_EQ(one.rotation.CurrentInterface(), 0);
    EXPECT_TRUE(one.armed);
    one.Play("T");
    EXPECT_EQ(one.switches, std::vector<int> {1});
}

} // namespace
