#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QTimer;

namespace tessarine::strip {

// The short text a widget flashes on the strip. A newer message replaces the shown one at once and
// cancels its clearing, so only the latest message's time counts.
class TessarineNotificationManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    Q_PROPERTY(QString sourceWidgetId READ sourceWidgetIdText NOTIFY sourceWidgetIdChanged)

public:
    explicit TessarineNotificationManager(QObject* parent = nullptr);
    ~TessarineNotificationManager() override;

    static TessarineNotificationManager& shared();

    std::optional<QString> message() const { return m_message; }
    std::optional<QString> sourceWidgetId() const { return m_sourceWidgetId; }
    bool hasMessage() const { return m_message.has_value(); }
    // True from a show until its message is cleared.
    bool isClearPending() const;

    // Shows `message` and clears it `seconds` later; 0 or less clears at the next turn of the event loop.
    void show(const QString& message, const std::optional<QString>& sourceWidgetId, double seconds);

signals:
    void messageChanged();
    void sourceWidgetIdChanged();

private:
    QString messageText() const { return m_message.value_or(QString()); }
    QString sourceWidgetIdText() const { return m_sourceWidgetId.value_or(QString()); }
    void setMessage(const std::optional<QString>& message, const std::optional<QString>& sourceWidgetId);

    std::optional<QString> m_message;
    std::optional<QString> m_sourceWidgetId;
    QTimer* m_clearTimer;
};

} // namespace tessarine::strip
