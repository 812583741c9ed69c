/*
 * Runs the camera for the mirror preview and reports permission, errors and running state by
 * signals. A start reads the permission first and, if allowed, queues the backend's start; its
 * outcome lands in the setup error. A stop acts at once and also voids a queued start through a
 * generation counter. The Qt backend creates its camera object on start and destroys it on stop or
 * failure, while its capture session stays.
 */
#include "widgets/media/MirrorCameraSession.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDir>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoSink>

#include <unistd.h>

namespace tessarine::widgets::media {

QString mirrorCameraErrorText(MirrorCameraError error)
{
    switch (error) {
    case MirrorCameraError::noDevice:
        return QStringLiteral("No camera was found.");
    case MirrorCameraError::cannotAddInput:
        return QStringLiteral("Could not open the camera.");
    }
    return {};
}

CameraAuthorizationStatus cameraAuthorizationFromDevices(const QString& deviceDirectory)
{
    // Qt lists device nodes under System and ordinary files under Files, so a folder of plain
    // files can stand in for the real one.
    const QStringList nodes = QDir(deviceDirectory).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    if (nodes.isEmpty())
        return CameraAuthorizationStatus::authorized;
    for (const QString& node : nodes) {
        const QByteArray path = QDir(deviceDirectory).filePath(node).toLocal8Bit();
        // One usable node is enough: with video0 refused and video1 open for reading and writing,
        // the answer is authorized.
        if (::access(path.constData(), R_OK | W_OK) == 0)
            return CameraAuthorizationStatus::authorized;
    }
    return CameraAuthorizationStatus::denied;
}

namespace {

class QtCameraBackend final : public CameraBackend {
public:
    explicit QtCameraBackend(QString deviceDirectory) : m_deviceDirectory(std::move(deviceDirectory)) {}

    CameraAuthorizationStatus authorizationStatus() override
    {
        return cameraAuthorizationFromDevices(m_deviceDirectory);
    }

    std::optional<QString> start(QVideoSink* sink) override
    {
        if (!m_camera) {
            const QCameraDevice device = QMediaDevices::defaultVideoInput();
            if (device.isNull())
                return mirrorCameraErrorText(MirrorCameraError::noDevice);
            m_camera = std::make_unique<QCamera>(device);
            // A camera that fails on creation is dropped before the capture session sees it, so
            // the next start looks up the device again.
            if (m_camera->error() != QCamera::NoError) {
                m_camera.reset();
                return mirrorCameraErrorText(MirrorCameraError::cannotAddInput);
            }
            m_session.setCamera(m_camera.get());
            m_session.setVideoSink(sink);
        }
        if (!m_camera->isActive())
            m_camera->start();
        if (m_camera->error() != QCamera::NoError) {
            // Copied before stop(), which destroys the camera that holds the text.
            const QString message = m_camera->errorString();
            stop();
            return message.isEmpty() ? mirrorCameraErrorText(MirrorCameraError::cannotAddInput) : message;
        }
        return std::nullopt;
    }

    void stop() override
    {
        if (!m_camera)
            return;
        m_camera->stop();
        // Detached before the camera is deleted, so the capture session is not left pointing to
        // it.
        m_session.setCamera(nullptr);
        m_camera.reset();
    }

    bool isRunning() const override { return m_camera && m_camera->isActive(); }

private:
    QString m_deviceDirectory;
    QMediaCaptureSession m_session;
    std::unique_ptr<QCamera> m_camera;
};

} // namespace

std::unique_ptr<CameraBackend> makeQtCameraBackend(const QString& deviceDirectory)
{
    return std::make_unique<QtCameraBackend>(deviceDirectory);
}

// The permission is read through m_backend, as the parameter has been moved from by then; this
// relies on m_backend being declared before m_authorizationStatus. The sink is a child of this
// object, so it is deleted after the backend that feeds it.
MirrorCameraSession::MirrorCameraSession(std::unique_ptr<CameraBackend> backend, QObject* parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_sink(new QVideoSink(this))
    , m_authorizationStatus(m_backend->authorizationStatus())
{
}

MirrorCameraSession::~MirrorCameraSession()
{
    m_backend->stop();
}

MirrorCameraSession& MirrorCameraSession::shared()
{
    static auto* instance = new MirrorCameraSession(makeQtCameraBackend());
    return *instance;
}

void MirrorCameraSession::setAuthorizationStatus(CameraAuthorizationStatus status)
{
    if (m_authorizationStatus == status)
        return;
    m_authorizationStatus = status;
    emit authorizationStatusChanged();
}

void MirrorCameraSession::refreshAuthorizationStatus()
{
    setAuthorizationStatus(m_backend->authorizationStatus());
}

void MirrorCameraSession::setSetupError(const std::optional<QString>& error)
{
    if (m_setupError == error)
        return;
    m_setupError = error;
    emit setupErrorChanged();
}

bool MirrorCameraSession::requestAccessIfNeeded()
{
    refreshAuthorizationStatus();
    return m_authorizationStatus == CameraAuthorizationStatus::authorized;
}

void MirrorCameraSession::startCapture()
{
    setSetupError(std::nullopt);
    if (!requestAccessIfNeeded())
        return;
    // Remembers which stop this start follows. If it is queued at generation 0 and stopCapture()
    // then makes it 1, the queued call finds 0 against 1 and leaves the camera off.
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_generation)
            return;
        const std::optional<QString> error = m_backend->start(m_sink);
        // Set before runningChanged, so a listener to that signal already finds this attempt's
        // result.
        setSetupError(error);
        emit runningChanged();
    });
}

void MirrorCameraSession::stopCapture()
{
    ++m_generation;
    // Read before the stop, after which it would be false; stopping an idle camera thus sends no
    // signal.
    const bool wasRunning = m_backend->isRunning();
    m_backend->stop();
    if (wasRunning)
        emit runningChanged();
}

} // namespace tessarine::widgets::media

#include "moc_MirrorCameraSession.cpp"
