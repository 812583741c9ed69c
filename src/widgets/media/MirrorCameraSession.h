#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QVideoSink;

namespace tessarine::widgets::media {

// The camera permission as the views know it. Linux has no prompt: a camera the user may open counts
// as authorised, and a device node they may not open as denied.
enum class CameraAuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

// Why a start failed, with the texts the popover shows.
enum class MirrorCameraError { noDevice, cannotAddInput };
QString mirrorCameraErrorText(MirrorCameraError error);

// The default camera, delivering frames to a video sink.
class CameraBackend {
public:
    virtual ~CameraBackend() = default;
    virtual CameraAuthorizationStatus authorizationStatus() = 0;
    // Configures the default camera if it is not yet, and starts it. The error's text on failure.
    virtual std::optional<QString> start(QVideoSink* sink) = 0;
    // Stops capture and lets the camera go, so the next start picks up the default camera afresh.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// The camera on Qt Multimedia. `deviceDirectory` is where the video device nodes live (tests point it
// at a folder of their own).
std::unique_ptr<CameraBackend> makeQtCameraBackend(const QString& deviceDirectory = QStringLiteral("/dev"));

// The video device nodes' permission: authorised when there is none (a start then reports that no
// camera was found) or when one may be opened for reading and writing; denied when none may.
CameraAuthorizationStatus cameraAuthorizationFromDevices(const QString& deviceDirectory);

// Everything about the camera for the mirror's preview: it runs only while the preview is on screen.
class MirrorCameraSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(int authorizationStatus READ authorizationStatusValue NOTIFY authorizationStatusChanged)
    Q_PROPERTY(QString setupError READ setupErrorText NOTIFY setupErrorChanged)
public:
    explicit MirrorCameraSession(std::unique_ptr<CameraBackend> backend, QObject* parent = nullptr);
    ~MirrorCameraSession() override;

    static MirrorCameraSession& shared();

    CameraAuthorizationStatus authorizationStatus() const { return m_authorizationStatus; }
    int authorizationStatusValue() const { return int(m_authorizationStatus); }
    void setAuthorizationStatus(CameraAuthorizationStatus status);
    std::optional<QString> setupError() const { return m_setupError; }
    QString setupErrorText() const { return m_setupError.value_or(QString()); }

    // Reads the permission again; true when capture may start.
    bool requestAccessIfNeeded();
    // Clears the error, checks the permission and starts capture on the next turn of the event loop.
    // A stop in between cancels it, so a preview that closed at once never turns the camera on.
    void startCapture();
    void stopCapture();
    // Re-reads the backend's permission (the popover does this when it comes on screen).
    void refreshAuthorizationStatus();

    bool isRunning() const { return m_backend->isRunning(); }
    // Where frames arrive while capture runs.
    QVideoSink* videoSink() const { return m_sink; }
    CameraBackend& backend() { return *m_backend; }

signals:
    void authorizationStatusChanged();
    void setupErrorChanged();
    // Capture started or stopped.
    void runningChanged();

private:
    void setSetupError(const std::optional<QString>& error);

    std::unique_ptr<CameraBackend> m_backend;
    QVideoSink* m_sink;
    CameraAuthorizationStatus m_authorizationStatus;
    std::optional<QString> m_setupError;
    quint64 m_generation = 0;
};

} // namespace tessarine::widgets::media
