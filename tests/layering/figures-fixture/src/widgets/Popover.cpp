#include "widgets/Popover.h"

void Popover::showEvent(QShowEvent*)
{
    // Its own reading, over its own period.
    m_cpu = share(m_source->cpuTicks());
}

void Popover::preview()
{
    Sampler sampler(ProcMachineSource::shared());
    sampler.sample();
}

namespace {

int batteryPercent()
{
    return readNumber(QStringLiteral("/sys/class/power_supply/BAT0/capacity"));
}

} // namespace
