#pragma once

#include "widgets/trackers/CountdownPanel.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessarine::platform {
class AppActivator;
}

namespace tessarine::widgets::trackers {

// The focus timer's countdown to the next phase: a small titled tool window kept above other windows,
// 280 x 100, with the countdown line and a Cancel button. It is centred on the program's first visible
// window, else on the primary screen, and kept on that screen.
class PhaseCountdownPanel final : public QWidget, public CountdownPanel {
    Q_OBJECT
public:
    static constexpr QSize kContentSize{280, 100};

    PhaseCountdownPanel(const QString& title, const QString& text, QWidget* parent = nullptr);

    // Makes, places and shows a panel, brought to the front through the activator (when given).
    static std::unique_ptr<CountdownPanel> open(const QString& title, const QString& text,
                                                platform::AppActivator* activator);

    QString text() const override;
    void setText(const QString& text) override;
    void close() override;

    QLabel* label() const { return m_label; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Where a panel of this size goes: centred on the first visible window of the program other than
    // itself that the user works in, else on the primary screen's available area; kept on the screen.
    QPoint placement() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace tessarine::widgets::trackers
