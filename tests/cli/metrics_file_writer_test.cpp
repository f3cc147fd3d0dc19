// watch's metrics file writer: probes that end close together share one write, and what is
// still pending when watch ends is written before it goes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/prometheus_text.h"
#include "metrics_file_writer.h"

namespace pelorin::admin {
namespace {

// Binary mode keeps the bytes exactly as the writer wrote them, so files compare byte for byte.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(MetricsFileWriter, LaterProbesWaitForTheGapAndTheLastAreWrittenAtTheEnd) {
    // The steady clock's tick count keeps this folder apart from those of other runs.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("pelorin-writer-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "fleet.prom";
    // Three entries, of which the third is never recorded, so it must stay out of the file.
    std::vector<ProbeMetrics> servers(3);
    servers[0].server = "a";
    servers[1].server = "b";
    servers[2].server = "never probed";
    std::string complaints;
    const Messages texts(Language::kEnglish);
    {
        // A gap no test outlives: only the first write comes before the end.
        MetricsFileWriter writer(
            path.string(), servers, texts, [&](const std::string& line) { complaints += line; },
            std::chrono::hours(1));
        // The first record is written at once, and the loop waits up to 5 s (500 × 10 ms) for the
        // file to appear.
        writer.Record(0, true, 0.25, 221, 1700000000);
        for (int wait = 0; wait < 500 && !std::filesystem::exists(path); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string first = ReadAll(path);
        // These two records arrive inside the one-hour gap, so they stay pending, and the file
        // checked below is still the first write.
        writer.Record(1, false, 10, 0, 1700000001);
        writer.Record(0, false, 0.5, 554, 1700000002);
        // The first write knew only the first probe.
        const testing::PrometheusSamples early = testing::ParsePrometheusText(first);
        ASSERT_EQ(early.error, "") << first;
        EXPECT_EQ(early.values.at("pelorin_probe_success{server=\"a\",port=\"25\"}"), "1");
        EXPECT_EQ(first.find("server=\"b\""), std::string::npos) << first;
        EXPECT_EQ(ReadAll(path), first);
    }
    // Leaving the block destroys the writer, which writes the pending records, so the file now
    // reflects all three records.
    const std::string last = ReadAll(path);
    const testing::PrometheusSamples samples = testing::ParsePrometheusText(last);
    ASSERT_EQ(samples.error, "") << last;
    // a's last probe failed, so its success is 0, with one ok and one fail counted. The port label
    // reads 25 although no port was set on these entries.
    EXPECT_EQ(samples.values.at("pelorin_probe_success{server=\"a\",port=\"25\"}"), "0");
    EXPECT_EQ(samples.values.at("pelorin_probes_total{server=\"a\",port=\"25\",result=\"ok\"}"),
              "1");
    EXPECT_EQ(samples.values.at("pelorin_probes_total{server=\"a\",port=\"25\",result=\"fail\"}"),
              "1");
    EXPECT_EQ(samples.values.at("pelorin_probe_consecutive_failures{server=\"b\",port=\"25\"}"),
              "1");
    EXPECT_EQ(last.find("never probed"), std::string::npos) << last;
    // Nothing was reported through the complaint callback.
    EXPECT_EQ(complaints, "");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pelorin::admin
