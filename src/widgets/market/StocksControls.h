#pragma once

#include "widgets/market/StocksViewServices.h"

#include <QHash>
#include <QLabel>
#include <QWidget>

class QComboBox;
class QGroupBox;

namespace tessarine::widgets::market {

// What both stocks pages show: the update frequency, the display settings, the four preset lists and
// the attribution and error texts. The configure page and the main view differ only in a few texts,
// in where the primary ticker falls back to, and in the summary cards the main view adds.
class StocksControls : public QWidget {
    Q_OBJECT
public:
    enum class Variant { settingsPage, mainView };

    StocksControls(StocksViewServices services, Variant variant, QWidget* parent = nullptr);

    QComboBox* updateFrequencyPicker() const { return m_frequency; }
    QComboBox* primaryPicker() const { return m_primary; }
    QString primaryPickerLabel() const;
    // The note under "Collapse", shown while collapsed.
    QWidget* collapsedNote() const { return m_collapsedNote; }
    // The preset rows' buttons, by ticker.
    QWidget* presetRow(const QString& ticker) const;
    // What a preset row shows at its trailing edge: "price|change", "loading" or "".
    QString presetTrailing(const QString& ticker) const;
    QString errorText() const;
    QGroupBox* frequencySection() const { return m_frequencySection; }
    QWidget* attribution() const { return m_attribution; }
    QWidget* errorLabel() const { return m_error; }

    static QString attributionText();

private:
    void refreshPrimaryPicker();
    void refreshPresetRows();
    void refreshError();
    void onStocksChanged();
    void togglePreset(const QString& ticker);

    StocksViewServices m_services;
    Variant m_variant;
    QGroupBox* m_frequencySection = nullptr;
    QGroupBox* m_displaySection = nullptr;
    QComboBox* m_frequency = nullptr;
    QWidget* m_collapsedNote = nullptr;
    QWidget* m_primaryRow = nullptr;
    QLabel* m_primaryLabel = nullptr;
    QComboBox* m_primary = nullptr;
    QWidget* m_attribution = nullptr;
    QLabel* m_error = nullptr;
    QHash<QString, QWidget*> m_presetRows;
};

} // namespace tessarine::widgets::market
