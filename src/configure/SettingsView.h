#pragma once

#include "configure/ConfigureServices.h"
#include "configure/PreviewStrip.h"

#include <QPointer>
#include <QWidget>

#include <memory>

#include <QDialog>
class QSplitter;

namespace tessarine::platform {
class ObserverToken;
}

namespace tessarine::configure {

class BetaFeedbackView;
class ConfigureSelection;
class FocusGroupAndWidgetListPanel;
class MenuBarPreviewSection;
class WidgetSettingsPanel;

// The configure window's whole content: the toolbar with "Beta Feedback", the strip preview, and below
// it the sidebar beside the page for the current selection.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLeftPanelWidthKey = QStringLiteral("configure.leftPanelWidth");
    static constexpr double kDefaultLeftPanelWidth = 212;
    static constexpr double kMinLeftPanelWidth = 200;

    SettingsView(ConfigureServices& services, std::function<bool()> menuBarIsDark = {}, QWidget* parent = nullptr,
                 PreviewStrip::Build previewBuild = PreviewStrip::Build::atOnce);
    ~SettingsView() override;

    ConfigureSelection& selection() { return *m_selection; }
    // The group the preview shows: the edited (else active) group with focus groups on, else the first.
    QString effectiveFocusGroupId() const;
    double leftPanelWidth() const { return m_leftPanelWidth; }

    MenuBarPreviewSection* preview() const { return m_preview; }
    FocusGroupAndWidgetListPanel* sidebar() const { return m_sidebar; }
    WidgetSettingsPanel* panel() const { return m_panel; }
    QSplitter* splitter() const { return m_splitter; }

    // Opens a new feedback form as a window-modal sheet; the open one when it is still shown.
    QDialog* openFeedbackSheet();
    QDialog* feedbackSheet() const { return m_feedbackSheet; }
    // How a sheet's form is configured (tests point it at a loopback server).
    std::function<void(BetaFeedbackView&)> configureFeedbackForm;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updatePreviewGroup();
    void keepEditedGroupValid();

    ConfigureServices& m_services;
    ConfigureSelection* m_selection = nullptr;
    MenuBarPreviewSection* m_preview = nullptr;
    QSplitter* m_splitter = nullptr;
    FocusGroupAndWidgetListPanel* m_sidebar = nullptr;
    WidgetSettingsPanel* m_panel = nullptr;
    double m_leftPanelWidth = kDefaultLeftPanelWidth;
    qsizetype m_groupCount = 0;
    QPointer<QDialog> m_feedbackSheet;
    std::unique_ptr<platform::ObserverToken> m_selectToken;
    std::unique_ptr<platform::ObserverToken> m_appearToken;
};

} // namespace tessarine::configure
