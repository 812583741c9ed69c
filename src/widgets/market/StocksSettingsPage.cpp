/*
 * Hosts the stocks controls edge to edge and requests new quotes from the provider each time the
 * page receives a show event.
 */
#include "widgets/market/StocksSettingsPage.h"

#include "widgets/market/StocksProvider.h"

#include <QVBoxLayout>

namespace tessarine::widgets::market {

StocksSettingsPage::StocksSettingsPage(StocksViewServices services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("stocksSettingsSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_controls = new StocksControls(services, StocksControls::Variant::settingsPage, this);
    layout->addWidget(m_controls);
}

void StocksSettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Forced, so the time since the last fetch is not weighed; a refresh already running is not
    // doubled.
    m_services.provider.fetchQuotes(true);
}

} // namespace tessarine::widgets::market

#include "moc_StocksSettingsPage.cpp"
