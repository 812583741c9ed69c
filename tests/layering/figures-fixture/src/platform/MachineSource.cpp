#include "platform/MachineSource.h"

ProcMachineSource& ProcMachineSource::shared()
{
    static ProcMachineSource source;
    return source;
}

std::optional<Ticks> ProcMachineSource::cpuTicks()
{
    return parseStat(readAll(m_root + QStringLiteral("/stat")));
}

std::optional<Pages> ProcMachineSource::memory()
{
    return parseMeminfo(readAll(QStringLiteral("/proc/meminfo")));
}

// A process's own counters are facts about that process, not figures of the machine.
qint64 ProcessFacts::startTime(int pid)
{
    return parseStart(readAll(m_root + QString::number(pid) + QStringLiteral("/stat")));
}
