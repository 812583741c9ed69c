/*
 * Builds a form with a stepper for the memo limit and a button that deletes all memos. The stepper
 * works on the setting's own model, while the button calls the manager, whose memosChanged signal
 * then decides whether the button still shows.
 */
#include "widgets/media/VoiceMemoSettingsPage.h"

#include "widgets/media/VoiceMemoManager.h"
#include "widgets/media/VoiceMemoSettings.h"

#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarine::widgets::media {

VoiceMemoSettingsPage::VoiceMemoSettingsPage(settings::WidgetSettingsStore& store, VoiceMemoManager& manager,
                                             QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("voiceMemoSettingsView"));
    auto* layout = new QVBoxLayout(this);
    QGroupBox* storage = settings::makeSection(QStringLiteral("Storage"), this);
    // The stepper's bounds of 5 and 50 repeat the range declared with maxCount, so a change to one
    // needs the same change in the other.
    settings::addRow(storage, settings::makeStepperRow(
                                  QString(), QStringLiteral("Max memos kept"), voiceMemoSettings::maxCount.model(store),
                                  "value", 5, 50, 1, [](qint64 value) { return QString::number(value); }, storage));
    layout->addWidget(storage);
    QGroupBox* manage = settings::makeSection(QStringLiteral("Manage"), this);
    m_deleteAll = new QPushButton(QStringLiteral("Delete all voice memos"), manage);
    m_deleteAll->setObjectName(QStringLiteral("voiceMemoDeleteAll"));
    QPalette red = m_deleteAll->palette();
    red.setColor(QPalette::ButtonText, QColor(255, 59, 48));
    m_deleteAll->setPalette(red);
    settings::addRow(manage, m_deleteAll);
    layout->addWidget(manage);
    layout->addStretch(1);
    connect(m_deleteAll, &QPushButton::clicked, &manager, [&manager] { manager.deleteAllMemos(); });
    // Hides the button while there is nothing to delete. The direct call below sets the first
    // state, since the signal reports later changes only.
    auto refresh = [this, &manager] { m_deleteAll->setVisible(!manager.memos().isEmpty()); };
    connect(&manager, &VoiceMemoManager::memosChanged, this, refresh);
    refresh();
}

} // namespace tessarine::widgets::media

#include "moc_VoiceMemoSettingsPage.cpp"
