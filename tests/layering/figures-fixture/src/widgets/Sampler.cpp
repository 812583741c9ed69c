/*
 * Copies CPU and memory readings from a source into members; Module builds its sampler on first
 * request and returns the same one afterwards.
 */
#include "widgets/Sampler.h"

void Sampler::sample()
{
    m_cpu = share(m_source.cpuTicks());
    m_memory = m_source.memory();
}

Sampler& Module::sampler()
{
    if (!m_sampler)
        m_sampler = std::make_unique<Sampler>(ProcMachineSource::shared());
    return *m_sampler;
}
