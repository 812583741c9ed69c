#include "strip/StripFit.h"

#include <algorithm>
#include <numeric>

namespace tessarine::strip {

namespace {

int stripFitLength(const StripFitInput& input, int spacing, const QList<bool>& collapsed, int kept)
{
    int length = input.margins;
    for (int i = 0; i < kept; ++i)
        length += collapsed[i] ? input.entries[i].collapsedWidth : input.entries[i].width;
    int count = kept;
    if (kept < input.entries.size()) {
        length += input.overflowItemWidth;
        ++count;
    }
    return length + std::max(0, count - 1) * spacing;
}

} // namespace

StripFitPlan planStripFit(const StripFitInput& input)
{
    const int count = int(input.entries.size());
    StripFitPlan plan;
    plan.spacing = input.spacing;
    plan.collapsed = QList<bool>(count, false);
    plan.kept = count;
    plan.length = stripFitLength(input, input.spacing, plan.collapsed, count);
    if (input.available <= 0 || plan.length <= input.available || count == 0)
        return plan;

    // 1. Tighter spacing, as loose as the length allows.
    const int minimum = std::min(input.minimumSpacing, input.spacing);
    if (count > 1) {
        const int withoutGaps = stripFitLength(input, 0, plan.collapsed, count);
        const int fitting = (input.available - withoutGaps) / (count - 1);
        plan.step = StripFitPlan::Step::tightSpacing;
        plan.spacing = std::max(minimum, std::min(input.spacing, fitting));
        plan.length = stripFitLength(input, plan.spacing, plan.collapsed, count);
        if (plan.length <= input.available)
            return plan;
    }

    // 2. Items to icons, the ones that give back the most first.
    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return input.entries[a].width - input.entries[a].collapsedWidth
               > input.entries[b].width - input.entries[b].collapsedWidth;
    });
    plan.step = StripFitPlan::Step::icons;
    for (int index : order) {
        if (input.entries[index].collapsedWidth >= input.entries[index].width)
            break;
        plan.collapsed[index] = true;
        plan.length = stripFitLength(input, plan.spacing, plan.collapsed, count);
        if (plan.length <= input.available)
            return plan;
    }

    // 3. The rest behind the overflow item, taken from the end. At least one item stays, so the row
    // never shows only the overflow item while something would fit beside it.
    plan.step = StripFitPlan::Step::overflow;
    int kept = count - 1;
    while (kept > 1 && stripFitLength(input, plan.spacing, plan.collapsed, kept) > input.available)
        --kept;
    while (kept > 1 && !input.entries[kept - 1].isItem)
        --kept;
    plan.kept = kept;
    plan.length = stripFitLength(input, plan.spacing, plan.collapsed, kept);
    return plan;
}

} // namespace tessarine::strip
