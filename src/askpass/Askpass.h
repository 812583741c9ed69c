#pragma once

// The program git runs to answer a credential prompt. It keeps no state, opens no files and talks to
// nothing: it reads its arguments, standard input and environment, writes one answer or the failure
// lines, and exits. Plain C++ on purpose, so git starts it quickly and it links nothing it doesn't use.

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace tessarine::askpass {

inline constexpr std::string_view kProgramName = "tessarine-askpass";
inline constexpr std::string_view kNoCredentialMessage =
    "Missing ASKPASS_USERNAME/ASKPASS_PASSWORD or unsupported prompt";
inline constexpr std::string_view kAnswerNotWrittenMessage = "Could not write the answer to standard output";

class AskpassError : public std::exception {
public:
    enum class Kind {
        noCredential,
        // git takes an empty answer for a real one, so an answer that never left must not look like success.
        answerNotWritten,
    };

    AskpassError(Kind kind, std::string message);

    Kind kind() const { return m_kind; }
    const std::string& errorDescription() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    Kind m_kind;
    std::string m_message;
};

struct AskpassEnvironment {
    std::optional<std::string> username; // ASKPASS_USERNAME
    std::optional<std::string> password; // ASKPASS_PASSWORD
    std::optional<std::string> mode;     // ASKPASS_MODE

    static AskpassEnvironment fromProcess();
};

enum class AskpassAnswer { none, username, password };

struct PromptKind {
    bool asksUsername = false;
    bool asksSecret = false;
};

// Trims Unicode white space and line breaks from both ends; bytes that are not valid UTF-8 are kept
// and never count as white space, so an odd argument is still echoed as given.
std::string trimmedPrompt(std::string_view text);

PromptKind classifyPrompt(std::string_view prompt);

AskpassAnswer chooseAnswer(PromptKind kind, const std::optional<std::string>& mode);

// Far above any real prompt; a longer input is still classified whole, but only this much is echoed.
inline constexpr std::size_t kMaxEchoedInputBytes = 64 * 1024;

struct InputPrompt {
    std::string text; // trimmed, as echoed in the failure line
    PromptKind kind;
};

// Standard input read to its end in bounded memory: the words looked for in all of it, the text its
// first kMaxEchoedInputBytes (without a character the cut splits). nullopt when the input is empty, not
// valid UTF-8 or cannot be read.
std::optional<InputPrompt> readInputPrompt(int fd);

// The prompt from the first argument, or from all of standard input when there is none or it is empty.
InputPrompt readPrompt(int argc, const char* const* argv, int inputFd);

// Writes the answer to outputFd; on failure writes the first failure line to errorFd and throws.
void run(int argc, const char* const* argv, const AskpassEnvironment& environment, int inputFd, int outputFd,
         int errorFd);

// Writes every byte, retrying after interruptions and short writes.
bool writeAll(int fd, std::string_view bytes);

} // namespace tessarine::askpass
