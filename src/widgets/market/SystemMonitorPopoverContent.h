#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::widgets::market {

class SystemStatsProvider;
class StatRow;

// The popover: the same figures in full, from the strip's sampler, live while it is shown.
class SystemMonitorPopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 180;

    SystemMonitorPopoverContent(SystemStatsProvider& provider, platform::UserDefaults& defaults,
                                QWidget* parent = nullptr);
    QList<StatRow*> rows() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    SystemStatsProvider& m_provider;
    platform::UserDefaults& m_defaults;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace tessarine::widgets::market
