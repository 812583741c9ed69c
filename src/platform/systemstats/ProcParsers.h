#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// Pure readers of the kernel's text files, apart from the file access so that a test (or a fuzz run)
// can feed them anything. The readers a sample uses allocate nothing.
namespace tessarine::platform {

// Cumulative CPU time of the whole machine in the four states the sampler tells apart.
struct CpuTicks {
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t nice = 0;
    bool operator==(const CpuTicks&) const = default;
};

// Page counts of the memory categories the sampler adds up.
struct VmStatistics {
    std::uint64_t free = 0;
    std::uint64_t active = 0;
    std::uint64_t inactive = 0;
    std::uint64_t wired = 0;
    std::uint64_t compressor = 0;
    // MemTotal and MemAvailable: what the kernel counts as the machine's memory and as free for use
    // without swapping (page cache and reclaimable slab included). Absent on kernels before 3.14.
    std::optional<std::uint64_t> total;
    std::optional<std::uint64_t> available;
    bool operator==(const VmStatistics&) const = default;
};

struct InterfaceCounters {
    QString name;
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
};

// The "cpu" line of /proc/stat: user; system + irq + softirq + steal; idle + iowait; nice. Counters the
// kernel does not report (old kernels stop after idle) count as 0. None without a readable "cpu" line.
std::optional<CpuTicks> parseProcStatCpu(QByteArrayView text);

// /proc/meminfo in kB turned into pages: free = MemFree, active = Active, inactive = Inactive,
// wired = Unevictable + SUnreclaim + KernelStack + PageTables, compressor = Zswap (0 when absent),
// total = MemTotal and available = MemAvailable when present.
// None when MemFree, Active or Inactive is missing, or the page size is 0.
std::optional<VmStatistics> parseMeminfo(QByteArrayView text, std::uint64_t pageSize);

// Every interface of /proc/net/dev with its received and sent bytes, loopback included. Lines that do
// not parse are skipped; none when the header is missing.
std::optional<QList<InterfaceCounters>> parseNetDev(QByteArrayView text);

// The received and sent bytes of all interfaces together, as parseNetDev reads them; nothing is
// allocated.
struct NetworkTotals {
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    bool operator==(const NetworkTotals&) const = default;
};
std::optional<NetworkTotals> parseNetDevTotals(QByteArrayView text);

// A whole unsigned decimal number, surrounding white space allowed; none otherwise.
std::optional<std::uint64_t> parseUnsigned(QByteArrayView text);
// A whole signed decimal number, surrounding white space allowed; none otherwise.
std::optional<std::int64_t> parseSigned(QByteArrayView text);

} // namespace tessarine::platform
