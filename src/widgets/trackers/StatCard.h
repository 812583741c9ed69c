#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace tessarine::widgets::trackers {

// A statistic on a dashboard: a small title, the figure (formatted by the caller) and a unit or note,
// on a faint rounded card that spreads over the width it is given.
class StatCard : public QWidget {
    Q_OBJECT
public:
    StatCard(const QString& title, const QString& value, const QString& subtitle, QWidget* parent = nullptr);

    QString title() const;
    QString value() const;
    QString subtitle() const;
    void setTitle(const QString& title);
    void setValue(const QString& value);
    void setSubtitle(const QString& subtitle);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_value;
    QLabel* m_subtitle;
};

} // namespace tessarine::widgets::trackers
