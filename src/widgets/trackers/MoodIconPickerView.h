#pragma once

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

// The open-file dialog for a mood picture: PNG, JPEG or ICNS, starting in the Pictures folder.
QFileDialog* makeMoodIconDialog(QWidget* parent);

// Chooses a mood's icon among the mood images, or asks for a picture file; changes nothing itself.
class MoodIconPickerView : public QWidget {
    Q_OBJECT
public:
    MoodIconPickerView(const Mood& mood, const QStringList& assetIcons,
                       std::function<void(const QString&)> onSelectAsset, std::function<void()> onSelectCustomImage,
                       std::function<void()> onDismiss, QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    QList<QPushButton*> assetButtons() const { return m_assets; }
    QPushButton* chooseImageButton() const { return m_choose; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLabel* m_title = nullptr;
    QList<QPushButton*> m_assets;
    QPushButton* m_choose = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace tessarine::widgets::trackers
