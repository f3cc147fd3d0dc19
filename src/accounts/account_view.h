#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin::accounts {

// The accounts of a list reply as the account list window shows them: narrowed by a filter
// typed by the user and sorted by name. Names are UTF-8; the window asks for each row's name
// as it draws it, so nothing here is per-row text.
class AccountView {
public:
    // Replaces the accounts; the filter and the order stay.
    void SetAccounts(std::vector<std::string> names);

    // Keeps the accounts whose name holds `filter` (ASCII letters without regard to case, every
    // other byte as it is); an empty filter keeps all.
    void SetFilter(std::string_view filter);
    const std::string& Filter() const { return filter; }

    void SetDescending(bool descending) { this->descending = descending; }
    bool Descending() const { return descending; }

    std::size_t TotalCount() const { return names.size(); }
    std::size_t ShownCount() const { return shown.size(); }
    // The name in row `row` of what is shown, in the order shown; row < ShownCount().
    const std::string& NameAt(std::size_t row) const;
    // Every name shown, in the order shown.
    std::vector<std::string_view> ShownNames() const;

private:
    void Refilter(bool withinShown);

    // Sorted by name, ascending; `folded` holds the same names with ASCII letters in lower
    // case, for the filter.
    std::vector<std::string> names;
    std::vector<std::string> folded;
    // Indices into `names` of the accounts the filter keeps, ascending.
    std::vector<std::size_t> shown;
    std::string filter;
    std::string foldedFilter;
    bool descending = false;
};

// ASCII letters in lower case, every other byte (UTF-8 sequences among them) as it is.
std::string FoldAsciiCase(std::string_view text);

// Sorting order of names: without regard to the case of ASCII letters, then byte for byte
// (so code point order for UTF-8), so that the order is total.
bool NameBefore(std::string_view left, std::string_view right);

enum class ExportFormat {
    kCsv,        // UTF-8 with a byte order mark; the header "account", then one row each, CR LF
    kPlainText,  // UTF-8, one name a line, CR LF
};

// The file the export writes of `names`.
std::string ExportAccounts(const std::vector<std::string_view>& names, ExportFormat format);

}  // namespace pelorin::accounts
