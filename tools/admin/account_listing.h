#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin::admin {

// list's output (--format): the pane's lines, or the accounts alone for other programs; JSON
// is --json's own form.
enum class ListFormat { kPane, kNames, kCsv };

// One CSV field as RFC 4180 writes it: in double quotes, inner quotes doubled, when it holds a
// comma, a quote, CR or LF; as it is otherwise.
std::string CsvField(std::string_view field);

// The account names in the format (kNames: one a line; kCsv: the header "account", then one row
// each, CRLF as RFC 4180 ends records), written in pieces through write: a listing may be tens
// of MB once shown. accounts are in the form the run kept them (see DialogueResult::accounts);
// kPane writes nothing.
void WriteAccountList(const std::vector<std::string>& accounts, ListFormat format,
                      const std::function<void(std::string_view)>& write);

}  // namespace pelorin::admin
