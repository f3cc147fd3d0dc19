/*
 * Tests PaneModel, the capped list of message pane entries, against an observer that records every
 * call. Writers stamp the text with the clock's time, pick a colour and tell the observer of each
 * append, removal and selection. Kind writers add a separator after their line, and Report reads a
 * prefix to choose the kind. The cases pin the order of events at the cap of 501 entries, a
 * refused or throwing view, a failing clock, Clear with its one-step undo, and the dates kept on
 * entries.
 */
#include "console/pane_model.h"
#include "core/exception_report.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelorin {
namespace {

const std::string kStamp = "[09:05:07] ";

// A fixed time, so every stamp equals kStamp.
TimeOfDay FixedClock() {
    return {9, 5, 7};
}

// Records what the view is told, one line per call, in order.
class RecordingView : public PaneObserver {
public:
    // When refuseNext is set, one append is refused and shown stays the same, so shown counts only
    // the rows the view accepted.
    bool OnEntryAppended(const PaneEntry& entry) override {
        events.push_back("append " + entry.text);
        if (refuseNext) {
            refuseNext = false;
            return false;
        }
        ++shown;
        return true;
    }
    void OnFirstEntryRemoved() override {
        events.push_back("remove");
        --shown;
    }
    void OnCleared() override {
        events.push_back("clear");
        shown = 0;
    }
    void OnRestored() override { events.push_back("restore"); }
    void OnSelect(int index) override { events.push_back("select " + std::to_string(index)); }
    void OnShowWindowRequested() override { events.push_back("show"); }

    std::vector<std::string> events;
    int shown = 0;
    bool refuseNext = false;
};

class PaneModelTest : public ::testing::Test {
protected:
    // view is declared before model, so it exists when its address is handed over, and it is
    // destroyed after the model.
    PaneModelTest() : model(FixedClock) { model.SetObserver(&view); }

    void Fill(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            model.AddLine("entry " + std::to_string(i), 1, 2, 3);
        // Fill's own events are dropped, so each test checks only what follows.
        view.events.clear();
    }

    RecordingView view;
    PaneModel model;
};

TEST_F(PaneModelTest, KindWritersStampInTheirColourAndAddASeparator) {
    const std::vector<std::pair<LineKind, Colour>> kinds = {
        {LineKind::Reply, 0xFF0000},   {LineKind::Error, 0x0000FF}, {LineKind::AltReply, 0x808000},
        {LineKind::Warning, 0x0080FF}, {LineKind::Plain, 0x808080},
    };
    // Each kind write adds two entries, the stamped line and its separator: 5 kinds give 10
    // entries.
    for (const auto& [kind, colour] : kinds) model.AddKind(kind, "text");
    ASSERT_EQ(model.Entries().size(), 10u);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const PaneEntry& line = model.Entries()[2 * i];
        const PaneEntry& separator = model.Entries()[2 * i + 1];
        EXPECT_EQ(line.text, kStamp + "text");
        EXPECT_EQ(line.colour, kinds[i].second);
        // The separator is the same: 381 dashes in one colour for every kind.
        EXPECT_EQ(separator.text, std::string(381, '-'));
        EXPECT_EQ(separator.colour, 0xFF8080u);
    }
    // The highlight rests on the separator below the newest line.
    EXPECT_EQ(model.Selected(), 9);
}

TEST_F(PaneModelTest, AddLineTakesTheCallersColourAndNoSeparator) {
    // A doubled %% is shown as one % and the trailing CR LF is dropped. The arguments are r, g, b,
    // so (0, 0, 255) is stored as 0xFF0000, with blue in the high byte.
    model.AddLine("\xe6\xad\xa1\xe8\xbf\x8e 100%% ok\r\n", 0, 0, 255);
    ASSERT_EQ(model.Entries().size(), 1u);
    EXPECT_EQ(model.Entries()[0].text, kStamp + "\xe6\xad\xa1\xe8\xbf\x8e 100% ok");
    EXPECT_EQ(model.Entries()[0].colour, 0xFF0000u);
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"append " + kStamp + "\xe6\xad\xa1\xe8\xbf\x8e 100% ok",
                                        "select 0"}));
}

TEST_F(PaneModelTest, ReportedWarnAloneIsAStampOnlyWarningThenASeparator) {
    // WARN with nothing after it still writes a warning entry that holds only the stamp.
    model.Report("WARN");
    ASSERT_EQ(model.Entries().size(), 2u);
    EXPECT_EQ(model.Entries()[0].text, kStamp);
    EXPECT_EQ(model.Entries()[0].colour, kWarningColour);
    EXPECT_EQ(model.Entries()[1].text, SeparatorText());
}

TEST_F(PaneModelTest, ReportedErrorIsWrittenThenAsksForTheWindow) {
    // The ERR- prefix and the blanks around the text are stripped. The window is asked for only
    // after the separator is written.
    model.Report("  ERR-refused  ");
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"append " + kStamp + "refused", "select 0",
                                        "append " + SeparatorText(), "select 1", "show"}));
    EXPECT_EQ(model.Entries()[0].colour, kErrorColour);

    view.events.clear();
    // None of these reports is an error, so none of them asks for the window.
    for (const char* report : {"|||250 OK", "L|||x", "WARNx", "plain"}) model.Report(report);
    for (const std::string& event : view.events) EXPECT_NE(event, "show");
}

TEST_F(PaneModelTest, ReportedReplyKeepsBlanksAndShowsOnePercent) {
    // ||| marks a reply. Blanks after it are kept, unlike the blanks around an ERR- text.
    model.Report("|||  disk 90%% full\r\n");
    ASSERT_FALSE(model.Entries().empty());
    EXPECT_EQ(model.Entries()[0].text, kStamp + "  disk 90% full");
    EXPECT_EQ(model.Entries()[0].colour, kReplyColour);
}

TEST_F(PaneModelTest, AKindWriterOnAFullPaneRemovesTheTwoOldestEntries) {
    // At 501 entries the pane is at the cap, so each of the two new entries first removes the
    // oldest. entry 0 and entry 1 go, and the selection stays at 500.
    Fill(501);
    model.AddReply("new");
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"remove", "append " + kStamp + "new", "select 500",
                                        "remove", "append " + SeparatorText(), "select 500"}));
    ASSERT_EQ(model.Entries().size(), 501u);
    EXPECT_EQ(view.shown, 501);
    EXPECT_EQ(model.Entries().front().text, kStamp + "entry 2");
    EXPECT_EQ(model.Entries()[499].text, kStamp + "new");
    EXPECT_EQ(model.Selected(), 500);
}

TEST_F(PaneModelTest, FiveHundredEntriesStillGrowToFiveHundredAndOne) {
    // One below the cap, the separator is appended and nothing is removed.
    Fill(500);
    model.AddSeparator();
    EXPECT_EQ(view.events, (std::vector<std::string>{"append " + SeparatorText(), "select 500"}));
    EXPECT_EQ(model.Entries().size(), 501u);
}

TEST_F(PaneModelTest, AFloodStaysAtTheCap) {
    // 5000 reports of two entries each: the size stays 501, with the last line at 499 under its
    // separator at 500.
    for (int i = 0; i < 5000; ++i) model.Report("|||line " + std::to_string(i));
    ASSERT_EQ(model.Entries().size(), 501u);
    EXPECT_EQ(view.shown, 501);
    EXPECT_EQ(model.Entries()[499].text, kStamp + "line 4999");
    EXPECT_EQ(model.Selected(), 500);
}

TEST_F(PaneModelTest, AnEntryTheViewRefusesIsForgottenAndTheSeparatorStillFollows) {
    model.AddPlain("first");
    view.events.clear();
    view.refuseNext = true;
    // The refused line is not kept and its selection is reported as -1. The entries are first, its
    // separator and the new separator, so the selection is 2.
    model.AddWarning("refused");
    EXPECT_EQ(view.events, (std::vector<std::string>{"append " + kStamp + "refused", "select -1",
                                                     "append " + SeparatorText(), "select 2"}));
    ASSERT_EQ(model.Entries().size(), 3u);
    EXPECT_EQ(model.Entries()[2].text, SeparatorText());
}

TEST(PaneModel, AWriterThatFailsLeavesOutTheRestOfItsStepsAndReturns) {
    int calls = 0;
    PaneModel model([&calls]() -> TimeOfDay {
        // The clock fails only on its first call. The reply is therefore lost together with its
        // separator, and the next writer works normally.
        if (++calls == 1) throw std::bad_alloc();
        return {1, 2, 3};
    });
    EXPECT_NO_THROW(model.AddReply("lost"));
    EXPECT_TRUE(model.Entries().empty());
    EXPECT_NO_THROW(model.Report("ERR-kept"));
    ASSERT_EQ(model.Entries().size(), 2u);
    EXPECT_EQ(model.Entries()[0].text, "[01:02:03] kept");
}

// A view that fails on every entry; what fails is reported, not swallowed.
class ThrowingView : public RecordingView {
public:
    bool OnEntryAppended(const PaneEntry&) override { throw std::runtime_error("view gone"); }
};

TEST(PaneModel, EveryWritersFailureIsReportedWithWhatWentWrong) {
    std::vector<std::string> reports;
    ExceptionReporter previous =
        SetExceptionReporter([&reports](std::string_view where, std::string_view what) {
            reports.push_back(std::string(where) + ": " + std::string(what));
        });
    ThrowingView view;
    PaneModel model(FixedClock);
    model.SetObserver(&view);
    EXPECT_NO_THROW(model.AddLine("line", 0, 0, 255));
    EXPECT_NO_THROW(model.AddReply("reply"));
    EXPECT_NO_THROW(model.AddSeparator());
    EXPECT_NO_THROW(model.Report("ERR-error"));
    // Restored before the checks, so later tests do not call a reporter that holds a reference to
    // this test's local.
    SetExceptionReporter(previous);
    // One report for each of the four writer calls, all from the same place.
    EXPECT_EQ(reports, std::vector<std::string>(4, "message pane: view gone"));
    EXPECT_EQ(view.events, std::vector<std::string>{"show"}) << "the error still shows the window";
}

TEST(PaneModel, WorksWithoutAnObserver) {
    PaneModel model(FixedClock);
    // Without an observer, ERR- still gives 2 entries with the selection on the separator.
    model.Report("ERR-nobody is watching");
    EXPECT_EQ(model.Entries().size(), 2u);
    EXPECT_EQ(model.Selected(), 1);
}

TEST_F(PaneModelTest, ClearEmptiesThePaneAndTellsTheViewAndWritingGoesOn) {
    // Ten lines past the cap, so the model has already dropped entries before Clear.
    Fill(kPaneCapacity + 10);  // past the cap
    ASSERT_EQ(view.shown, static_cast<int>(model.Entries().size()));
    model.Clear();
    EXPECT_TRUE(model.Entries().empty());
    EXPECT_EQ(model.Selected(), -1);
    EXPECT_EQ(view.events.back(), "clear");
    EXPECT_EQ(view.shown, 0);
    // A write after Clear still adds its separator: 2 entries, selection 1, both shown.
    model.AddPlain("after");
    ASSERT_EQ(model.Entries().size(), 2u);
    EXPECT_EQ(model.Entries()[0].text, kStamp + "after");
    EXPECT_EQ(model.Selected(), 1);
    EXPECT_EQ(view.shown, 2);
}

TEST_F(PaneModelTest, AClearCanBeTakenBackUntilTheNextEntry) {
    model.AddReply("kept");
    model.AddError("also kept");
    // A copy, so the restored texts can be compared.
    const std::deque<PaneEntry> before = model.Entries();
    model.Clear();
    ASSERT_TRUE(model.CanUndoClear());
    view.events.clear();
    model.UndoClear();
    // Undo sends a single restore event, not one append per entry.
    EXPECT_EQ(view.events, (std::vector<std::string>{"restore"}));
    ASSERT_EQ(model.Entries().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(model.Entries()[i].text, before[i].text);
    // Two kind writes give four entries, and the selection returns to the last one, index 3.
    EXPECT_EQ(model.Selected(), 3);
    EXPECT_FALSE(model.CanUndoClear());

    // Once an entry came after the clear, the cleared rows are gone for good.
    model.Clear();
    // The first entry after a Clear drops what could be undone, so UndoClear then does nothing.
    model.AddPlain("new");
    EXPECT_FALSE(model.CanUndoClear());
    view.events.clear();
    model.UndoClear();
    EXPECT_TRUE(view.events.empty());
    ASSERT_EQ(model.Entries().size(), 2u);
    EXPECT_EQ(model.Entries()[0].text, kStamp + "new");

    // Clearing an empty pane keeps nothing to take back.
    model.Clear();
    // A second Clear on the empty pane does not replace the saved rows, so the undo still brings
    // back the 2 entries cleared first.
    model.Clear();
    EXPECT_TRUE(model.CanUndoClear());
    model.UndoClear();
    EXPECT_EQ(model.Entries().size(), 2u);
}

TEST(PaneModel, StampedEntriesKeepTheirDateSeparatorsHaveNone) {
    // The clock can also give a date. Stamped entries keep it, and separators keep a zero date.
    PaneModel model([] { return DatedTime{{23, 59, 59}, {2026, 12, 31}}; });
    model.AddWarning("late");
    ASSERT_EQ(model.Entries().size(), 2u);
    EXPECT_EQ(model.Entries()[0].text, "[23:59:59] late");
    EXPECT_EQ(model.Entries()[0].date.year, 2026);
    EXPECT_EQ(model.Entries()[0].date.month, 12);
    EXPECT_EQ(model.Entries()[0].date.day, 31);
    EXPECT_EQ(model.Entries()[1].date.year, 0);
}

}  // namespace
}  // namespace pelorin
