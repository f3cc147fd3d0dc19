/*
 * Shared fixtures of the pane window tests: a dialog that builds the console template and hands
 * only its pane control to a MessagePane, a clock fixed at one time of day, and checks that read
 * the list control back through its own messages. SetUp creates the host modeless, so OnInitDialog
 * has attached the pane before a test body runs, then shows the window topmost and drains the
 * queue. ListMirrorsModel compares the count first, then each row's text and colour, then the
 * selection, and reports the first difference it finds.
 */
#include "pane_view_support.h"

#include "resources/resource_ids.h"
#include "win/text.h"

namespace pelorin::testing {

// The pane is held by reference and must outlive the host. PaneWindowTest declares the pane before
// the host, so the host is destroyed first.
PaneHost::PaneHost(MessagePane& pane) : win::Dialog(IDD_CONSOLE), pane(pane) {}

PaneHost::~PaneHost() {
    // The window is torn down here while the referenced pane still exists.
    Destroy();
}

bool PaneHost::OnInitDialog() {
    // The outcome is stored rather than asserted here, so SetUp and the tests can check it once
    // creation has returned.
    attached = pane.Attach(Handle(), IDC_PANE);
    return true;
}

TimeOfDay FixedClock() {
    return {9, 5, 7};
}

void PaneWindowTest::SetUp() {
    // Stops before any window exists if the shared screen lock was not taken.
    ASSERT_TRUE(screen.Held());
    ASSERT_TRUE(host.CreateModeless(nullptr));
    ASSERT_TRUE(host.attached);
    // Topmost: other tests of the same Wine desktop may open windows over this one. Not
    // activated, so that the keys another test sends do not land here.
    ::SetWindowPos(host.Handle(), HWND_TOPMOST, 20, 20, 0, 0,
                   SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ::UpdateWindow(host.Handle());
    // Drains the messages that showing and painting produced, so each test starts from an idle,
    // painted list.
    PumpMessages();
}

std::wstring ListText(HWND list, int index) {
    const LRESULT length = ::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // LB_GETTEXTLEN returns LB_ERR, which is negative, for an index outside the list; the marker
    // text is returned instead of reading.
    if (length < 0) return L"<none>";
    // One extra character leaves room for the terminating null that LB_GETTEXT writes; the resize
    // afterwards drops it.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

::testing::AssertionResult ListMirrorsModel(const MessagePane& pane) {
    const HWND list = pane.ListHandle();
    const auto& entries = pane.Model().Entries();
    const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    // The counts are compared before any row is read, so the loop below never indexes past the end
    // of either the list or the model.
    if (count != static_cast<LRESULT>(entries.size())) {
        return ::testing::AssertionFailure()
               << "the list holds " << count << " entries, the model " << entries.size();
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const int index = static_cast<int>(i);
        // The model keeps UTF-8 and the list keeps wide text, so the model's text is widened
        // before the comparison.
        if (ListText(list, index) != win::Widen(entries[i].text)) {
            return ::testing::AssertionFailure() << "entry " << i << " has another text";
        }
        // Each row's colour is read back from the item data the list holds for that row.
        const auto colour =
            static_cast<Colour>(::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (colour != entries[i].colour) {
            return ::testing::AssertionFailure() << "entry " << i << " has colour " << std::hex
                                                 << colour << ", not " << entries[i].colour;
        }
    }
    // LB_GETCURSEL gives LB_ERR when nothing is selected, so an unselected list only matches a
    // model whose selection has that same value.
    const LRESULT selected = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (selected != pane.Model().Selected()) {
        return ::testing::AssertionFailure()
               << "the list selects " << selected << ", the model " << pane.Model().Selected();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pelorin::testing
