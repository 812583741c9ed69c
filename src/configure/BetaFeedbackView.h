#pragma once

#include "configure/BetaFeedback.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tessarine::configure {

struct ConfigureServices;

// The feedback form: message with its word counter, kind, an optional screenshot and e-mail, the
// cooldown line and the send button. Closes itself (emits `dismissed`) after a successful send.
class BetaFeedbackView : public QWidget {
    Q_OBJECT
public:
    // Picks a file to attach; none when cancelled. A file dialog when empty.
    using FilePicker = std::function<std::optional<QString>(QWidget* parent)>;

    BetaFeedbackView(ConfigureServices& services, BetaFeedbackModel::Options options, QWidget* parent = nullptr);

    static BetaFeedbackModel::Options defaultOptions(ConfigureServices& services);
    // Whether the form can reach a feedback service: the configured address (the build's web host or
    // its override in the environment) forms a feedback URL. Asked each time a configure window opens.
    static bool isOffered(ConfigureServices& services);

    BetaFeedbackModel& model() { return *m_model; }
    void setFilePicker(FilePicker picker) { m_filePicker = std::move(picker); }
    // Re-reads the clock; the form does this every second while a cooldown runs.
    void tick();

signals:
    void dismissed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void pickAttachment();

    BetaFeedbackModel* m_model = nullptr;
    FilePicker m_filePicker;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_counter = nullptr;
    QButtonGroup* m_type = nullptr;
    QWidget* m_attachmentRow = nullptr;
    QLabel* m_thumbnail = nullptr;
    qint64 m_shownThumbnail = 0;
    QLabel* m_fileName = nullptr;
    QLabel* m_attachmentState = nullptr;
    QLabel* m_attaching = nullptr;
    QLineEdit* m_email = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_cooldown = nullptr;
    QPushButton* m_send = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace tessarine::configure
