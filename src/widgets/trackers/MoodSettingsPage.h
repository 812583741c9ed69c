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

class MoodIconView;

// Chooses a mood's icon among the mood images, or asks for a picture file; changes nothing itself.
class MoodIconPickerView : public QWidget {
    Q_OBJECT
public:
    MoodIconPickerView(const Mood& mood, const QStringList& assetIcons, std::function<void(const QString&)> onSelectAsset,
                       std::function<void()> onSelectCustomImage, std::function<void()> onDismiss, QWidget* parent = nullptr);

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

// The open-file dialog for a mood picture: PNG, JPEG or ICNS, starting in the Pictures folder.
QFileDialog* makeMoodIconDialog(QWidget* parent);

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

// The mood page: the list of moods to pick from, with its icon picker.
class MoodSettingsPage : public QWidget {
    Q_OBJECT
public:
    // Asks the user for a picture file and hands its path on (not called when the user cancels).
    using FileChooser = std::function<void(QWidget* parent, std::function<void(const QString&)> chosen)>;

    MoodSettingsPage(MoodManager& manager, std::function<double()> menuBarScale, QWidget* parent = nullptr);

    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    void addNewMood();
    void presentIconPicker(const Mood& mood);
    void applyAssetIcon(const QString& asset, const Mood& mood);
    void chooseCustomImage(const Mood& mood);
    void dismissIconPicker();

    bool showIconPicker() const { return m_picker != nullptr; }
    std::optional<Mood> iconPickerMood() const { return m_pickerMood; }
    MoodIconPickerView* picker() const;
    QList<MoodSettingsRow*> rows() const { return m_rows; }
    QLabel* emptyText() const { return m_empty; }

private:
    void refresh();

    MoodManager& m_manager;
    std::function<double()> m_scale;
    FileChooser m_chooseFile;
    QVBoxLayout* m_rowsLayout = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_list = nullptr;
    QList<MoodSettingsRow*> m_rows;
    QFrame* m_picker = nullptr;
    std::optional<Mood> m_pickerMood;
};

} // namespace tessarine::widgets::trackers
