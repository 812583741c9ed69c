#pragma once

#include <QMenu>
#include <QPointer>
#include <QWidget>

class QLabel;

class QToolButton;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class MenuBarTimeText;
}

namespace tessarine::widgets::trackers {

class PomodoroCycleRow;
class PomodoroManager;

// The focus timer on the strip: the hourglass, the marks-and-bar row, the time left and a play button,
// each as the settings say. A click starts or pauses (unless the play button is shown, or in the
// configure window's preview); while the phase end's question waits, a click (on the play button too)
// brings that question forward; a right click offers "Set to" a phase and "Reset". A length edit brings a
// stopped timer to the new length.
class PomodoroMenuBarView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kQuestionWaitsToolTip =
        QStringLiteral("The focus timer asks what comes next \u2013 click to answer");

    PomodoroMenuBarView(PomodoroManager& manager, settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                        QWidget* parent = nullptr);

    bool isPreview() const { return m_preview; }
    // 1 in the preview, else the strip's scale.
    double scale() const;

    QLabel* icon() const { return m_icon; }
    PomodoroCycleRow* cycleRow() const { return m_cycleRow; }
    strip::MenuBarTimeText* timeText() const { return m_time; }
    QToolButton* playButton() const { return m_play; }
    // Builds and opens the context menu at a global position.
    QMenu* openContextMenu(const QPoint& globalPosition);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void refreshSymbols();

    PomodoroManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    QLabel* m_icon = nullptr;
    PomodoroCycleRow* m_cycleRow = nullptr;
    strip::MenuBarTimeText* m_time = nullptr;
    QToolButton* m_play = nullptr;
    QPointer<QMenu> m_menu;
};

} // namespace tessarine::widgets::trackers
