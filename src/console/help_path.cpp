/*
 * Builds the help file's path beside the program, finds a dialog's help page by its template id,
 * and joins the two into the file::/page form the help viewer takes.
 */
#include "console/help_path.h"

#include "resources/resource_ids.h"

namespace pelorin {

namespace {

struct DialogHelpPage {
    int templateId;
    std::string_view page;
};

// Each dialog's page in docs/help.
constexpr DialogHelpPage kDialogHelpPages[] = {
    {IDD_ABOUT, "index.html"},
    {IDD_SETTINGS, "server.html"},
    {IDD_ADMIN_PASSWORD, "login.html"},
    {IDD_CHANGE_ADMIN_PASSWORD, "change-password.html"},
    {IDD_ADD_ACCOUNT, "add-account.html"},
    {IDD_ACCOUNT_PASSWORD, "edit-account.html"},
    {IDD_DELETE_ACCOUNT, "delete-account.html"},
    {IDD_SEND_LOG, "send-log.html"},
    {IDD_SERVER_LIST, "servers.html"},
    {IDD_SERVER_ENTRY, "servers.html"},
    {IDD_ACCOUNT_LIST, "accounts.html"},
    {IDD_PASSWORD_POLICY, "password-policy.html"},
    {IDD_ACCOUNT_IMPORT, "accounts.html"},
};

}  // namespace

std::string HelpFilePath(std::string_view moduleDirectory) {
    // Every trailing backslash is stripped so exactly one separates directory and file name; an
    // empty directory gives "\Pelorin.chm".
    while (!moduleDirectory.empty() && moduleDirectory.back() == '\\') {
        moduleDirectory.remove_suffix(1);
    }
    std::string path(moduleDirectory);
    path += '\\';
    path += kHelpFileName;
    return path;
}

std::string_view HelpPageOf(int templateId) {
    for (const DialogHelpPage& entry : kDialogHelpPages) {
        if (entry.templateId == templateId) return entry.page;
    }
    // An unlisted template gives an empty page; several templates may share one page.
    return {};
}

std::string HelpTopicPath(std::string_view helpFile, std::string_view page) {
    std::string path(helpFile);
    path += "::/";
    path += page;
    return path;
}

}  // namespace pelorin
