#pragma once

#include "configure/ConfigureServices.h"

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace tessarine::configure {

// The strip settings page: separators, spacing, strip style and background, magnify on hover, auto
// hide, position, offsets and scale, plus an update notice when the status feed announces a newer
// version. Every control writes the settings store or the separator settings at once.
class SeparatorSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SeparatorSettingsView(ConfigureServices& services, QWidget* parent = nullptr);

    // The scale as a whole percentage, halves away from zero ("125%").
    static QString scaleText(double scale);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeSegments(const QString& objectName, const QStringList& titles, QButtonGroup** group);
    QWidget* makeOffsetRow(const QString& label, const char* property, int extent, const QString& toolTip);
    void refresh();
    void refreshUpdateNotice();

    ConfigureServices& m_services;
    QGroupBox* m_updateSection = nullptr;
    QLabel* m_updateTitle = nullptr;
    QLabel* m_updateSubtitle = nullptr;
    QWidget* m_separatorStyleRow = nullptr;
    QButtonGroup* m_separatorStyle = nullptr;
    QButtonGroup* m_stripStyle = nullptr;
    QButtonGroup* m_position = nullptr;
    QWidget* m_dockPaddingRow = nullptr;
    QWidget* m_showBackground = nullptr;
    QWidget* m_useSystem = nullptr;
    QWidget* m_colorRow = nullptr;
    QWidget* m_perWidget = nullptr;
    QWidget* m_cornerRadiusRow = nullptr;
};

} // namespace tessarine::configure
