#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QHBoxLayout;
class QTimer;
class QVBoxLayout;

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::market {

class SystemStatsProvider;

// The system monitor's seven stored settings, read with the same defaults by every view.
namespace systemmonitor {
inline const QString kShowCpuKey = QStringLiteral("tessarine_systemmonitor_show_cpu");
inline const QString kShowRamKey = QStringLiteral("tessarine_systemmonitor_show_ram");
inline const QString kShowDownloadKey = QStringLiteral("tessarine_systemmonitor_show_download");
inline const QString kShowUploadKey = QStringLiteral("tessarine_systemmonitor_show_upload");
inline const QString kShowThermalKey = QStringLiteral("tessarine_systemmonitor_show_thermal");
inline const QString kSeparatorsKey = QStringLiteral("tessarine_systemmonitor_separators");
inline const QString kSeparatorStyleKey = QStringLiteral("tessarine_systemmonitor_separator_style");
inline const QString kDefaultSeparatorStyle = QStringLiteral("line");
// The five show flags, in the order of the cells.
const QStringList& metricKeys();
} // namespace systemmonitor

struct SystemMonitorSettings {
    bool showCpu = true;
    bool showRam = true;
    bool showDownload = true;
    bool showUpload = true;
    bool showThermal = true;
    bool separatorsEnabled = true;
    QString separatorStyleRaw = systemmonitor::kDefaultSeparatorStyle;

    static SystemMonitorSettings load(const platform::UserDefaults& defaults);
    int enabledMetricCount() const;
};

// The instances the system monitor's views read; tests build them on isolated ones.
struct SystemMonitorViewServices {
    SystemStatsProvider& provider;
    platform::UserDefaults& defaults;
    settings::WidgetSettingsStore& store;
};

// One figure of the strip item: a small label over its value. A template, drawn invisibly, keeps the
// cell at least as wide as two digits while the value changes.
class MetricCell : public QWidget {
    Q_OBJECT
public:
    MetricCell(QString label, QString value, QString templateText, double scale, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    void setValue(const QString& value);
    QString templateText() const { return m_template; }
    double valuePixelSize() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_value;
    QString m_template;
    double m_scale;
};

// A mark between two cells: a 1 x 12 line, a bullet or an 8-wide space.
class MetricSeparator : public QWidget {
    Q_OBJECT
public:
    MetricSeparator(QString identity, QString styleRaw, double scale, QWidget* parent = nullptr);
    QString identity() const { return objectName(); }
    // "line", "bullet" or "space": what is drawn (any other stored style draws as a line).
    QString drawnStyle() const { return m_style; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_style;
    double m_scale;
};

// The system monitor's strip item: up to five figures side by side, with separators between them,
// and a popover with the same figures in full. On the strip it samples every 2 s while shown.
class SystemMonitorMenuBarView : public QWidget {
    Q_OBJECT
public:
    SystemMonitorMenuBarView(SystemMonitorViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);
    ~SystemMonitorMenuBarView() override;

    double scale() const;
    int rowSpacing() const;
    QList<MetricCell*> cells() const;
    QList<MetricSeparator*> separators() const;
    // The ids of the row's pieces in order: cell labels, separator identities, or "fallback".
    QStringList pieceIds() const;

    bool showPopover() const { return m_showPopover; }
    void setShowPopover(bool show);
    void togglePopover() { setShowPopover(!m_showPopover); }
    QWidget* popover() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void refreshValues();
    void updatePopover();

    SystemMonitorViewServices m_services;
    bool m_preview;
    bool m_showPopover = false;
    QString m_structure;
    QHBoxLayout* m_row = nullptr;
    QList<QWidget*> m_pieces;
    strip::PopoverAnchor* m_anchor = nullptr;
};

// One row of the popover: symbol, label, and the value at the trailing edge.
class StatRow : public QWidget {
    Q_OBJECT
public:
    StatRow(QString label, QString value, QString icon, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    QString icon() const { return m_icon; }

private:
    QString m_label;
    QString m_value;
    QString m_icon;
};

// The popover: the same figures in full, sampled every 2 s while it is shown.
class SystemMonitorPopoverContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 180;

    SystemMonitorPopoverContent(SystemStatsProvider& provider, platform::UserDefaults& defaults, QWidget* parent = nullptr);
    QList<StatRow*> rows() const;
    QTimer* timer() const { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();

    SystemStatsProvider& m_provider;
    platform::UserDefaults& m_defaults;
    QVBoxLayout* m_rows = nullptr;
    QPointer<QTimer> m_timer;
};

} // namespace tessarine::widgets::market
