#include "platform/systemstats/ProcParsers.h"

#include <charconv>

namespace tessarine::platform {

namespace {

QByteArrayView trimmed(QByteArrayView text)
{
    return text.trimmed();
}

// Splits at runs of blanks and tabs.
QList<QByteArrayView> fields(QByteArrayView line)
{
    QList<QByteArrayView> result;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            result.append(line.sliced(start, i - start));
    }
    return result;
}

QList<QByteArrayView> lines(QByteArrayView text)
{
    QList<QByteArrayView> result;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        result.append(text.sliced(start, end - start));
        start = end + 1;
    }
    return result;
}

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
    return sum < a ? UINT64_MAX : sum;
}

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

std::optional<CpuTicks> parseProcStatCpu(const QByteArray& text)
{
    for (QByteArrayView line : lines(text)) {
        const auto parts = fields(line);
        if (parts.isEmpty() || parts.front() != "cpu")
            continue;
        // user nice system idle iowait irq softirq steal ...
        std::uint64_t values[8] = {};
        const qsizetype count = std::min<qsizetype>(parts.size() - 1, 8);
        if (count < 4)
            return std::nullopt;
        for (qsizetype i = 0; i < count; ++i) {
            const auto value = parseUnsigned(parts[i + 1]);
            if (!value)
                return std::nullopt;
            values[i] = *value;
        }
        CpuTicks ticks;
        ticks.user = values[0];
        ticks.nice = values[1];
        ticks.system = add(add(add(values[2], values[5]), values[6]), values[7]);
        ticks.idle = add(values[3], values[4]);
        return ticks;
    }
    return std::nullopt;
}

std::optional<VmStatistics> parseMeminfo(const QByteArray& text, std::uint64_t pageSize)
{
    if (pageSize == 0)
        return std::nullopt;
    std::optional<std::uint64_t> memFree, active, inactive, memTotal, memAvailable;
    std::uint64_t unevictable = 0, sUnreclaim = 0, kernelStack = 0, pageTables = 0, zswap = 0;
    for (QByteArrayView line : lines(text)) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArrayView name = line.first(colon);
        QByteArrayView rest = trimmed(line.sliced(colon + 1));
        if (rest.endsWith("kB"))
            rest = trimmed(rest.chopped(2));
        const auto value = parseUnsigned(rest);
        if (!value)
            continue;
        if (name == "MemFree")
            memFree = *value;
        else if (name == "Active")
            active = *value;
        else if (name == "Inactive")
            inactive = *value;
        else if (name == "Unevictable")
            unevictable = *value;
        else if (name == "SUnreclaim")
            sUnreclaim = *value;
        else if (name == "KernelStack")
            kernelStack = *value;
        else if (name == "PageTables")
            pageTables = *value;
        else if (name == "Zswap")
            zswap = *value;
        else if (name == "MemTotal")
            memTotal = *value;
        else if (name == "MemAvailable")
            memAvailable = *value;
    }
    if (!memFree || !active || !inactive)
        return std::nullopt;
    VmStatistics stats;
    stats.free = kilobytesToPages(*memFree, pageSize);
    stats.active = kilobytesToPages(*active, pageSize);
    stats.inactive = kilobytesToPages(*inactive, pageSize);
    stats.wired = kilobytesToPages(add(add(add(unevictable, sUnreclaim), kernelStack), pageTables), pageSize);
    stats.compressor = kilobytesToPages(zswap, pageSize);
    if (memTotal)
        stats.total = kilobytesToPages(*memTotal, pageSize);
    if (memAvailable)
        stats.available = kilobytesToPages(*memAvailable, pageSize);
    return stats;
}

std::optional<QList<InterfaceCounters>> parseNetDev(const QByteArray& text)
{
    const QList<QByteArrayView> rows = lines(text);
    // Two header lines, the second naming the columns ("face |bytes ...").
    if (rows.size() < 2 || !rows[1].contains('|'))
        return std::nullopt;
    QList<InterfaceCounters> result;
    for (qsizetype i = 2; i < rows.size(); ++i) {
        const QByteArrayView line = rows[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArrayView name = trimmed(line.first(colon));
        const auto parts = fields(line.sliced(colon + 1));
        // 8 receive columns, then 8 transmit columns; bytes are the first of each.
        if (name.isEmpty() || parts.size() < 9)
            continue;
        const auto in = parseUnsigned(parts[0]);
        const auto out = parseUnsigned(parts[8]);
        if (!in || !out)
            continue;
        result.append({QString::fromUtf8(name), *in, *out});
    }
    return result;
}

} // namespace tessarine::platform
