// Forks, and calls execve with the program, arguments and environment held in exec.
std::expected<qint64, int> startDetachedProcess(const DetachedProcessRequest& request)
{
    const pid_t child = ::fork();
    ::execve(exec.program.c_str(), exec.argv.data(), exec.envp.data());
}
