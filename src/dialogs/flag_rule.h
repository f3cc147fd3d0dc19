#pragma once

namespace pelorin::dialogs {

// A stored start-up flag may hold anything; the settings dialog treats a value outside 0-2
// as 0 before showing it.
constexpr int NormaliseFlag(int flag) {
    return flag < 0 || flag > 2 ? 0 : flag;
}

// The two start-up check boxes have two states, and the console acts on any non-zero flag,
// so a stored 2 shows as checked (and comes back as 1 on OK) rather than as a grey box whose
// unchanged state would read back as "off".
constexpr bool FlagShowsChecked(int flag) {
    return NormaliseFlag(flag) != 0;
}

}  // namespace pelorin::dialogs
