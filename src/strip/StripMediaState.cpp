/*
 * Keeps one program-wide media state in a weak pointer and signals each time it is set through a
 * permanent announcer, to which listeners can connect before a state exists.
 */
#include "strip/StripMediaState.h"

#include <QPointer>

namespace tessarine::strip {

namespace {

// Emits programSet; it implements nothing else.
class MediaStateAnnouncer final : public StripMediaState {
public:
    std::optional<QString> videoPageTitle() const override { return std::nullopt; }
    bool videoPlaying() const override { return false; }
    bool musicHasContent() const override { return false; }
    int upNextTrackCount() const override { return 0; }
    void restartMusicPolling() override {}
};

// Turns null by itself when the state it points to is destroyed.
QPointer<StripMediaState>& programState()
{
    static QPointer<StripMediaState> state;
    return state;
}

} // namespace

StripMediaState* StripMediaState::program()
{
    return programState();
}

void StripMediaState::setProgram(StripMediaState* state)
{
    // Stored before the signal, so a slot that calls program() already gets the new state.
    programState() = state;
    emit announcer()->programSet();
}

StripMediaState* StripMediaState::announcer()
{
    static auto* announcer = new MediaStateAnnouncer;
    return announcer;
}

} // namespace tessarine::strip

#include "moc_StripMediaState.cpp"
