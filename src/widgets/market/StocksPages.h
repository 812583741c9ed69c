#pragma once

#include "widgets/market/StocksMenuBarView.h"

#include <QHash>
#include <QLabel>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QVBoxLayout;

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
    QWidget* primaryRow() const { return m_primaryRow; }
    QString primaryPickerLabel() const;
    // The note under "Collapse", shown while collapsed.
    QWidget* collapsedNote() const { return m_collapsedNote; }
    // The preset rows' buttons, by ticker.
    QWidget* presetRow(const QString& ticker) const;
    // What a preset row shows at its trailing edge: "price|change", "loading" or "".
    QString presetTrailing(const QString& ticker) const;
    QString errorText() const;

    QGroupBox* frequencySection() const { return m_frequencySection; }
    QGroupBox* displaySection() const { return m_displaySection; }
    QList<QGroupBox*> presetSections() const { return m_presetSections; }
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
    QList<QGroupBox*> m_presetSections;
    QComboBox* m_frequency = nullptr;
    QWidget* m_collapsedNote = nullptr;
    QWidget* m_primaryRow = nullptr;
    QLabel* m_primaryLabel = nullptr;
    QComboBox* m_primary = nullptr;
    QWidget* m_attribution = nullptr;
    QLabel* m_error = nullptr;
    QHash<QString, QWidget*> m_presetRows;
};

// The stocks widget's main view: the same controls and presets, and a card per quote.
class StocksWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit StocksWidgetView(StocksViewServices services, QWidget* parent = nullptr);
    StocksControls* controls() const { return m_controls; }
    // The cards' tickers in order, or the quote area's text when there are none.
    QStringList cardTickers() const;
    QString quoteAreaText() const { return m_quoteAreaText; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildQuoteArea();

    StocksViewServices m_services;
    StocksControls* m_controls;
    QVBoxLayout* m_quoteArea = nullptr;
    QStringList m_cardTickers;
    QString m_quoteAreaText;
};

} // namespace tessarine::widgets::market
