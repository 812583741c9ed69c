/*
 * Samples CPU time, memory, network totals, temperature and thermal state from files under a /proc
 * and a /sys root. Files read at every sample are KeptFiles, which hold their descriptor open and
 * read again from the start; names, labels and types needed only in a search go through readFile.
 * The sampling methods share m_buffer, so each reading must be parsed before the next one and
 * calls must not overlap. Sensor and zone paths are searched for on first use, kept, and searched
 * for again when they stop answering.
 */
#include "platform/systemstats/SystemStatsSource.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace tessarine::platform {

namespace {

// None means the file could not be opened. A read that fails part way ends the loop and the text
// gathered so far is returned.
std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Kernel files report a size of 0 or 4096 whatever they hold, so read to the end; bounded, since
    // a fixture or an odd mount must not exhaust memory. Read in small steps: asking for the whole
    // bound at once maps and unmaps a megabyte at every sample for a file of a few lines.
    constexpr qint64 kLimit = 1 << 20;
    constexpr qint64 kStep = 16 * 1024;
    QByteArray text;
    while (text.size() < kLimit) {
        const qsizetype before = text.size();
        // The text grows by one step and is then cut back to what arrived. The last step is
        // limited to what remains of kLimit, so the result never exceeds it.
        text.resize(before + std::min(kStep, kLimit - before));
        const qint64 got = file.read(text.data() + before, text.size() - before);
        text.resize(before + std::max<qint64>(got, 0));
        if (got <= 0)
            break;
    }
    return text;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so callers can
// compare the result without a separate check.
QString readTrimmed(const QString& path)
{
    return QString::fromUtf8(readFile(path).value_or(QByteArray()).trimmed());
}

// Converts thousandths of a degree, so "45500" gives 45.5. It takes an optional so that a failed
// read passes straight through as none.
std::optional<double> millidegrees(std::optional<QByteArrayView> text)
{
    const auto value = text ? parseSigned(*text) : std::nullopt;
    if (!value)
        return std::nullopt;
    return static_cast<double>(*value) / 1000.0;
}

std::optional<double> readMillidegrees(const QString& path)
{
    const auto text = readFile(path);
    // The view points into the local text, which lives until the conversion has returned a plain
    // number.
    return millidegrees(text ? std::optional<QByteArrayView>(*text) : std::nullopt);
}

// Both bounds are excluded: a sensor that reads exactly 0 counts as giving no usable value.
bool plausible(double celsius)
{
    return celsius > 0.0 && celsius < 150.0;
}

// The first run of digits in a name ("hwmon12" -> 12, "trip_point_3_type" -> 3).
qint64 numberIn(const QString& name)
{
    qint64 value = 0;
    bool seen = false;
    for (const QChar c : name) {
        if (c.isDigit()) {
            seen = true;
            // The cap keeps a long run of digits from overflowing: value is at most 1,000,000,000
            // before the multiplication, which fits easily in 64 bits.
            value = std::min<qint64>(value * 10 + c.digitValue(), 1'000'000'000);
        } else if (seen) {
            break;
        }
    }
    return value;
}

// Entries matching the pattern, in numeric order (hwmon2 before hwmon10).
QStringList numberedEntries(const QString& dir, const QString& pattern)
{
    QStringList names = QDir(dir).entryList({pattern}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const qint64 na = numberIn(a), nb = numberIn(b);
        // Names with equal numbers, such as "hwmon1" and "hwmon01", are ordered as text, so the
        // result does not depend on the order of the directory listing.
        return na != nb ? na < nb : a < b;
    });
    return names;
}

// One hwmon driver and the labels of its inputs to try, in order; without labels its first input.
struct HwmonCandidate {
    QString driver;
    QStringList labels;
};

const QList<HwmonCandidate>& hwmonCandidates()
{
    // The order is the precedence: findTemperatureInput takes the first driver here that yields a
    // plausible reading, so a later entry serves only when the earlier ones yield none.
    static const QList<HwmonCandidate> candidates = {
        {QStringLiteral("coretemp"), {QStringLiteral("Package id 0")}},
        {QStringLiteral("k10temp"), {QStringLiteral("Tctl"), QStringLiteral("Tdie")}},
        {QStringLiteral("zenpower"), {QStringLiteral("Tdie"), QStringLiteral("Tctl")}},
        {QStringLiteral("cpu_thermal"), {}},
        {QStringLiteral("acpitz"), {}},
    };
    return candidates;
}

// The input file of the hwmon folder's sensor with that label, or none.
std::optional<QString> hwmonInputWithLabel(const QString& dir, const QString& label)
{
    for (const QString& labelFile : numberedEntries(dir, QStringLiteral("temp*_label"))) {
        if (readTrimmed(dir + u'/' + labelFile) == label) {
            QString input = labelFile;
            // "temp3_label" becomes "temp3_input". Only the file name is changed, so a folder
            // whose path contains "_label" is unaffected. Whether the input exists shows only when
            // it is read.
            input.replace(QStringLiteral("_label"), QStringLiteral("_input"));
            return dir + u'/' + input;
        }
    }
    return std::nullopt;
}

struct ThermalZone {
    QString path;
    QString type;
};

QList<ThermalZone> thermalZones(const QString& thermalDir)
{
    QList<ThermalZone> zones;
    for (const QString& name : numberedEntries(thermalDir, QStringLiteral("thermal_zone*"))) {
        const QString path = thermalDir + u'/' + name;
        zones.append({path, readTrimmed(path + QStringLiteral("/type"))});
    }
    return zones;
}

} // namespace

// With passive 85 and critical 100: below 75 is nominal, from 75 fair, from 85 serious and from
// 100 critical. With critical 100 alone, 99 is nominal and 100 is critical, with no steps between.
// With no trip points at all the zone is nominal at any temperature.
ThermalState thermalStateForZone(double temperature, std::optional<double> passive, std::optional<double> hot,
                                 std::optional<double> critical)
{
    // The limit is the lower of hot and critical when both are known, else the one that is.
    std::optional<double> limit = hot;
    if (critical && (!limit || *critical < *limit))
        limit = critical;
    if (passive) {
        if (temperature < *passive - 10.0)
            return ThermalState::nominal;
        if (temperature < *passive)
            return ThermalState::fair;
    } else if (!limit || temperature < *limit) {
        return ThermalState::nominal;
    }
    // Reached without a passive point only when the temperature is at or above the limit, so this
    // case needs a passive point. Without a limit, serious is the highest state.
    if (!limit || temperature < *limit)
        return ThermalState::serious;
    return ThermalState::critical;
}

KeptFile::~KeptFile()
{
    close();
}

// The moved-from file is left with -1, so its destructor does not close the descriptor that now
// belongs to this one.
KeptFile::KeptFile(KeptFile&& other) noexcept : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1))
{
}

KeptFile& KeptFile::operator=(KeptFile&& other) noexcept
{
    if (this != &other) {
        // The descriptor held so far is closed before it is overwritten, else it would leak. The
        // check against self-assignment keeps a file from closing its own.
        close();
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void KeptFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // -1 marks the file as closed: a second close does nothing, and the next read opens the path
    // again.
    m_fd = -1;
}

// The view points into buffer and is valid only until the buffer is next read into or resized. The
// buffer keeps the size it has grown to, so later samples need not grow it again.
std::optional<QByteArrayView> KeptFile::read(std::vector<char>& buffer, bool mayVanish)
{
    // Kernel files report a size of 0 or 4096 whatever they hold: read until a reading leaves room.
    constexpr size_t kLimit = 1 << 20;
    if (buffer.size() < 4096)
        buffer.resize(4096);
    // A file that was opened and fails, or was replaced, is opened again once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Only a descriptor kept from an earlier call earns a second attempt; when one opened just
        // now fails, opening it again would not help.
        const bool fresh = m_fd < 0;
        if (fresh) {
            m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
            if (m_fd < 0)
                return std::nullopt;
        } else if (mayVanish) {
            struct stat status {};
            // A link count of 0 means the file was removed while it was held open. The descriptor
            // is dropped and the second attempt opens whatever is at the path now.
            if (::fstat(m_fd, &status) != 0 || status.st_nlink == 0) {
                close();
                continue;
            }
        }
        // Reading at offset 0 leaves the file position alone, so a kept descriptor needs no seek
        // between samples.
        ssize_t got = ::pread(m_fd, buffer.data(), buffer.size(), 0);
        // A full buffer may have cut the text short. It is doubled, 4096 to 8192 and so on, and
        // the file is read again from the start, so the text comes from one reading and not from
        // pieces taken at different moments. At kLimit the text is accepted as cut.
        while (got >= 0 && size_t(got) == buffer.size() && buffer.size() < kLimit) {
            buffer.resize(std::min(buffer.size() * 2, kLimit));
            got = ::pread(m_fd, buffer.data(), buffer.size(), 0);
        }
        if (got >= 0)
            return QByteArrayView(buffer.data(), qsizetype(got));
        close();
        if (fresh)
            return std::nullopt;
    }
    return std::nullopt;
}

// The three files take their paths from m_procRoot because procRoot has been moved from by then.
// Members are initialised in order of declaration, so m_procRoot must stay declared before them.
ProcSystemStatsSource::ProcSystemStatsSource(QString procRoot, QString sysRoot, std::uint64_t pageSize)
    : m_procRoot(std::move(procRoot))
    , m_sysRoot(std::move(sysRoot))
    , m_pageSize(pageSize)
    , m_stat(m_procRoot + QStringLiteral("/stat"))
    , m_meminfo(m_procRoot + QStringLiteral("/meminfo"))
    , m_netDev(m_procRoot + QStringLiteral("/net/dev"))
{
    // A page size of 0 asks the system for its own. If that fails too it stays 0, and parseMeminfo
    // then gives none.
    if (m_pageSize == 0) {
        const long size = ::sysconf(_SC_PAGESIZE);
        m_pageSize = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    }
}

ProcSystemStatsSource& ProcSystemStatsSource::shared()
{
    // The lambda runs once, at the first call, so the two environment variables must be set before
    // then; later changes have no effect.
    static ProcSystemStatsSource instance = [] {
        const QString proc = qEnvironmentVariable("TESSARINE_PROC_ROOT");
        const QString sys = qEnvironmentVariable("TESSARINE_SYS_ROOT");
        return ProcSystemStatsSource(proc.isEmpty() ? QStringLiteral("/proc") : proc,
                                     sys.isEmpty() ? QStringLiteral("/sys") : sys);
    }();
    return instance;
}

std::optional<CpuTicks> ProcSystemStatsSource::cpuLoadTicks()
{
    const auto text = m_stat.read(m_buffer);
    return text ? parseProcStatCpu(*text) : std::nullopt;
}

std::optional<VmStatistics> ProcSystemStatsSource::vmStatistics()
{
    const auto text = m_meminfo.read(m_buffer);
    return text ? parseMeminfo(*text, m_pageSize) : std::nullopt;
}

std::optional<NetworkTotals> ProcSystemStatsSource::networkTotals()
{
    const auto text = m_netDev.read(m_buffer);
    return text ? parseNetDevTotals(*text) : std::nullopt;
}

// Returns the path of the first input that gives a plausible reading now, trying the hwmon drivers
// before the thermal zones.
std::optional<QString> ProcSystemStatsSource::findTemperatureInput() const
{
    const QString hwmonDir = m_sysRoot + QStringLiteral("/class/hwmon");
    const QStringList hwmons = numberedEntries(hwmonDir, QStringLiteral("hwmon*"));
    // The driver names are read once here, since the loop below goes through all folders again for
    // each candidate.
    QList<std::pair<QString, QString>> drivers; // folder, driver name
    for (const QString& name : hwmons) {
        const QString dir = hwmonDir + u'/' + name;
        drivers.append({dir, readTrimmed(dir + QStringLiteral("/name"))});
    }
    // Candidates form the outer loop, so their order outweighs the folder numbers: k10temp in
    // hwmon5 is taken before acpitz in hwmon0.
    for (const HwmonCandidate& candidate : hwmonCandidates()) {
        for (const auto& [dir, driver] : drivers) {
            if (driver != candidate.driver)
                continue;
            QStringList inputs;
            if (candidate.labels.isEmpty()) {
                inputs.append(dir + QStringLiteral("/temp1_input"));
            } else {
                // Labels the folder does not have are skipped, and the inputs keep the order of
                // the candidate's labels.
                for (const QString& label : candidate.labels) {
                    if (const auto input = hwmonInputWithLabel(dir, label))
                        inputs.append(*input);
                }
            }
            for (const QString& input : inputs) {
                // An input that cannot be read, or reads 0, does not end the search; the next
                // input, folder or candidate is tried.
                if (const auto celsius = readMillidegrees(input); celsius && plausible(*celsius))
                    return input;
            }
        }
    }
    // Thermal zones, the package sensor first.
    QList<ThermalZone> zones = thermalZones(m_sysRoot + QStringLiteral("/class/thermal"));
    // The stable form keeps the numeric order of the zones within both groups.
    std::stable_partition(zones.begin(), zones.end(),
                          [](const ThermalZone& zone) { return zone.type == QLatin1String("x86_pkg_temp"); });
    for (const ThermalZone& zone : zones) {
        const QString input = zone.path + QStringLiteral("/temp");
        if (const auto celsius = readMillidegrees(input); celsius && plausible(*celsius))
            return input;
    }
    return std::nullopt;
}

std::optional<double> ProcSystemStatsSource::temperatureCelsius()
{
    if (m_temperatureInput) {
        if (const auto celsius = millidegrees(m_temperatureInput->read(m_buffer, true)); celsius && plausible(*celsius))
            return celsius;
    }
    // First reading, or the sensor found before went away (a driver unloaded): look again. A machine
    // with no sensor (a virtual one) is looked at again only every kSensorSearchSpacing readings.
    if (m_readingsUntilSearch > 0) {
        --m_readingsUntilSearch;
        return std::nullopt;
    }
    m_temperatureInput.reset();
    const std::optional<QString> input = findTemperatureInput();
    if (!input) {
        m_readingsUntilSearch = kSensorSearchSpacing;
        return std::nullopt;
    }
    m_temperatureInput.emplace(*input);
    return millidegrees(m_temperatureInput->read(m_buffer, true));
}

std::vector<ProcSystemStatsSource::ThermalZoneFiles> ProcSystemStatsSource::findThermalZones() const
{
    std::vector<ThermalZoneFiles> result;
    for (const ThermalZone& zone : thermalZones(m_sysRoot + QStringLiteral("/class/thermal"))) {
        // A zone is kept even when none of its trip points is of a known kind; thermalStateForZone
        // then rates it nominal.
        ThermalZoneFiles files{KeptFile(zone.path + QStringLiteral("/temp")), {}};
        for (const QString& typeFile : numberedEntries(zone.path, QStringLiteral("trip_point_*_type"))) {
            const QString type = readTrimmed(zone.path + u'/' + typeFile);
            TripKind kind;
            if (type == QLatin1String("passive"))
                kind = TripKind::passive;
            else if (type == QLatin1String("hot"))
                kind = TripKind::hot;
            else if (type == QLatin1String("critical"))
                kind = TripKind::critical;
            else
                continue;
            QString tempFile = typeFile;
            // "trip_point_3_type" becomes "trip_point_3_temp", the file with that trip point's
            // temperature.
            tempFile.replace(QStringLiteral("_type"), QStringLiteral("_temp"));
            files.tripPoints.emplace_back(kind, KeptFile(zone.path + u'/' + tempFile));
        }
        result.push_back(std::move(files));
    }
    return result;
}

// Gives the worst state of the zones that answer, and nominal when none does.
ThermalState ProcSystemStatsSource::thermalState()
{
    if (!m_thermalZones)
        m_thermalZones = findThermalZones();
    ThermalState worst = ThermalState::nominal;
    // Starts true when there are no zones, so the empty list is kept and a machine without zones
    // is not searched again at each call.
    bool anyAnswered = m_thermalZones->empty();
    for (ThermalZoneFiles& zone : *m_thermalZones) {
        const auto temperature = millidegrees(zone.temperature.read(m_buffer, true));
        if (!temperature)
            continue;
        anyAnswered = true;
        std::optional<double> passive, hot, critical;
        // These reads overwrite m_buffer, which is fine because the zone's temperature is already
        // a number.
        for (auto& [kind, tempFile] : zone.tripPoints) {
            const auto trip = millidegrees(tempFile.read(m_buffer, true));
            // Disabled trip points read as 0 or below.
            if (!trip || *trip <= 0)
                continue;
            std::optional<double>& slot = kind == TripKind::passive ? passive : kind == TripKind::hot ? hot : critical;
            // Of several trip points of one kind the lowest counts: passive points at 95 and 85
            // give 85.
            if (!slot || *trip < *slot)
                slot = *trip;
        }
        // std::max compares the enumerators, so ThermalState must list its states from nominal up
        // to critical.
        worst = std::max(worst, thermalStateForZone(*temperature, passive, hot, critical));
    }
    // Zones that all stopped answering were replaced (a module reloaded): the next reading looks again.
    if (!anyAnswered)
        m_thermalZones.reset();
    return worst;
}

} // namespace tessarine::platform
