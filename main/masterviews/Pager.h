#pragma once
// The held result of a browser search and its fixed pages of 50 rows (rows 1-50, 51-100, ...).
// The list shows one page; paging never reads the database. Row positions are plain ints, so a
// result of any size the browser holds pages to its end.
#include <optional>

namespace qz::masterviews {

struct PageRange {
    int first = 1, last = 0;  // held rows first..last, 1-based; empty when first > last
    bool operator==(const PageRange&) const = default;
};

class Pager {
public:
    static constexpr int kPageSize = 50;

    // A search held `count` rows: the first page, which becomes the one shown.
    PageRange Reset(int count);
    // The paging buttons. nullopt: nothing happens (the page shown stays).
    PageRange First();
    std::optional<PageRange> Back();
    std::optional<PageRange> Next();
    PageRange Last();

    int count() const { return count_; }
    // The last row of the page shown (0 when that page is empty).
    int lastShown() const { return lastShown_; }

private:
    PageRange Show(int first, int last);

    int count_ = 0;
    int lastShown_ = 0;
};

} // namespace qz::masterviews
