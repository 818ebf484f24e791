// In-process timings of the per-packet work of strandle-scan: the first-look
// scan alone, and the whole per-datagram road (decode, examine, hand off) for
// the kinds of packet that make up the traffic. They tell which step a slow
// end-to-end run spends its time in without a profiler.

#include "DetectionPipeline.h"
#include "detect/RequestScan.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::string randomBytes(size_t size, uint32_t seed)
{
    std::mt19937 engine(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(engine());
    return bytes;
}

// Text with many "G" and "L" that start neither marker: the scan's worst
// ordinary case, as in HTML and script bodies.
std::string markerLikeText(size_t size)
{
    std::string text;
    while (text.size() < size)
        text += "Loading GEO data... Got Layout. GETTING Lots of GENRES. ";
    text.resize(size);
    return text;
}

// A 20-byte IPv4 header and 32-byte TCP header in front of a payload.
std::string datagram(const std::string& payload)
{
    std::string bytes(52, '\0');
    bytes[0] = 0x45;
    bytes[2] = char((bytes.size() + payload.size()) >> 8);
    bytes[3] = char((bytes.size() + payload.size()) & 0xFF);
    bytes[8] = 64;
    bytes[9] = 6;
    bytes[12] = char(192);
    bytes[15] = 10;
    bytes[16] = char(198);
    bytes[19] = 20;
    bytes[20] = char(0xC0);
    bytes[23] = 80;
    bytes[32] = char(8 << 4);
    return bytes + payload;
}

std::string mediaRequest(int number)
{
    return "GET /videos/clip" + std::to_string(number)
        + ".flv HTTP/1.1\r\nHost: media.example.net\r\nUser-Agent: Mozilla/5.0\r\nAccept: */*\r\n"
          "Connection: keep-alive\r\n\r\n";
}

void ScanRandomSegment(benchmark::State& state)
{
    const std::string segment = randomBytes(1448, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(HoldsRequestOrRedirect(segment));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(segment.size()));
}
BENCHMARK(ScanRandomSegment);

void ScanMarkerLikeText(benchmark::State& state)
{
    const std::string text = markerLikeText(1448);
    for (auto _ : state)
        benchmark::DoNotOptimize(HoldsRequestOrRedirect(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ScanMarkerLikeText);

void ScanRequest(benchmark::State& state)
{
    const std::string text = datagram(mediaRequest(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(HoldsRequestOrRedirect(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ScanRequest);

// Feeds the same datagrams round and round through a pipeline and counts
// the URLs it reports, so the work cannot be optimised away.
void runPipeline(benchmark::State& state, const std::vector<std::string>& datagrams)
{
    int64_t detections = 0;
    DetectionPipeline pipeline([&](const DetectionPipeline::Detection&) { ++detections; });
    size_t next = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        const std::string& bytesNow = datagrams[next];
        pipeline.OnDatagram({}, {reinterpret_cast<const uint8_t*>(bytesNow.data()), bytesNow.size()});
        bytes += int64_t(bytesNow.size());
        next = (next + 1) % datagrams.size();
    }
    state.SetBytesProcessed(bytes);
    state.counters["detections"] = benchmark::Counter(double(detections), benchmark::Counter::kIsRate);
}

void PipelineBulkSegment(benchmark::State& state)
{
    runPipeline(state, {datagram(randomBytes(1448, 2))});
}
BENCHMARK(PipelineBulkSegment);

void PipelinePureAck(benchmark::State& state)
{
    runPipeline(state, {datagram({})});
}
BENCHMARK(PipelinePureAck);

// Eight different URLs in turn: each is new to the three-URL memory, so
// every datagram goes the whole way to a detection.
void PipelineMediaRequest(benchmark::State& state)
{
    std::vector<std::string> datagrams;
    for (int i = 0; i < 8; ++i)
        datagrams.push_back(datagram(mediaRequest(i)));
    runPipeline(state, datagrams);
}
BENCHMARK(PipelineMediaRequest);

} // namespace

int main(int argc, char** argv)
{
    // The detector lets pending events run when it finds a candidate, as the
    // program does; that needs an application object.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
