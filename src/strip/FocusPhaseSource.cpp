/*
 * Keeps one lasting phase object in front of whichever source is provided, so listeners connect
 * once and stay connected when the source is swapped. `provide` hands the source to that object,
 * which relays its signals and answers reads from it, or with false while there is none.
 */
#include "strip/FocusPhaseSource.h"

#include <QPointer>

namespace tessarine::strip {

namespace {

// Forwards to the provided source, and announces every value as changed when one is provided.
class ProgramFocusPhase final : public FocusPhaseSource {
public:
    bool isRunning() const override { return m_source && m_source->isRunning(); }
    bool isBreak() const override { return m_source && m_source->isBreak(); }
    bool isLongBreak() const override { return m_source && m_source->isLongBreak(); }

    void follow(FocusPhaseSource* source)
    {
        if (m_source)
            disconnect(m_source, nullptr, this, nullptr);
        m_source = source;
        if (source) {
            connect(source, &FocusPhaseSource::isRunningChanged, this, &FocusPhaseSource::isRunningChanged);
            connect(source, &FocusPhaseSource::isBreakChanged, this, &FocusPhaseSource::isBreakChanged);
            connect(source, &FocusPhaseSource::isLongBreakChanged, this, &FocusPhaseSource::isLongBreakChanged);
        }
        // Sent after the new source is in place, so a listener that reads back gets its values.
        emit isBreakChanged();
        emit isLongBreakChanged();
        emit isRunningChanged();
    }

private:
    QPointer<FocusPhaseSource> m_source;
};

ProgramFocusPhase& programPhase()
{
    // Never deleted, so the reference stays valid until the process ends.
    static auto* phase = new ProgramFocusPhase;
    return *phase;
}

} // namespace

FocusPhaseSource& FocusPhaseSource::program()
{
    return programPhase();
}

void FocusPhaseSource::provide(FocusPhaseSource* source)
{
    programPhase().follow(source);
}

} // namespace tessarine::strip

#include "moc_FocusPhaseSource.cpp"
