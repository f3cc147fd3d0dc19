#pragma once

#include "servers/server_list_file.h"
#include "servers/server_list_rules.h"

#include <cstddef>
#include <string>
#include <vector>

namespace pelorin::dialogs {

// A text of the string table (UTF-8) with "%1", "%2"... replaced by `values` in turn.
std::string ResourceText(unsigned id, const std::vector<std::string>& values = {});

// Why an entry of the server list is refused, in words.
std::string ServerProblemText(ServerProblem problem);

// One refusal of an imported file: "第 N 行：" and the reason; a file over the size bound
// names the bound instead of a line.
std::string ServerFileIssueText(const ServerFileIssue& issue);

// A file with hundreds of bad lines would make a message box taller than any screen: the
// first ones are listed and the rest counted.
inline constexpr std::size_t kMaxListedFileIssues = 20;

// The message of a refused import: the heading, then every refusal up to the bound.
std::string ImportRefusalText(const std::vector<ServerFileIssue>& issues);

}  // namespace pelorin::dialogs
