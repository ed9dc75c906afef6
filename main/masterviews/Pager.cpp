/*
 * Derives each page from the row count and the last row shown; every move ends in Show, which
 * records the new end for the next Back or Next.
 */
#include "main/masterviews/Pager.h"

#include <algorithm>

namespace qz::masterviews {

PageRange Pager::Show(int first, int last)
{
    lastShown_ = std::max(last, 0);
    return {first, last};
}

PageRange Pager::Reset(int count)
{
    count_ = std::max(count, 0);
    return First();
}

PageRange Pager::First() { return Show(1, std::min(count_, kPageSize)); }

std::optional<PageRange> Pager::Back()
{
    if (lastShown_ <= kPageSize) return std::nullopt;
    // Rounds up so that a short last page counts: at row 120 the page is 3, and Back gives 51-100.
    const int page = (lastShown_ + kPageSize - 1) / kPageSize;
    return Show((page - 2) * kPageSize + 1, (page - 1) * kPageSize);
}

std::optional<PageRange> Pager::Next()
{
    if (lastShown_ >= count_) return std::nullopt;
    return Show(lastShown_ + 1, std::min(count_, lastShown_ + kPageSize));
}

PageRange Pager::Last()
{
    if (count_ <= kPageSize) return Show(1, count_);
    // The -1 keeps a full last page whole: 100 rows give 51-100, not 101-100.
    return Show((count_ - 1) / kPageSize * kPageSize + 1, count_);
}

} // namespace qz::masterviews
