// Real-mode far pointers into the emulated PC's 1 MB address space.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {
// Base of the emulated address space: 1 MB plus the 64 KB that seg:off can reach past it.
extern uint8_t* memory_base;
constexpr uint32_t kAddressSpace = 0x110000;
}  // namespace pc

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
  T* host() const { return reinterpret_cast<T*>(pc::memory_base + linear()); }

  T& operator*() const { return *host(); }
  T* operator->() const { return host(); }
  T& operator[](uint16_t i) const {
    return *reinterpret_cast<T*>(pc::memory_base + (uint32_t(seg) << 4) +
                                 uint16_t(off + i * uint16_t(sizeof(T))));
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
  void* host() const { return pc::memory_base + linear(); }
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
