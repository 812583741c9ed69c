#pragma once

#include "widgets/desk/QuickSettingsStore.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QFileDialog;
class QLabel;
class QPushButton;

namespace tessarine::widgets::desk {

// The quick controls' page: which controls the strip shows, and the desktop-clutter cover's options.
class QuickSettingsWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit QuickSettingsWidgetView(QuickSettingsStore& store, QWidget* parent = nullptr);

    QCheckBox* toggle(QuickSettingType type) const { return m_toggles.value(type); }
    QLabel* pathLabel() const { return m_path; }
    QPushButton* clearButton() const { return m_clear; }
    // Opens the picture chooser (a child of the page); choosing a file sets the cover picture.
    QFileDialog* chooseCustomWallpaper();

private:
    void showPath();

    QuickSettingsStore& m_store;
    QHash<QuickSettingType, QCheckBox*> m_toggles;
    QLabel* m_path = nullptr;
    QPushButton* m_clear = nullptr;
};

} // namespace tessarine::widgets::desk
