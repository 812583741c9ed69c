#pragma once

#include <QString>
#include <QWidget>

class QMimeData;

namespace tessarine::widgets::team {

class JiraManager;

// A status column's card area, the drop target for cards (any plain text, taken as an issue key).
class JiraBoardDropArea : public QWidget {
    Q_OBJECT
public:
    JiraBoardDropArea(JiraManager& manager, const QString& statusName, QWidget* parent = nullptr);
    const QString& statusName() const { return m_statusName; }
    // Starts the move for the first text item and reports the drop as accepted at once; without
    // text the drop is refused and nothing happens.
    bool acceptDrop(const QMimeData* data);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    JiraManager& m_manager;
    QString m_statusName;
};

} // namespace tessarine::widgets::team
