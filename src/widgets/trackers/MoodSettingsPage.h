#pragma once

#include "widgets/trackers/MoodSettingsRow.h"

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
