/*
 * Drives gcr's mock password prompter on the session bus, so a test can settle beforehand how the
 * next prompt ends. The constructor resolves the library's functions through loadApi() and starts
 * the prompter, keeping the bus name it returns or the reason it failed. The answering methods set
 * a delay and then the expected outcome; without a running prompter they do nothing, and the
 * queries say false.
 */
#include "support/StandInPrompter.h"

#include <dlfcn.h>

namespace tessarine::testing {

// gcr's mock prompter, from the library the keyring daemon itself uses; looked up at run time, so the
// test kit needs no development files for it.
struct StandInPrompter::Api {
    const char* (*start)() = nullptr;
    void (*stop)() = nullptr;
    void (*setDelayMsec)(unsigned int) = nullptr;
    void (*expectPasswordOk)(const char* password, const char* firstPropertyName, ...) = nullptr;
    void (*expectPasswordCancel)() = nullptr;
    int (*isPrompting)() = nullptr;
    int (*isExpecting)() = nullptr;
};

StandInPrompter::StandInPrompter()
{
    m_api = loadApi(&m_error);
    if (!m_api)
        return;
    const char* name = m_api->start();
    if (!name) {
        m_error = QStringLiteral("the mock prompter did not register on the session bus");
        return;
    }
    m_busName = QString::fromUtf8(name);
}

StandInPrompter::~StandInPrompter()
{
    if (m_api && isRunning())
        m_api->stop();
}

void StandInPrompter::answerNextWith(const QByteArray& password, std::chrono::milliseconds delay)
{
    if (!m_api || !isRunning())
        return;
    m_api->setDelayMsec(static_cast<unsigned int>(delay.count()));
    // The null ends the variadic list of property names, so no property of the prompt is named.
    // The password goes over as a C string, which ends at its first zero byte.
    m_api->expectPasswordOk(password.constData(), nullptr);
}

void StandInPrompter::dismissNextAfter(std::chrono::milliseconds delay)
{
    if (!m_api || !isRunning())
        return;
    m_api->setDelayMsec(static_cast<unsigned int>(delay.count()));
    m_api->expectPasswordCancel();
}

bool StandInPrompter::isPrompting() const
{
    return m_api && isRunning() && m_api->isPrompting() != 0;
}

bool StandInPrompter::isExpecting() const
{
    return m_api && isRunning() && m_api->isExpecting() != 0;
}

namespace {

template <typename Function>
bool bind(void* library, const char* name, Function& slot)
{
    // Function is deduced from the slot, so each address takes the type its Api field declares.
    slot = reinterpret_cast<Function>(::dlsym(library, name));
    return slot != nullptr;
}

} // namespace

const StandInPrompter::Api* StandInPrompter::loadApi(QString* error)
{
    static StandInPrompter::Api api;
    static QString failure;
    // Runs once per process, on the first call; later prompters share the same table, or the same
    // failure without another try at loading.
    static const bool loaded = [] {
        // Kept for the life of the process: the prompter's thread runs its code until then.
        void* library = ::dlopen("libgcr-base-3.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!library) {
            failure = QStringLiteral("libgcr-base-3.so.1 (gnome-keyring's prompt library) could not be loaded: %1")
                          .arg(QString::fromLocal8Bit(::dlerror()));
            return false;
        }
        // Stops at the first missing name, which can leave the table partly filled; the caller
        // then gets null instead of the table.
        const bool bound = bind(library, "gcr_mock_prompter_start", api.start)
                           && bind(library, "gcr_mock_prompter_stop", api.stop)
                           && bind(library, "gcr_mock_prompter_set_delay_msec", api.setDelayMsec)
                           && bind(library, "gcr_mock_prompter_expect_password_ok", api.expectPasswordOk)
                           && bind(library, "gcr_mock_prompter_expect_password_cancel", api.expectPasswordCancel)
                           && bind(library, "gcr_mock_prompter_is_prompting", api.isPrompting)
                           && bind(library, "gcr_mock_prompter_is_expecting", api.isExpecting);
        if (!bound)
            failure = QStringLiteral("libgcr-base-3.so.1 has no mock prompter");
        return bound;
    }();
    if (!loaded && error)
        *error = failure;
    return loaded ? &api : nullptr;
}

} // namespace tessarine::testing
