// cxxruntime: what the C++ runtime does in setup.exe when it cannot go on. The program is built
// without exceptions and reports its failures as results; the few places where the language
// library would throw (memory exhausted in a plain new, a container's length or index error,
// terminate) end the process through the unhandled-exception filter with a system code, as any
// other fault does, instead of through the library's exception machinery and its verbose
// terminate handler (which brings a name demangler with it). Allocation that can fail without
// ending the process uses new (std::nothrow) or malloc and checks the result.
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <new>

namespace {

// The code a runtime failure is raised with: the system's own for exhausted memory, otherwise
// the code of a fatal application exit.
const DWORD kNoMemory = 0xC0000017;      // STATUS_NO_MEMORY
const DWORD kRuntimeFailure = 0xC0000409;  // STATUS_STACK_BUFFER_OVERRUN, "fail fast"

[[noreturn]] void RuntimeFailure(DWORD code) {
  RaiseException(code, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  ExitProcess(code);
}

[[noreturn]] void Terminate() { RuntimeFailure(kRuntimeFailure); }

void* Allocate(size_t size) { return std::malloc(size ? size : 1); }

}  // namespace

void* operator new(size_t size) {
  void* p = Allocate(size);
  if (!p) RuntimeFailure(kNoMemory);
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

// The handler std::terminate calls, and the library's verbose one, which would print the
// exception's demangled type name.
namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = Terminate;
}
namespace __gnu_cxx {
void __verbose_terminate_handler() { Terminate(); }
}

// The guards of function-local statics: the first thread to reach one initialises it while any
// other waits; byte 0 of the guard says "initialised" (the compiler's inline test reads it),
// byte 1 "taken". Byte 1 stays set once the static is initialised: a thread that read byte 0
// just before it was set cannot take the guard again. The program links the runtime of the
// win32 thread model, whose own guards do not lock.
extern "C" int __cxa_guard_acquire(long long* guard) {
  volatile char* g = reinterpret_cast<volatile char*>(guard);
  for (;;) {
    if (__atomic_load_n(&g[0], __ATOMIC_ACQUIRE)) return 0;
    char idle = 0;
    if (__atomic_compare_exchange_n(&g[1], &idle, 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
      return 1;
    Sleep(0);
  }
}
extern "C" void __cxa_guard_release(long long* guard) {
  volatile char* g = reinterpret_cast<volatile char*>(guard);
  __atomic_store_n(&g[0], 1, __ATOMIC_RELEASE);
}
extern "C" void __cxa_guard_abort(long long* guard) {
  __atomic_store_n(&reinterpret_cast<volatile char*>(guard)[1], 0, __ATOMIC_RELEASE);
}

// The language library's error paths of its containers and strings.
namespace std {
void __throw_bad_alloc() { RuntimeFailure(kNoMemory); }
void __throw_bad_array_new_length() { RuntimeFailure(kNoMemory); }
void __throw_bad_cast() { Terminate(); }
void __throw_bad_typeid() { Terminate(); }
void __throw_bad_exception() { Terminate(); }
void __throw_logic_error(const char*) { Terminate(); }
void __throw_domain_error(const char*) { Terminate(); }
void __throw_invalid_argument(const char*) { Terminate(); }
void __throw_length_error(const char*) { Terminate(); }
void __throw_out_of_range(const char*) { Terminate(); }
void __throw_out_of_range_fmt(const char*, ...) { Terminate(); }
void __throw_runtime_error(const char*) { Terminate(); }
void __throw_range_error(const char*) { Terminate(); }
void __throw_overflow_error(const char*) { Terminate(); }
void __throw_underflow_error(const char*) { Terminate(); }
}  // namespace std

