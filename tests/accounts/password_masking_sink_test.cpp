// What a row's session puts in the console's pane when the server quotes the password back.
#include "accounts/password_masking_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelorin::testing {
namespace {

struct Recorded : SessionSink {
    void Report(const std::string& text) override { reports.push_back(text); }
    void OnConnected() override { ++connected; }
    void OnDisconnected() override { ++disconnected; }
    std::vector<std::string> reports;
    int connected = 0;
    int disconnected = 0;
};

TEST(PasswordMaskingSinkTest, TheRowsPasswordNeverReachesThePane) {
    Recorded pane;
    PasswordMaskingSink sink(pane);
    sink.OnConnected();
    sink.Mask("Gen\x01Pass9z");
    sink.Report("<<< 250 OK Gen\x01Pass9z set, again: Gen\x01Pass9z");
    sink.Report("<<< 250 OK Gen\\x01Pass9z");    // as the pane shows control characters
    sink.Report("<<< 250 OK R2VuAVBhc3M5eg==");  // the base64 the command carried
    sink.Mask("other-pw");
    sink.Report("<<< 250 OK Gen-Pass9z other-pw");
    sink.OnDisconnected();
    EXPECT_EQ(pane.reports, (std::vector<std::string>{"<<< 250 OK ******** set, again: ********",
                                                      "<<< 250 OK ********", "<<< 250 OK ********",
                                                      "<<< 250 OK Gen-Pass9z ********"}));
    EXPECT_EQ(pane.connected, 1);
    EXPECT_EQ(pane.disconnected, 1);
}

}  // namespace
}  // namespace pelorin::testing
