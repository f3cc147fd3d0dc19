// The monitoring plugins' range syntax for -w and -c, and which pairs are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "threshold_range.h"

namespace pelorin::admin {
namespace {

// Each case lists values and whether Alerts should report them. "N" alerts outside 0..N, "N:"
// below N, "~:N" above N, and "N:M" outside N..M, with both ends inside. A leading @ inverts this,
// so "@10:20" alerts at 10, 15 and 20 but not at 9.9 or 20.1.
TEST(ThresholdRangeTest, EachFormAlertsWhereThePluginsSayItDoes) {
    struct Case {
        std::string text;
        // Values, and whether each alerts.
        std::vector<std::pair<double, bool>> values;
    };
    for (const Case& c : std::vector<Case>{
             {"10", {{-0.5, true}, {0, false}, {10, false}, {10.001, true}}},
             {"0.25", {{0.25, false}, {0.2501, true}}},
             {".5", {{0.5, false}, {0.51, true}}},
             {"10:", {{9.99, true}, {10, false}, {1e6, false}}},
             {"~:10", {{-1e6, false}, {10, false}, {10.5, true}}},
             {"10:20", {{9.9, true}, {10, false}, {20, false}, {20.1, true}}},
             {"@10:20", {{9.9, false}, {10, true}, {15, true}, {20, true}, {20.1, false}}},
             {"@10", {{-0.1, false}, {0, true}, {10, true}, {10.1, false}}},
             {"-5:-1", {{-6, true}, {-3, false}, {0, true}}},
             {"5:5", {{5, false}, {5.001, true}, {4.999, true}}},
             {"~:", {{-1e6, false}, {1e6, false}}},
         }) {
        std::optional<ThresholdRange> range = ParseThresholdRange(c.text);
        ASSERT_TRUE(range) << c.text;
        // The parsed range keeps its text exactly as written.
        EXPECT_EQ(range->text, c.text);
        for (const auto& [value, alerts] : c.values) {
            EXPECT_EQ(range->Alerts(value), alerts) << c.text << " at " << value;
        }
    }
}

TEST(ThresholdRangeTest, TextThatIsNoRangeIsRefused) {
    // The refused texts include exponents, a plus sign, spaces around the number, a colon or tilde
    // with no bound, bounds in the wrong order such as "20:10" and "@3:1", hex, inf, nan and a
    // comma.
    for (const char* text : {"", "soon", "1e3", "+1", " 1", "1 ", ":", ":10", "10::", "~",
                             "~10", "@", "@:", "20:10", "@3:1", "1:2:3", "0x10", "inf", "nan",
                             "1.5.2", "-", ".", "1,5", "10000000000"}) {
        EXPECT_FALSE(ParseThresholdRange(text)) << '"' << text << '"';
    }
}

// The cases expect a pair to be consistent when every value that trips critical also trips
// warning. "1:3" with "2:4" fails because 3.5 is critical but not a warning. "@1:2" with "~:"
// passes because "~:" never alerts.
TEST(ThresholdRangeTest, ACriticalRoundTripMustAlsoBeAWarning) {
    struct Case {
        const char* warning;
        const char* critical;
        bool consistent;
    };
    for (const Case& c : {
             Case{"1", "5", true},
             Case{"1", "1", true},
             Case{"5", "1", false},
             Case{"0.5:", "0.2:", true},
             Case{"0.2:", "0.5:", false},
             Case{"~:2", "5", true},
             Case{"1:3", "0.5:4", true},
             Case{"1:3", "2:4", false},
             Case{"@2:4", "@2.5:3", true},
             Case{"@2:4", "@1:3", false},
             Case{"3", "@4:6", true},
             Case{"3", "@2:6", false},
             Case{"@1:2", "5", false},
             Case{"@1:2", "~:", true},
         }) {
        // Every text here must parse, because the optional is dereferenced without a check.
        EXPECT_EQ(ThresholdsConsistent(*ParseThresholdRange(c.warning),
                                       *ParseThresholdRange(c.critical)),
                  c.consistent)
            << "-w " << c.warning << " -c " << c.critical;
    }
}

// The defaults are warning 1 and critical 5.
TEST(ThresholdRangeTest, AThresholdGivenAloneKeepsTheOthersDefaultOnlyWhereItFits) {
    struct Case {
        const char* warning;
        bool warningGiven;
        const char* critical;
        bool criticalGiven;
        const char* fittedWarning;
        const char* fittedCritical;  // "" never alerts
    };
    for (const Case& c : {
             // When neither threshold is given, the defaults stay. A critical given alone that
             // alerts where warning 1 does not, such as "0.5" or "@1:", replaces the warning too.
             // A warning given alone beyond critical 5, such as "6", leaves critical empty, which
             // never alerts.
             Case{"1", false, "5", false, "1", "5"},
             Case{"1", false, "0.5", true, "0.5", "0.5"},
             Case{"1", false, "@1:", true, "@1:", "@1:"},
             Case{"1", false, "10", true, "1", "10"},
             Case{"6", true, "5", false, "6", ""},
             Case{"0.5", true, "5", false, "0.5", "5"},
             // A pair given in full is left for the consistency check to refuse.
             Case{"5", true, "1", true, "5", "1"},
         }) {
        ThresholdRange warning = *ParseThresholdRange(c.warning);
        ThresholdRange critical = *ParseThresholdRange(c.critical);
        // FitDefaultThreshold changes both ranges in place.
        FitDefaultThreshold(warning, c.warningGiven, critical, c.criticalGiven);
        SCOPED_TRACE(std::string("-w ") + c.warning + " -c " + c.critical);
        EXPECT_EQ(warning.text, c.fittedWarning);
        EXPECT_EQ(critical.text, c.fittedCritical);
        // When exactly one threshold was given, the fitted pair must pass the consistency check.
        if (c.warningGiven != c.criticalGiven) {
            EXPECT_TRUE(ThresholdsConsistent(warning, critical));
        }
    }
    // The range from NeverAlerts must stay quiet from 0 up to a billion seconds.
    ThresholdRange never = NeverAlerts();
    for (double seconds : {0.0, 0.5, 1e9}) EXPECT_FALSE(never.Alerts(seconds));
}

}  // namespace
}  // namespace pelorin::admin
