// A flood of reports into the message pane of the console window, under Wine: how long until
// the last one is on screen, and the process's peak memory.
//   pane_bench [REPORTS]   (default 100000)
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/message_pane_win32.h"
#include "resources/resource_ids.h"
#include "win/dialog.h"
#include "win/text.h"

namespace {

class PaneWindow : public pelorin::win::Dialog {
public:
    explicit PaneWindow(pelorin::MessagePane& pane) : Dialog(IDD_CONSOLE), pane(pane) {}
    ~PaneWindow() override { Destroy(); }

protected:
    bool OnInitDialog() override { return pane.Attach(Handle(), IDC_PANE); }

private:
    pelorin::MessagePane& pane;
};

// Dispatches every queued message without waiting and returns once the queue is empty, so that
// posted work, such as pending paints, is done before the next counter reading.
void PumpMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// The frequency is queried on every call; a difference of 10,000,000 ticks at a 10 MHz frequency
// gives 1.0 s.
double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

// The peak, not the current working set: it only grows, so the figure taken before the flood
// already includes creating and painting the window.
double PeakWorkingSetMiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// What a busy session reports: replies, sent lines, the odd warning and error.
std::string SampleReport(int i) {
    const std::string n = std::to_string(i);
    // The five forms come in turn by i % 5, so report 12 becomes "L|||alternative 12" and report
    // 99999 becomes "|||250 OK 99999".
    switch (i % 5) {
        case 0:
            return "|||250-mailbox " + n + " 75%% full";
        case 1:
            return "RCPT line " + n;
        case 2:
            return "L|||alternative " + n;
        case 3:
            return "WARNslow reply " + n;
        default:
            return "|||250 OK " + n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, so "abc", like any negative count, ends in the
    // usage line and exit code 2.
    const int reports = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (reports <= 0) {
        std::fprintf(stderr, "usage: pane_bench [REPORTS]\n");
        return 2;
    }

    pelorin::MessagePane pane;
    // No window to bring forward here; the benchmark has no errors anyway.
    pane.SetShowWindowHandler([] {});
    // The pane is declared first, so it outlives this window, whose destructor destroys the dialog
    // while the pane is still there.
    PaneWindow window(pane);
    if (!window.CreateModeless(nullptr)) {
        std::fprintf(stderr, "pane_bench: the console template could not be created\n");
        return 1;
    }
    ::SetWindowPos(window.Handle(), HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ::UpdateWindow(window.Handle());
    // Drains the queue left by creating and showing the window, so that its first paint is not
    // counted in the flood's time.
    PumpMessages();
    const double memoryBefore = PeakWorkingSetMiB();

    LARGE_INTEGER start;
    ::QueryPerformanceCounter(&start);
    // Only the Report calls are timed up to "written"; anything the pane defers until messages are
    // pumped falls into the second figure.
    for (int i = 0; i < reports; ++i) pane.Report(SampleReport(i));
    LARGE_INTEGER written;
    ::QueryPerformanceCounter(&written);
    // Shown: the burst is over and the list has painted its newest rows.
    PumpMessages();
    ::UpdateWindow(pane.ListHandle());
    LARGE_INTEGER end;
    ::QueryPerformanceCounter(&end);

    const HWND list = pane.ListHandle();
    const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    const LRESULT newest = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
    // The compared text is the entry at count − 2, while the selection must be on count − 1.
    wchar_t last[512] = {};
    ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(count - 2),
                   reinterpret_cast<LPARAM>(last));
    // Only the tail is compared, so whatever the pane puts in front of a report's display form
    // does not matter.
    const std::string expectedTail =
        pelorin::DisplayForm(pelorin::RouteReport(SampleReport(reports - 1)).text);
    const std::string shownLast = pelorin::win::Narrow(last);
    // All four must hold: redrawing resumed, the newest row selected, the tail matched, and no
    // update region left on the list (GetUpdateRect returns zero when nothing is waiting to be
    // painted).
    const bool lastShown = pane.RedrawSuspended() == false && newest == count - 1 &&
                           shownLast.size() >= expectedTail.size() &&
                           shownLast.compare(shownLast.size() - expectedTail.size(),
                                             expectedTail.size(), expectedTail) == 0 &&
                           !::GetUpdateRect(list, nullptr, FALSE);

    std::printf("reports: %d\n", reports);
    std::printf("entries in the list: %ld\n", static_cast<long>(count));
    std::printf("last report shown: %s\n", lastShown ? "yes" : "NO");
    std::printf("peak working set before the flood (MiB): %.1f\n", memoryBefore);
    std::printf("peak working set (MiB): %.1f\n", PeakWorkingSetMiB());
    std::printf("writing the reports (s): %.3f\n", Seconds(start, written));
    std::printf("ending the burst and painting (s): %.3f\n", Seconds(written, end));
    std::printf("pane_flood_seconds: %.3f\n", Seconds(start, end));
    // Exit code 1 when the last report was not shown, so a script running the bench fails even
    // though the timings are printed.
    return lastShown ? 0 : 1;
}
