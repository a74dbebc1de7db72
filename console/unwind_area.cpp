// Only in the WebAssembly build. A page that runs a program in the browser suspends it inside
// a read or a write of the standard streams by unwinding its call stack into this area, and
// rewinds it from there when the user has typed a line or the terminal has caught up
// (Binaryen's Asyncify; see cmake/suspendable.cmake). The program itself never touches it;
// the area is the module's own, so that neither the stack nor the allocator can grow into it.
#include <cstddef>

namespace {

// An unwind through the deepest read or write takes about 200 bytes.
constexpr std::size_t kUnwindAreaSize = 4096;
alignas(16) unsigned char unwind_area_bytes[kUnwindAreaSize];

}  // namespace

extern "C" {

__attribute__((export_name("unwind_area"))) void* unwind_area() {
    return unwind_area_bytes;
}

__attribute__((export_name("unwind_area_size"))) std::size_t unwind_area_size() {
    return kUnwindAreaSize;
}
}
