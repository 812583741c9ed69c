#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

namespace tessarine::app {

class EmptyStripWindow;
class StatusItem;

// What the running program puts on the screen and how it answers other instances. Created once in
// main after preference migration; the strip, configure window and palette hook in here as they land.
class AppShell : public QObject {
    Q_OBJECT
public:
    // Messages a second `tessarine` forwards to the running one.
    static constexpr const char* kTogglePaletteMessage = "toggle-palette";

    explicit AppShell(QObject* parent = nullptr);
    ~AppShell() override;

    void start();

    EmptyStripWindow* strip() const { return m_strip.get(); }
    StatusItem* statusItem() const { return m_statusItem; }

public slots:
    // A message from another instance. Unknown messages are logged and ignored.
    void handleInstanceMessage(const QByteArray& message);

signals:
    // Another instance was started with --toggle-palette.
    void togglePaletteRequested();

private:
    std::unique_ptr<EmptyStripWindow> m_strip;
    StatusItem* m_statusItem = nullptr;
};

} // namespace tessarine::app
