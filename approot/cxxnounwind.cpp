// cxxnounwind: setup.exe's ends of the C++ runtime's exception machinery. The program is built
// without exceptions, but the library's prebuilt string code (string-inst, wstring-inst) carries
// clean-up and catch clauses, which name the personality routine, the catch functions and the
// unwinder: linked from the library they bring about 25 KB (libgcc_eh's DWARF unwinder, the
// exception allocation). No exception can reach those clauses in this program, since every
// __throw_ function of the library ends the process (cxxruntime.cpp); should one of these be
// called all the same, it ends the process too. A program that uses exceptions (the test
// programs with GoogleTest) links the library's own, so this file goes into setup.exe only.
#include <windows.h>

namespace {

const DWORD kRuntimeFailure = 0xC0000409;  // STATUS_STACK_BUFFER_OVERRUN, "fail fast"

[[noreturn]] void Unreachable() {
  RaiseException(kRuntimeFailure, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  ExitProcess(kRuntimeFailure);
}

}  // namespace

extern "C" {
int __gxx_personality_v0(...) { Unreachable(); }
void* __cxa_begin_catch(void*) noexcept { Unreachable(); }
void __cxa_end_catch() { Unreachable(); }
void __cxa_rethrow() { Unreachable(); }
void _Unwind_Resume(void*) { Unreachable(); }
}
