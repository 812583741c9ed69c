// Put in front of a program with LD_PRELOAD: every dlopen the program makes passes through the one
// below, and each library its main thread maps that was not in memory yet is written, one a line, to
// the file TESSARINE_TEST_MAIN_THREAD_MAPS names. The main thread may ask for a library, but another
// thread must have read it in first.

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file, int mode)
{
    using Open = void* (*)(const char*, int);
    static const auto realOpen = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "dlopen"));
    if (!file || ::gettid() != ::getpid())
        return realOpen(file, mode);
    static std::mutex lock;
    const std::lock_guard guard(lock);
    if (void* loaded = realOpen(file, RTLD_LAZY | RTLD_NOLOAD)) {
        ::dlclose(loaded);
        return realOpen(file, mode);
    }
    void* handle = realOpen(file, mode);
    const char* record = std::getenv("TESSARINE_TEST_MAIN_THREAD_MAPS");
    if (handle && record) {
        if (std::FILE* out = std::fopen(record, "a")) {
            std::fprintf(out, "%s\n", file);
            std::fclose(out);
        }
    }
    return handle;
}
