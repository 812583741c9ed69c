#include "askpass/Askpass.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include <unistd.h>

namespace tessarine::askpass {

namespace {

constexpr std::string_view kUsernameVariable = "ASKPASS_USERNAME";
constexpr std::string_view kPasswordVariable = "ASKPASS_PASSWORD";
constexpr std::string_view kModeVariable = "ASKPASS_MODE";

std::optional<std::string> environmentValue(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

// One decoded unit of a byte string: a code point with its byte length, or a single stray byte.
struct Unit {
    std::size_t offset;
    std::size_t length;
    std::optional<char32_t> codePoint;
};

// Decodes one well-formed UTF-8 sequence at offset (no overlong forms, surrogates or values past
// U+10FFFF); nullopt when the bytes there are not one.
std::optional<std::pair<char32_t, std::size_t>> decodeAt(std::string_view bytes, std::size_t offset)
{
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byteAt(offset);
    if (lead < 0x80)
        return std::pair<char32_t, std::size_t>{lead, 1};

    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (offset + length > bytes.size())
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byteAt(offset + i);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return std::pair<char32_t, std::size_t>{value, length};
}

std::vector<Unit> decode(std::string_view bytes)
{
    std::vector<Unit> units;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (const auto decoded = decodeAt(bytes, offset)) {
            units.push_back({offset, decoded->second, decoded->first});
            offset += decoded->second;
        } else {
            units.push_back({offset, 1, std::nullopt});
            offset += 1;
        }
    }
    return units;
}

// The Unicode white-space and line-break characters (separators Zs, Zl, Zp, the C0 controls
// tab to carriage return, and next-line).
bool isWhiteSpaceOrLineBreak(char32_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool isTrimmable(const Unit& unit)
{
    return unit.codePoint && isWhiteSpaceOrLineBreak(*unit.codePoint);
}

// Lower case as far as the matched words can tell: ASCII letters, plus the Kelvin sign, the one
// character outside ASCII whose lower case is one of their letters.
std::string lowercasedForMatching(std::string_view text)
{
    // Raw pointers: long inputs pass through here byte by byte, also in unoptimised builds.
    std::string result(text.size(), '\0');
    const char* in = text.data();
    const char* const end = in + text.size();
    char* out = result.data();
    while (in < end) {
        const char c = *in++;
        if (c == '\xE2' && end - in >= 2 && in[0] == '\x84' && in[1] == '\xAA') {
            *out++ = 'k';
            in += 2;
        } else {
            *out++ = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

// True when the bytes are the start of a sequence that more bytes could still make well formed.
bool couldStillComplete(std::string_view bytes)
{
    const auto lead = static_cast<std::uint8_t>(bytes.front());
    const std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (bytes.size() >= length)
        return false;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        if ((static_cast<std::uint8_t>(bytes[i]) & 0xC0) != 0x80)
            return false;
    }
    return true;
}

// Drops a sequence the cut at the end split, so the echoed head stays valid UTF-8.
std::string_view wholeCharacters(std::string_view bytes)
{
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
        const std::string_view tail = bytes.substr(bytes.size() - back);
        const auto first = static_cast<std::uint8_t>(tail.front());
        if ((first & 0xC0) == 0x80)
            continue;
        if (first >= 0xC0 && couldStillComplete(tail))
            return bytes.substr(0, bytes.size() - back);
        break;
    }
    return bytes;
}

// How far a matched word can reach back into the previous chunk: the longest word with each letter
// spelled as the widest form the matching accepts (the Kelvin sign takes three bytes).
constexpr std::size_t kMatchCarryBytes = 3 * 10;

// Reads standard input once, in chunks, holding no more than a chunk and a few carried bytes beside
// the kept head: the words are looked for and the UTF-8 checked over the whole stream, so an answer
// does not depend on how long the input is, while only the head is ever echoed.
class InputScan {
public:
    void feed(std::string_view chunk)
    {
        m_empty = m_empty && chunk.empty();
        if (m_head.size() < kMaxEchoedInputBytes)
            m_head.append(chunk.substr(0, kMaxEchoedInputBytes - m_head.size()));
        if (m_valid)
            validate(chunk);
        classify(chunk);
    }

    // Called once the input has ended; nullopt when it was empty or not valid UTF-8.
    std::optional<InputPrompt> finish()
    {
        if (m_empty || !m_valid || !m_pendingSequence.empty())
            return std::nullopt;
        return InputPrompt{trimmedPrompt(wholeCharacters(m_head)), m_kind};
    }

private:
    void validate(std::string_view chunk)
    {
        std::string joined = std::exchange(m_pendingSequence, {});
        joined.append(chunk);
        const auto* bytes = reinterpret_cast<const unsigned char*>(joined.data());
        const std::size_t size = joined.size();
        std::size_t offset = 0;
        while (offset < size) {
            // Almost every prompt byte is ASCII; only the others need decoding.
            while (offset < size && bytes[offset] < 0x80)
                ++offset;
            if (offset == size)
                return;
            if (const auto decoded = decodeAt(joined, offset)) {
                offset += decoded->second;
            } else if (couldStillComplete(std::string_view(joined).substr(offset))) {
                m_pendingSequence = joined.substr(offset);
                return;
            } else {
                m_valid = false;
                return;
            }
        }
    }

    void classify(std::string_view chunk)
    {
        std::string window = std::exchange(m_matchCarry, {});
        window.append(chunk);
        const PromptKind found = classifyPrompt(window);
        m_kind.asksUsername = m_kind.asksUsername || found.asksUsername;
        m_kind.asksSecret = m_kind.asksSecret || found.asksSecret;
        m_matchCarry = window.substr(window.size() - std::min(window.size(), kMatchCarryBytes));
    }

    std::string m_head;
    std::string m_pendingSequence;
    std::string m_matchCarry;
    PromptKind m_kind;
    bool m_valid = true;
    bool m_empty = true;
};

} // namespace

AskpassError::AskpassError(Kind kind, std::string message) : m_kind(kind), m_message(std::move(message))
{
}

AskpassEnvironment AskpassEnvironment::fromProcess()
{
    return {
        environmentValue(kUsernameVariable),
        environmentValue(kPasswordVariable),
        environmentValue(kModeVariable),
    };
}

std::string trimmedPrompt(std::string_view text)
{
    const std::vector<Unit> units = decode(text);
    std::size_t first = 0;
    std::size_t last = units.size();
    while (first < last && isTrimmable(units[first]))
        ++first;
    while (last > first && isTrimmable(units[last - 1]))
        --last;
    if (first == last)
        return {};
    const std::size_t begin = units[first].offset;
    const std::size_t end = units[last - 1].offset + units[last - 1].length;
    return std::string(text.substr(begin, end - begin));
}

PromptKind classifyPrompt(std::string_view prompt)
{
    const std::string lowered = lowercasedForMatching(prompt);
    const auto mentions = [&](std::string_view word) { return lowered.find(word) != std::string::npos; };
    return {
        mentions("username"),
        mentions("password") || mentions("token") || mentions("passphrase"),
    };
}

AskpassAnswer chooseAnswer(PromptKind kind, const std::optional<std::string>& mode)
{
    const std::optional<std::string> loweredMode =
        mode ? std::optional<std::string>(lowercasedForMatching(*mode)) : std::nullopt;
    if (loweredMode == "username" || (!kind.asksSecret && (kind.asksUsername || !loweredMode)))
        return AskpassAnswer::username;
    if (loweredMode == "password" || kind.asksSecret)
        return AskpassAnswer::password;
    return AskpassAnswer::none;
}

InputPrompt readPrompt(int argc, const char* const* argv, int inputFd)
{
    if (argc > 1 && argv[1] && argv[1][0] != '\0') {
        std::string text = trimmedPrompt(argv[1]);
        const PromptKind kind = classifyPrompt(text);
        return {std::move(text), kind};
    }
    return readInputPrompt(inputFd).value_or(InputPrompt{});
}

void run(int argc, const char* const* argv, const AskpassEnvironment& environment, int inputFd, int outputFd,
         int errorFd)
{
    const InputPrompt read = readPrompt(argc, argv, inputFd);
    const std::string& prompt = read.text;
    const AskpassAnswer answer = chooseAnswer(read.kind, environment.mode);

    // No fallback to the other variable: handing the user name to a password prompt (or the token to a
    // user-name prompt) would send the wrong thing to the server.
    const std::optional<std::string>* chosen = nullptr;
    if (answer == AskpassAnswer::username)
        chosen = &environment.username;
    else if (answer == AskpassAnswer::password)
        chosen = &environment.password;

    if (chosen && *chosen && !(*chosen)->empty()) {
        std::string line = **chosen;
        line.push_back('\n');
        if (!writeAll(outputFd, line))
            throw AskpassError(AskpassError::Kind::answerNotWritten, std::string(kAnswerNotWrittenMessage));
        return;
    }

    std::string failure(kProgramName);
    failure += ": no credential available (prompt: ";
    failure += prompt;
    failure += ")\n";
    writeAll(errorFd, failure);
    throw AskpassError(AskpassError::Kind::noCredential, std::string(kNoCredentialMessage));
}

std::optional<InputPrompt> readInputPrompt(int fd)
{
    InputScan scan;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count > 0) {
            scan.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        } else if (count == 0) {
            return scan.finish();
        } else if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

} // namespace tessarine::askpass
