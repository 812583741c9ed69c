/*
 * Turns the text of /proc/stat, /proc/meminfo and /proc/net/dev into counters, without opening a
 * file or keeping anything between calls. forEachLine cuts the text into lines, and splitFields or
 * a search for the colon cuts a line into views of the caller's buffer, which must stay unchanged
 * during the parse. Numbers go through parseInteger, which rejects a malformed field whole, while
 * sums and the kB conversion stop at a ceiling instead of wrapping. Both network readers share one
 * walk, so they accept the same lines.
 */
#include "platform/systemstats/ProcParsers.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

namespace tessarine::platform {

namespace {

QByteArrayView trimmed(QByteArrayView text)
{
    return text.trimmed();
}

// Up to `capacity` fields of the line, split at runs of blanks and tabs, into `out`; returns how many
// fields the line has (which may be more). Nothing is allocated: a sample runs every few seconds.
qsizetype splitFields(QByteArrayView line, QByteArrayView* out, qsizetype capacity)
{
    qsizetype count = 0;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Blanks at the end of a line leave an empty run here, which is no field: "a b " has two.
        if (i > start) {
            // Fields beyond the capacity are counted but not stored, and slots beyond the count
            // are left untouched, so a caller must check the returned count before it reads a
            // slot.
            if (count < capacity)
                out[count] = line.sliced(start, i - start);
            ++count;
        }
    }
    return count;
}

// Calls `each` with every line of the text, in order, until it returns false.
template <typename Each>
void forEachLine(QByteArrayView text, Each each)
{
    qsizetype start = 0;
    // With <= the text after the last newline is a line too, even when empty: "a\n" gives "a" and
    // then "", and an empty text gives one empty line. Callers must cope with empty lines.
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        if (!each(text.sliced(start, end - start)))
            return;
        start = end + 1;
    }
}

// Calls `each(name, bytesIn, bytesOut)` for every interface line of /proc/net/dev; false when the
// header is missing.
template <typename Each>
bool forEachInterface(QByteArrayView text, Each each)
{
    int row = 0;
    bool header = false;
    forEachLine(text, [&](QByteArrayView line) {
        ++row;
        // Two header lines, the second naming the columns ("face |bytes ...").
        if (row == 2)
            header = line.contains('|');
        // A second row without '|' returns false and ends the walk before any interface is
        // reported.
        if (row <= 2)
            return row == 1 || header;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return true;
        const QByteArrayView name = trimmed(line.first(colon));
        // 8 receive columns, then 8 transmit columns; bytes are the first of each.
        QByteArrayView parts[9];
        // The ninth field, parts[8], is the sent bytes, so a shorter line is skipped before that
        // slot is read. Slicing after the colon also copes with "eth0:100", where no blank follows
        // the name.
        if (name.isEmpty() || splitFields(line.sliced(colon + 1), parts, 9) < 9)
            return true;
        const auto in = parseUnsigned(parts[0]);
        const auto out = parseUnsigned(parts[8]);
        if (in && out)
            each(name, *in, *out);
        return true;
    });
    return header;
}

// The whole trimmed text must be the number: "12kB" fails because ptr stops before end, and a
// number too large for Int fails through ec instead of being cut down.
template <typename Int>
std::optional<Int> parseInteger(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
    if (t.isEmpty())
        return std::nullopt;
    Int value{};
    const char* end = t.data() + t.size();
    const auto [ptr, ec] = std::from_chars(t.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Saturating sum: a hand-made file cannot wrap a counter around.
std::uint64_t add(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t sum = a + b;
    // Unsigned addition wraps, and the sum is smaller than a term exactly when it did: UINT64_MAX
    // + 1 gives 0, which becomes UINT64_MAX.
    return sum < a ? UINT64_MAX : sum;
}

// Rounds down to whole pages: with 4096-byte pages, 8 kB is 2 pages and 6 kB is 1. pageSize must
// not be 0; parseMeminfo checks that before it calls.
std::uint64_t kilobytesToPages(std::uint64_t kilobytes, std::uint64_t pageSize)
{
    if (kilobytes > UINT64_MAX / 1024)
        return UINT64_MAX / pageSize;
    return kilobytes * 1024 / pageSize;
}

} // namespace

std::optional<std::uint64_t> parseUnsigned(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
    if (!t.isEmpty() && t.front() == '-')
        return std::nullopt;
    return parseInteger<std::uint64_t>(t);
}

std::optional<std::int64_t> parseSigned(QByteArrayView text)
{
    return parseInteger<std::int64_t>(text);
}

std::optional<CpuTicks> parseProcStatCpu(QByteArrayView text)
{
    std::optional<CpuTicks> result;
    forEachLine(text, [&result](QByteArrayView line) {
        QByteArrayView parts[9];
        const qsizetype found = splitFields(line, parts, 9);
        // The match is exact, so the per-core lines "cpu0", "cpu1" and so on are passed over.
        if (found == 0 || parts[0] != "cpu")
            return true;
        // user nice system idle iowait irq softirq steal ...
        std::uint64_t values[8] = {};
        // One field is the label. splitFields may report more fields than parts holds, so the
        // count is capped at the 8 values stored.
        const qsizetype count = std::min<qsizetype>(found - 1, 8);
        if (count < 4)
            return false;
        for (qsizetype i = 0; i < count; ++i) {
            const auto value = parseUnsigned(parts[i + 1]);
            // One unreadable number discards the whole line, since counting it as 0 would make a
            // cumulative counter appear to fall.
            if (!value)
                return false;
            values[i] = *value;
        }
        CpuTicks ticks;
        ticks.user = values[0];
        ticks.nice = values[1];
        // For "cpu 10 2 3 40 5 1 1 0" this gives user 10, nice 2, system 3 + 1 + 1 + 0 = 5 and
        // idle 40 + 5 = 45.
        ticks.system = add(add(add(values[2], values[5]), values[6]), values[7]);
        ticks.idle = add(values[3], values[4]);
        result = ticks;
        return false;
    });
    return result;
}

std::optional<VmStatistics> parseMeminfo(QByteArrayView text, std::uint64_t pageSize)
{
    if (pageSize == 0)
        return std::nullopt;
    std::optional<std::uint64_t> memFree, active, inactive, memTotal, memAvailable, unevictable, sUnreclaim,
        kernelStack, pageTables, zswap;
    // The file has some fifty lines and a sample wants ten: a line's number is read only for those.
    const std::pair<QByteArrayView, std::optional<std::uint64_t>*> wanted[] = {
        {"MemTotal", &memTotal},     {"MemFree", &memFree},         {"MemAvailable", &memAvailable},
        {"Active", &active},         {"Inactive", &inactive},       {"Unevictable", &unevictable},
        {"SUnreclaim", &sUnreclaim}, {"KernelStack", &kernelStack}, {"PageTables", &pageTables},
        {"Zswap", &zswap},
    };
    forEachLine(text, [&](QByteArrayView line) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return true;
        const QByteArrayView name = line.first(colon);
        // Whole names are compared, so "Active(anon)" does not overwrite "Active".
        const auto slot =
            std::find_if(std::begin(wanted), std::end(wanted), [name](const auto& w) { return w.first == name; });
        if (slot == std::end(wanted))
            return true;
        QByteArrayView rest = trimmed(line.sliced(colon + 1));
        if (rest.endsWith("kB"))
            rest = trimmed(rest.chopped(2));
        const auto value = parseUnsigned(rest);
        // An unreadable value leaves its slot as it was; for MemFree, Active or Inactive that can
        // make the whole result none.
        if (!value)
            return true;
        *slot->second = *value;
        return true;
    });
    if (!memFree || !active || !inactive)
        return std::nullopt;
    VmStatistics stats;
    stats.free = kilobytesToPages(*memFree, pageSize);
    stats.active = kilobytesToPages(*active, pageSize);
    stats.inactive = kilobytesToPages(*inactive, pageSize);
    // The kB are summed before the division so that rounding happens once: four values of 3 kB
    // make 12 kB, or 3 pages of 4096 bytes, where converting each alone would give 0.
    stats.wired = kilobytesToPages(
        add(add(add(unevictable.value_or(0), sUnreclaim.value_or(0)), kernelStack.value_or(0)), pageTables.value_or(0)),
        pageSize);
    stats.compressor = kilobytesToPages(zswap.value_or(0), pageSize);
    if (memTotal)
        stats.total = kilobytesToPages(*memTotal, pageSize);
    if (memAvailable)
        stats.available = kilobytesToPages(*memAvailable, pageSize);
    return stats;
}

std::optional<QList<InterfaceCounters>> parseNetDev(QByteArrayView text)
{
    QList<InterfaceCounters> result;
    const bool header = forEachInterface(text, [&result](QByteArrayView name, std::uint64_t in, std::uint64_t out) {
        result.append({QString::fromUtf8(name), in, out});
    });
    // A header with no interfaces below it gives an empty list, which callers can tell from none.
    if (!header)
        return std::nullopt;
    return result;
}

std::optional<NetworkTotals> parseNetDevTotals(QByteArrayView text)
{
    NetworkTotals totals;
    const bool header = forEachInterface(text, [&totals](QByteArrayView, std::uint64_t in, std::uint64_t out) {
        totals.bytesIn = add(totals.bytesIn, in);
        totals.bytesOut = add(totals.bytesOut, out);
    });
    if (!header)
        return std::nullopt;
    return totals;
}

} // namespace tessarine::platform
