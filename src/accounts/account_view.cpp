/*
 * Holds the names sorted by NameBefore, a lower-cased copy at the same positions, and `shown`, the
 * ascending indices the filter keeps. SetAccounts and SetFilter both end in Refilter. Descending
 * order is applied only when a row is read, by mirroring the row index, so switching direction
 * needs no sort or refilter.
 */
#include "accounts/account_view.h"

#include "core/csv_text.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace pelorin::accounts {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCsvHeader = "account";
constexpr std::string_view kLineEnd = "\r\n";

// Only A to Z change. UTF-8 bytes fall outside that range whether char is signed or not.
char FoldByte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string FoldAsciiCase(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldByte);
    return folded;
}

// Folded order decides first. Names that differ only in case are then ordered by raw bytes, so
// "Bob" comes before "bob" ('B' is 0x42, 'b' is 0x62). Bytes compare as unsigned, so UTF-8 sorts
// after ASCII.
bool NameBefore(std::string_view left, std::string_view right) {
    const auto byteBefore = [](char a, char b) {
        return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
    };
    const auto foldedBefore = [&byteBefore](char a, char b) {
        return byteBefore(FoldByte(a), FoldByte(b));
    };
    if (std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                     foldedBefore)) {
        return true;
    }
    if (std::lexicographical_compare(right.begin(), right.end(), left.begin(), left.end(),
                                     foldedBefore)) {
        return false;
    }
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        byteBefore);
}

void AccountView::SetAccounts(std::vector<std::string> fresh) {
    // Sorting happens before `folded` is rebuilt so that folded[i] always belongs to names[i].
    std::sort(fresh.begin(), fresh.end(), NameBefore);
    names = std::move(fresh);
    folded.clear();
    folded.reserve(names.size());
    for (const std::string& name : names) folded.push_back(FoldAsciiCase(name));
    // The old indices pointed into the old names, so the whole list is filtered again.
    Refilter(false);
}

void AccountView::SetFilter(std::string_view typed) {
    std::string foldedTyped = FoldAsciiCase(typed);
    // Typing on narrows what is shown already: only those rows need looking at again.
    const bool narrows = foldedTyped.find(foldedFilter) != std::string::npos;
    filter = std::string(typed);
    foldedFilter = std::move(foldedTyped);
    Refilter(narrows);
}

void AccountView::Refilter(bool withinShown) {
    if (foldedFilter.empty()) {
        shown.resize(names.size());
        std::iota(shown.begin(), shown.end(), std::size_t{0});
        return;
    }
    const auto keeps = [this](std::size_t index) {
        return folded[index].find(foldedFilter) != std::string::npos;
    };
    // remove_if keeps the order of what survives, so `shown` stays ascending.
    if (withinShown) {
        shown.erase(std::remove_if(shown.begin(), shown.end(),
                                   [&keeps](std::size_t index) { return !keeps(index); }),
                    shown.end());
        return;
    }
    shown.clear();
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (keeps(index)) shown.push_back(index);
    }
}

const std::string& AccountView::NameAt(std::size_t row) const {
    // Descending reads `shown` from the end: with five shown, row 0 is shown[4].
    return names[shown[descending ? shown.size() - 1 - row : row]];
}

// The views point into `names` and last only until the next SetAccounts.
std::vector<std::string_view> AccountView::ShownNames() const {
    std::vector<std::string_view> out;
    out.reserve(shown.size());
    for (std::size_t row = 0; row < shown.size(); ++row) out.push_back(NameAt(row));
    return out;
}

// CSV quotes each name as CsvField needs. Plain text writes names unchanged. Every line, the last
// included, ends in CR LF, and an empty list in CSV gives only the mark and header.
std::string ExportAccounts(const std::vector<std::string_view>& names, ExportFormat format) {
    std::string file;
    if (format == ExportFormat::kCsv) {
        file += kUtf8ByteOrderMark;
        file += kCsvHeader;
        file += kLineEnd;
    }
    for (const std::string_view name : names) {
        file += format == ExportFormat::kCsv ? CsvField(name) : std::string(name);
        file += kLineEnd;
    }
    return file;
}

}  // namespace pelorin::accounts
