// Real-mode far pointers into the emulated PC's 1 MB address space.
#pragma once
#include <cstddef>
#include <cstdint>

namespace machine {
// Base of the emulated address space: 1 MB plus the 64 KB that seg:off can reach past it.
extern uint8_t* memory_base;
constexpr uint32_t kAddressSpace = 0x110000;
// Graphics window A: the 64 KB from linear address 0xA0000 are a view of video memory at the
// window's position, so moving the window re-points window_base instead of copying.
constexpr uint32_t kWindowLinear = 0xA0000;
constexpr uint32_t kWindowSpan = 0x10000;
extern uint8_t* window_base;

// The host byte that holds linear address `linear` of the address space.
inline uint8_t* host_address(uint32_t linear) {
  const uint32_t in_window = linear - kWindowLinear;
  return in_window < kWindowSpan ? window_base + in_window : memory_base + linear;
}

// The timer's bytes in the BIOS data area: the tick count at 0040:006C and the midnight flag
// at 0040:0070. A program's access to them through a far pointer is a read of the tick count,
// so the machine brings the count up to date first: a loop over such a pointer, with no other
// call, sees time pass as one over my_clock does. (Block copies through host() do not: they
// see the count as the machine's last call left it.)
constexpr uint32_t kTimerBytesLinear = 0x46C, kTimerBytesSpan = 5;
// Calls timer_bytes_hook, which the machine running sets (null: none).
void timer_bytes_touched();
extern void (*timer_bytes_hook)();

// The host byte that holds linear address `linear` for a program's access of `size` bytes
// through a far pointer: host_address, and the timer's bytes brought up to date when the
// access reaches them. Only an access outside window A pays for that test.
template <uint32_t size>
inline uint8_t* program_address(uint32_t linear) {
  const uint32_t in_window = linear - kWindowLinear;
  if (in_window < kWindowSpan) return window_base + in_window;
  // One compare on the way to plain memory: below the timer bytes' end is rare.
  if (linear < kTimerBytesLinear + kTimerBytesSpan) [[unlikely]]
    if (linear + size > kTimerBytesLinear) timer_bytes_touched();
  return memory_base + linear;
}

// True when the `size` bytes from `linear` (no more than the address space holds) are
// contiguous on the host: all in window A or all outside it.
inline bool host_contiguous(uint32_t linear, uint32_t size) {
  const uint32_t end = linear + size;
  return end <= kWindowLinear || linear >= kWindowLinear + kWindowSpan ||
         (linear >= kWindowLinear && end <= kWindowLinear + kWindowSpan);
}
}  // namespace machine

// A segment:offset pair. Arithmetic and indexing change only the offset, which wraps
// modulo 65536 inside the segment, as on the real machine.
template <class T>
struct far_ptr {
  uint16_t off = 0;
  uint16_t seg = 0;

  constexpr far_ptr() = default;
  constexpr far_ptr(std::nullptr_t) {}
  constexpr far_ptr(uint16_t segment, uint16_t offset) : off(offset), seg(segment) {}
  // Like a C void far *, converts to and from every pointee type.
  template <class U>
  constexpr far_ptr(const far_ptr<U>& other) : off(other.off), seg(other.seg) {}

  constexpr uint32_t linear() const { return (uint32_t(seg) << 4) + off; }
  // The host address of the pointee; a range from it is contiguous on the host only where
  // machine::host_contiguous says so.
  T* host() const { return reinterpret_cast<T*>(machine::host_address(linear())); }

  T& operator*() const { return *access(linear()); }
  T* operator->() const { return access(linear()); }
  T& operator[](uint16_t i) const {
    return *access((uint32_t(seg) << 4) + uint16_t(off + i * uint16_t(sizeof(T))));
  }
  far_ptr operator+(uint16_t n) const { return {seg, uint16_t(off + n * uint16_t(sizeof(T)))}; }
  far_ptr operator-(uint16_t n) const { return {seg, uint16_t(off - n * uint16_t(sizeof(T)))}; }
  far_ptr& operator+=(uint16_t n) { return *this = *this + n; }
  far_ptr& operator++() { return *this = *this + 1; }

  constexpr bool is_null() const { return seg == 0 && off == 0; }
  constexpr explicit operator bool() const { return !is_null(); }
  friend constexpr bool operator==(const far_ptr& a, const far_ptr& b) {
    return a.seg == b.seg && a.off == b.off;
  }
  friend constexpr bool operator==(const far_ptr& a, std::nullptr_t) { return a.is_null(); }

 private:
  static T* access(uint32_t linear) {
    return reinterpret_cast<T*>(machine::program_address<uint32_t(sizeof(T))>(linear));
  }
};

template <>
struct far_ptr<void> {
  uint16_t off = 0;
  uint16_t seg = 0;
  constexpr far_ptr() = default;
  constexpr far_ptr(std::nullptr_t) {}
  constexpr far_ptr(uint16_t segment, uint16_t offset) : off(offset), seg(segment) {}
  template <class U>
  constexpr far_ptr(const far_ptr<U>& other) : off(other.off), seg(other.seg) {}
  constexpr uint32_t linear() const { return (uint32_t(seg) << 4) + off; }
  void* host() const { return machine::host_address(linear()); }
  constexpr bool is_null() const { return seg == 0 && off == 0; }
  constexpr explicit operator bool() const { return !is_null(); }
  friend constexpr bool operator==(const far_ptr& a, const far_ptr& b) {
    return a.seg == b.seg && a.off == b.off;
  }
  friend constexpr bool operator==(const far_ptr& a, std::nullptr_t) { return a.is_null(); }
};

template <class T = void>
constexpr far_ptr<T> MK_FP(uint16_t seg, uint16_t off) { return {seg, off}; }
template <class T>
constexpr uint16_t FP_SEG(const far_ptr<T>& p) { return p.seg; }
template <class T>
constexpr uint16_t FP_OFF(const far_ptr<T>& p) { return p.off; }
