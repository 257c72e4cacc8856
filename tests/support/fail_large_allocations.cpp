// A library the end-to-end tests preload into the program to make memory run out: every
// allocation of FAIL_ALLOCATIONS_FROM bytes or more fails, as it does when the system has no
// memory left to give, and smaller ones are served as usual. The program's allocations go
// through malloc (operator new calls it), so they fail just as an exhausted heap makes them.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

// Read once, without allocating: getenv and the digit loop need no memory.
std::size_t failFrom() {
    static std::size_t from = 0;
    static bool known = false;
    if (!known) {
        from = SIZE_MAX;
        if (const char* text = std::getenv("FAIL_ALLOCATIONS_FROM")) {
            from = 0;
            for (; *text >= '0' && *text <= '9'; ++text) {
                from = from * 10 + static_cast<std::size_t>(*text - '0');
            }
        }
        known = true;
    }
    return from;
}

} // namespace

extern "C" void* malloc(std::size_t size) {
    if (size >= failFrom()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}
