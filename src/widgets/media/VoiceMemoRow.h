#pragma once

#include <QDateTime>
#include <QUuid>
#include <QWidget>

namespace tessarine::strip {
class SymbolButton;
} // namespace tessarine::strip

namespace tessarine::widgets::media {

class VoiceMemoManager;

// "5 sec. ago", "3 min. ago", "2 hr. ago", "1 day ago", "3 wk. ago", "2 mo. ago", "1 yr. ago".
QString voiceMemoRelativeDate(const QDateTime& date, const QDateTime& now);

// One memo: play or stop, its length and age, show in the file manager, delete.
class VoiceMemoRow : public QWidget {
    Q_OBJECT
public:
    VoiceMemoRow(VoiceMemoManager& manager, const QUuid& id, double durationSeconds, const QDateTime& createdAt,
                 QWidget* parent = nullptr);
    QUuid id() const { return m_id; }
    strip::SymbolButton* playButton() const { return m_play; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VoiceMemoManager& m_manager;
    QUuid m_id;
    strip::SymbolButton* m_play;
};

} // namespace tessarine::widgets::media
