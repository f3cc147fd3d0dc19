#pragma once

// The console window's (template 102) custom controls and layout table, shared by the window
// and by the tests that build the same window from its parts.

#include <array>

#include "controls/anchor_layout.h"
#include "resources/resource_ids.h"

namespace pelorin {

struct ButtonIcon {
    int controlId;
    int iconId;
};

// Each command button and its icon.
inline constexpr std::array<ButtonIcon, 9> kConsoleButtonIcons = {{
    {IDC_LOGIN, IDI_LOGIN},
    {IDC_CHANGE_ADMIN_PASSWORD, IDI_CHANGE_ADMIN_PASSWORD},
    {IDC_SETTINGS, IDI_SETTINGS},
    {IDC_SEND_LOG, IDI_SEND_LOG},
    {IDC_ADD_ACCOUNT, IDI_ADD_ACCOUNT},
    {IDC_EDIT_ACCOUNT, IDI_EDIT_ACCOUNT},
    {IDC_DELETE_ACCOUNT, IDI_DELETE_ACCOUNT},
    {IDC_LIST_ACCOUNTS, IDI_LIST_ACCOUNTS},
    {IDC_RESTART, IDI_RESTART},
}};

// The rounded group boxes.
inline constexpr std::array<int, 5> kConsoleFrameIds = {IDC_GROUP_ADMIN, IDC_GROUP_MONITOR,
                                                        IDC_GROUP_ACCOUNTS, IDC_GROUP_MESSAGES,
                                                        IDC_GROUP_AUTO_MONITOR};

// The pane and its frame grow both ways, the status line and its frame grow in width, the
// right-hand column keeps its distance from the right edge. The banner and the hidden
// restart button stay where they are.
inline constexpr controls::LayoutEntry kConsoleLayoutTable[] = {
    {IDC_STATUS_LINE, controls::StretchX},
    {IDC_GROUP_AUTO_MONITOR, controls::StretchX},
    {IDC_PANE, controls::StretchX},
    {IDC_PANE, controls::StretchY},
    {IDC_GROUP_MESSAGES, controls::StretchX},
    {IDC_GROUP_MESSAGES, controls::StretchY},
    {IDC_GROUP_MONITOR, controls::MoveX},
    {IDC_SETTINGS, controls::MoveX},
    {IDC_GROUP_ACCOUNTS, controls::MoveX},
    {IDC_ADD_ACCOUNT, controls::MoveX},
    {IDC_EDIT_ACCOUNT, controls::MoveX},
    {IDC_DELETE_ACCOUNT, controls::MoveX},
    {IDC_LIST_ACCOUNTS, controls::MoveX},
    {IDC_SEND_LOG, controls::MoveX},
    {IDC_GROUP_ADMIN, controls::MoveX},
    {IDC_LOGIN, controls::MoveX},
    {IDC_CHANGE_ADMIN_PASSWORD, controls::MoveX},
    controls::kLayoutEnd,
};

}  // namespace pelorin
