/*
 * Declares an interface for machine readings and an implementation reached through one shared
 * instance. Both readings are optional, so a caller must handle a missing value.
 */
#pragma once

class MachineSource {
public:
    virtual ~MachineSource() = default;
    virtual std::optional<Ticks> cpuTicks() = 0;
    virtual std::optional<Pages> memory() = 0;
};

class ProcMachineSource final : public MachineSource {
public:
    static ProcMachineSource& shared();
    std::optional<Ticks> cpuTicks() override;
    std::optional<Pages> memory() override;
};
