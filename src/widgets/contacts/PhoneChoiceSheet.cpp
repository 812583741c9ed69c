/*
 * Lists a contact's numbers as flat buttons and reports one outcome, either the picked number or a
 * cancel. A pick and a cancel share the m_answered flag: whichever comes first sets it, and
 * reject() calls the cancel callback only if it was still clear. Both paths close the dialog
 * before calling out, so a callback finds the sheet already dismissed.
 */
#include "widgets/contacts/PhoneChoiceSheet.h"

#include "platform/words/TextUnits.h"
#include "platform/work/WorkerPool.h"
#include "widgets/contacts/ContactFunctions.h"
#include "widgets/contacts/QuickTextAvatarView.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tessarine::widgets::contacts {

PhoneChoiceSheet::PhoneChoiceSheet(PendingPhoneChoice pending, std::function<void(const QString&)> onPick,
                                   std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent), m_pending(std::move(pending)), m_onPick(std::move(onPick)), m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("phoneChoiceSheet"));
    setWindowTitle(QStringLiteral("Choose a number"));
    setModal(true);
    setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    m_title = new QLabel(QStringLiteral("Choose a number for ") + m_pending.displayName, this);
    // The name is contact data, so it is shown literally. Automatic format detection could take a
    // name with tags in it for rich text.
    m_title->setTextFormat(Qt::PlainText);
    QFont headline = m_title->font();
    headline.setWeight(QFont::DemiBold);
    m_title->setFont(headline);
    layout->addWidget(m_title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(160);
    auto* rowsWidget = new QWidget(scroll);
    auto* rows = new QVBoxLayout(rowsWidget);
    rows->setContentsMargins(4, 4, 4, 4);
    rows->setSpacing(2);
    for (qsizetype i = 0; i < m_pending.options.size(); ++i) {
        // A copy, since the click handler below keeps the option beyond this pass of the loop.
        const PhoneOption option = m_pending.options.at(i);
        auto* row = new QPushButton(rowsWidget);
        row->setObjectName(QStringLiteral("phoneChoiceRow:%1").arg(i));
        row->setFlat(true);
        // Push buttons in a dialog are auto-default, so Return could otherwise pick a number the
        // user had not chosen.
        row->setAutoDefault(false);
        row->setCursor(Qt::PointingHandCursor);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(8, 4, 8, 4);
        auto* label = new QLabel(option.label, row);
        label->setTextFormat(Qt::PlainText);
        auto* number = new QLabel(option.normalized, row);
        number->setTextFormat(Qt::PlainText);
        // Disabled only to draw the number in the muted colour; the row button around it stays
        // enabled.
        number->setEnabled(false);
        rowLayout->addWidget(label);
        rowLayout->addStretch(1);
        rowLayout->addWidget(number);
        // A push button's size hint goes by its own text and icon, and this one has neither, so
        // the height for the two labels is set by hand.
        row->setMinimumHeight(28);
        connect(row, &QPushButton::clicked, this, [this, option] {
            // Dismissed first: the answer may close this sheet again through its page.
            m_answered = true;
            accept();
            if (m_onPick)
                m_onPick(option.normalized);
        });
        rows->addWidget(row);
        m_rows.append(row);
    }
    // Takes up the spare height, so that a short list stays at the top.
    rows->addStretch(1);
    scroll->setWidget(rowsWidget);
    layout->addWidget(scroll, 1);

    auto* cancelRow = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("phoneChoiceCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    cancelRow->addWidget(cancel);
    cancelRow->addStretch(1);
    layout->addLayout(cancelRow);
}

void PhoneChoiceSheet::reject()
{
    // Read before the flag is set, so a reject() that follows a pick, or a second reject(), closes
    // the dialog without calling m_onCancel again.
    const bool cancelled = !m_answered;
    m_answered = true;
    QDialog::reject();
    if (cancelled && m_onCancel)
        m_onCancel();
}

} // namespace tessarine::widgets::contacts

#include "moc_PhoneChoiceSheet.cpp"
