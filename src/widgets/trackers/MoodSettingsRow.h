#pragma once

#include "widgets/trackers/MoodIconPickerView.h"

#include "widgets/trackers/MoodManager.h"

#include <QFrame>
#include <QWidget>

#include <functional>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tessarine::widgets::trackers {

class MoodIconView;

// A mood's settings: its icon (a click opens the picker), its name, the way back from a picture of its
// own, and delete.
class MoodSettingsRow : public QWidget {
    Q_OBJECT
public:
    MoodSettingsRow(const Mood& mood, MoodManager& manager, double scale, std::function<void(const Mood&)> onIconTap,
                    QWidget* parent = nullptr);

    const Mood& mood() const { return m_mood; }
    void setMood(const Mood& mood);
    QPushButton* iconButton() const { return m_iconButton; }
    QLineEdit* nameField() const { return m_name; }
    QToolButton* useDefaultIconButton() const { return m_revert; }
    QToolButton* deleteButton() const { return m_delete; }

private:
    Mood m_mood;
    MoodManager& m_manager;
    QPushButton* m_iconButton = nullptr;
    MoodIconView* m_icon = nullptr;
    QLineEdit* m_name = nullptr;
    QToolButton* m_revert = nullptr;
    QToolButton* m_delete = nullptr;
};

} // namespace tessarine::widgets::trackers
