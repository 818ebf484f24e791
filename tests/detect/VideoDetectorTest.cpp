/*
 * Tests VideoDetector's two packet handlers. Sniffer1_OnPacket takes raw-socket packets whose data
 * begins with a 20-byte header, and SnifferV1_OnPacket takes capture-driver text. The fixture
 * records each URL handed off and each rotation-timer switch; request and redirect build HTTP
 * text. The cases cover each handler's media markers, the static Filter on endings, words that
 * silence a packet, how host and location are cut out, and the last-candidate duplicate test,
 * including re-entry during the handler's event yield.
 */
#include "detect/VideoDetector.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Records what the detector hands off and how it switches the rotation timer.
class VideoDetectorTest : public testing::Test {
protected:
    // The callbacks run only from the handler calls in the tests, after both vectors below have
    // been built.
    VideoDetector detector {{
        .handOff = [this](QString& url) { handedOff.push_back(url.toStdString()); },
        .setRotationTimer = [this](bool enabled) { timerSwitches.push_back(enabled); },
    }};
    std::vector<std::string> handedOff;
    std::vector<bool> timerSwitches;

    // A packet whose text is a 20-byte header followed by text.
    static cPacket packet(const std::string& text)
    {
        cPacket p;
        // Twenty 0x45 bytes fill the header, so the HTTP text starts at offset 20.
        p.setData(std::string(20, '\x45') + text);
        return p;
    }

    void raw(const std::string& text) { detector.Sniffer1_OnPacket(packet(text)); }
    void driver(const std::string& text) { detector.SnifferV1_OnPacket(text); }
    std::string lastURL() { return detector.LastURL().toStdString(); }
};

std::string request(const std::string& target, const std::string& host = "media.example.com")
{
    return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nAccept: */*\r\n\r\n";
}

std::string redirect(const std::string& location)
{
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
}

TEST_F(VideoDetectorTest, MediaRequestIsHandedOffWithItsCaseKept)
{
    raw(request("/v/clip.FLV"));
    EXPECT_EQ(handedOff, std::vector<std::string>{"http://media.example.com/v/clip.FLV"});
    EXPECT_EQ(lastURL(), "http://media.example.com/v/clip.FLV");
}

TEST_F(VideoDetectorTest, RepeatOfTheLastCandidateIsDropped)
{
    raw(request("/v/clip.flv"));
    raw(request("/v/clip.flv"));
    EXPECT_EQ(handedOff.size(), 1u);
}

TEST_F(VideoDetectorTest, EachMediaMarkerOfTheRawSocketHandler)
{
    // Extension, query and path markers alike; each target must come back with the host prefixed,
    // in order.
    const std::vector<std::string> targets = {
        "/a.flv", "/a.f4v", "/a.mp3", "/a.mp4", "/a.wmv", "/a.wma", "/a.avi", "/a.mpg",
        "/a.m4v", "/a.asf", "/a.rmvb", "/a.rm?x=1", "/a.iflv", "/videoplayback?id=1",
        "/get_video?v=1&src=youtube", "/x/getflv/1",
    };
    for (const std::string& target : targets)
        raw(request(target));
    ASSERT_EQ(handedOff.size(), targets.size());
    for (size_t i = 0; i < targets.size(); ++i)
        EXPECT_EQ(handedOff[i], "http://media.example.com" + targets[i]);
}

TEST_F(VideoDetectorTest, CaptureDriverHandlerKnowsAShorterMarkerList)
{
    // These three endings are known to the raw-socket handler but not to the capture-driver
    // handler.
    for (const std::string target : {"/a.mpg", "/a.m4v", "/a.asf"})
        driver(request(target));
    EXPECT_TRUE(handedOff.empty());
    driver(request("/a.wma"));
    EXPECT_EQ(handedOff, std::vector<std::string>{"http://media.example.com/a.wma"});
}

TEST_F(VideoDetectorTest, FilteredTargetsStopBeforeTheHost)
{
    // Each ends in a filtered type, even "/clip.flv.png", so nothing is handed off and lastURL
    // stays empty.
    for (const std::string target : {"/style.css", "/index.html", "/a/b.shtml", "/x.JS", "/clip.flv.png"})
        raw(request(target));
    EXPECT_TRUE(handedOff.empty());
    EXPECT_EQ(lastURL(), "") << "a filtered request is not a candidate";
}

TEST_F(VideoDetectorTest, TargetWithAQueryIsNotFilteredButNeedsAMarker)
{
    // With a query, the last three characters are "w=2", so the filter passes it. It becomes the
    // last candidate but has no marker.
    raw(request("/pic.jpg?w=2"));
    EXPECT_TRUE(handedOff.empty());
    EXPECT_EQ(lastURL(), "http://media.example.com/pic.jpg?w=2");
}

TEST_F(VideoDetectorTest, ErrorAndScanscoutSilenceAPacket)
{
    // "Error" silences a packet only with that case, since "error" is handed on. The ad host's
    // request is also dropped.
    raw(request("/clip.flv") + "X-Note: Error\r\n");
    raw(request("/clip2.flv", "ads.scanscout.com"));
    EXPECT_TRUE(handedOff.empty());
    raw(request("/clip3.flv") + "X-Note: error\r\n");
    EXPECT_EQ(handedOff, std::vector<std::string>{"http://media.example.com/clip3.flv"});
}

TEST_F(VideoDetectorTest, MediaRedirectIsHandedOff)
{
    raw(redirect("http://cdn.example.com/videoplayback?id=7"));
    EXPECT_EQ(handedOff, std::vector<std::string>{"http://cdn.example.com/videoplayback?id=7"});
}

TEST_F(VideoDetectorTest, NonMediaRedirectOnlyBecomesTheLastCandidate)
{
    raw(redirect("http://www.example.com/home"));
    EXPECT_TRUE(handedOff.empty());
    EXPECT_EQ(lastURL(), "http://www.example.com/home");
}

TEST_F(VideoDetectorTest, RelativeRedirectIsHandedOffUnchanged)
{
    // A relative location is handed off as it stands, with no host added.
    raw(redirect("/media/next.mp4"));
    EXPECT_EQ(handedOff, std::vector<std::string>{"/media/next.mp4"});
}

TEST_F(VideoDetectorTest, NonMediaRequestFallsBackToARedirectInTheSamePacket)
{
    // A request without a marker gives way to a Location in the same packet.
    raw(request("/page") + redirect("http://cdn.example.com/m.mp4"));
    EXPECT_EQ(handedOff, std::vector<std::string>{"http://cdn.example.com/m.mp4"});
}

TEST_F(VideoDetectorTest, RequestWithoutHttpVersionStopsEvenWithARedirect)
{
    // With no " HTTP/" after the target, the handler stops before it looks for the redirect.
    raw("GET /clip.flv\r\nHost: h\r\nLocation: http://cdn.example.com/m.mp4\r\n");
    EXPECT_TRUE(handedOff.empty());
}

TEST_F(VideoDetectorTest, HostNameMarkerMakesEveryUrlOnItMedia)
{
    // A marker such as ".rm" or ".mp3" inside the host name makes any path on that host media.
    raw(request("/index.php", "video.rm.example.net"));
    raw(request("/about", "www.mp3.example"));
    EXPECT_EQ(handedOff, (std::vector<std::string>{"http://video.rm.example.net/index.php",
                                                   "http://www.mp3.example/about"}));
}

TEST_F(VideoDetectorTest, GetVideoNeedsYoutubeOrGetflv)
{
    // get_video alone is not enough; a second marker in the URL is needed.
    raw(request("/get_video?v=1", "example.com"));
    EXPECT_TRUE(handedOff.empty());
    raw(request("/get_video?v=1&getflv=1", "example.com"));
    EXPECT_EQ(handedOff, std::vector<std::string>{"http://example.com/get_video?v=1&getflv=1"});
}

TEST_F(VideoDetectorTest, ExtraSpacesBeforeTheVersionStayInTheTarget)
{
    raw("GET /a.flv   HTTP/1.1\r\nHost: h\r\n\r\n");
    // The target runs up to the space before "HTTP/", so two of the three spaces stay.
    EXPECT_EQ(handedOff, std::vector<std::string>{"http://h/a.flv  "});
}

TEST_F(VideoDetectorTest, HostIsSearchedFromTheStartOfThePacket)
{
    // The first "Host: " in the packet wins, even one before the request line.
    raw("Host: first\r\nGET /a.flv HTTP/1.1\r\nHost: second\r\n\r\n");
    EXPECT_EQ(handedOff, std::vector<std::string>{"http://first/a.flv"});
}

TEST_F(VideoDetectorTest, RawSocketHandlerNeedsALineEndAfterTheHost)
{
    raw("GET /a.flv HTTP/1.1\r\nHost: h");
    raw(redirect("http://cdn.example.com/m.mp4").substr(0, 40));
    EXPECT_TRUE(handedOff.empty());
}

TEST_F(VideoDetectorTest, CaptureDriverHostEndsBeforeConnection)
{
    // The host runs to two characters before "Connection", so the ';' is dropped.
    driver("GET /a.flv HTTP/1.1\nHost: host.example;Connection: keep-alive");
    EXPECT_EQ(handedOff, std::vector<std::string>{"http://host.example/a.flv"})
        << "the character just before Connection is dropped";
}

TEST_F(VideoDetectorTest, CaptureDriverRedirectEndsBeforeContentType)
{
    driver("HTTP/1.1 302 Found\nLocation: http://c/x.flv;Content-type: text/html");
    EXPECT_EQ(handedOff, std::vector<std::string>{"http://c/x.flv"});
}

TEST_F(VideoDetectorTest, CaptureDriverTextLosesItsNulCharacters)
{
    // NUL bytes are removed before parsing, even inside "Host" and the target.
    driver("\0\0GET /a.f\0lv HTTP/1.1\r\nHo\0st: h\0ost\r\n\r\n"s);
    EXPECT_EQ(handedOff, std::vector<std::string>{"http://host/a.flv"});
}

// Each raw packet switches the timer off, even one without HTTP. Driver text switches nothing, and
// an error switches it on.
TEST_F(VideoDetectorTest, RotationTimerIsSwitchedOffByEveryRawPacketAndOnByErrors)
{
    raw("no http here at all");
    raw(request("/a.flv"));
    driver(request("/b.flv"));
    detector.Sniffer1_OnError(10050, QStringLiteral("Network is down."));
    EXPECT_EQ(timerSwitches, (std::vector<bool>{false, false, true}));
}

TEST_F(VideoDetectorTest, PacketHandledDuringTheYieldIsSeenByTheDuplicateTest)
{
    // The raw-socket handler lets pending events run before its duplicate test;
    // the same request arriving then is handled first and the outer one stops.
    const cPacket media = packet(request("/nested.flv"));
    bool nestedRan = false;
    // Queued so that it runs only when the outer handler lets pending events run. The nested call
    // then hands the URL off first.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            nestedRan = true;
            detector.Sniffer1_OnPacket(media);
        },
        Qt::QueuedConnection);
    detector.Sniffer1_OnPacket(media);
    // Read before processEvents, to show the nested call ran inside the outer handler and not
    // afterwards.
    const bool ranInside = nestedRan;
    QCoreApplication::processEvents();
    EXPECT_TRUE(ranInside) << "pending events run while the packet is examined";
    EXPECT_EQ(handedOff, std::vector<std::string>{"http://media.example.com/nested.flv"});
}

TEST(VideoDetectorFilter, ComparesTheLastThreeLowerCasedCharacters)
{
    // The last three characters are lowercased and compared. "/A.JS" ends in ".js" and "/i.shtml"
    // ends in "tml", so both are filtered. "/p.jpeg" ends in "peg", and "js" and "" are too short,
    // so none of these three is filtered.
    const std::pair<const char*, bool> cases[] = {
        {"/app.js", true},      {"/A.JS", true},       {"/s.css", true},  {"/x.vbs", true},
        {"/p.jpg", true},       {"/p.gif", true},      {"/p.png", true},  {"/p.bmp", true},
        {"/f.swf", true},       {"/i.html", true},     {"/i.shtml", true}, {"/p.jpg?w=2", false},
        {"/a.flv", false},      {"js", false},         {"", false},       {"/p.jpeg", false},
    };
    for (const auto& [url, filtered] : cases)
        EXPECT_EQ(VideoDetector::Filter(url), filtered) << url;
}

} // namespace
