#pragma once

#include <QList>

namespace tessarine::strip {

// How a row of strip entries (items, separators, group dividers) fits the length of its screen edge.
// Each step is taken only when the one before it is not enough: the spacing between entries shrinks
// (down to a minimum), then items collapse to their icon (the widest first), then the entries that
// still do not fit move, from the end, behind an overflow item.
struct StripFitInput {
    struct Entry {
        int width = 0;
        // The width as an icon; the same as `width` for entries that do not collapse.
        int collapsedWidth = 0;
        // Separators and dividers are never the last thing before the overflow item.
        bool isItem = true;
    };
    QList<Entry> entries;
    int margins = 0; // both ends together
    int spacing = 0;
    int minimumSpacing = 0;
    int overflowItemWidth = 0;
    // The length of the edge; 0 or less when not known yet (everything then shows as it is).
    int available = 0;
};

struct StripFitPlan {
    enum class Step { natural, tightSpacing, icons, overflow };
    Step step = Step::natural;
    int spacing = 0;
    QList<bool> collapsed;
    // How many entries from the start stay in the row; the rest are behind the overflow item.
    int kept = 0;
    int length = 0;
};

StripFitPlan planStripFit(const StripFitInput& input);

} // namespace tessarine::strip
