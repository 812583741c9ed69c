#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QVBoxLayout;

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::widgets::market {

class SystemStatsProvider;
class StatRow;

// The popover: the same figures in full, sampled every 2 s while it is shown.
class SystemMonitorPopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 180;

    SystemMonitorPopoverContent(SystemStatsProvider& provider, platform::UserDefaults& defaults,
                                QWidget* parent = nullptr);
    QList<StatRow*> rows() const;
    QTimer* timer() const { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    SystemStatsProvider& m_provider;
    platform::UserDefaults& m_defaults;
    QVBoxLayout* m_rows = nullptr;
    QPointer<QTimer> m_timer;
};

} // namespace tessarine::widgets::market
