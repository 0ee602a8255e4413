// Byte searches sixteen bytes at a time, for the scans that skip long runs of
// ordinary text: to the next inline marker, bracket or tag, or past ASCII.
//
// x86-64 always has SSE2, which compares sixteen bytes in one instruction; other
// machines take the same answers from a plain loop.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmark::bytes {

inline constexpr std::size_t BLOCK_SIZE = 16;

// Bit i set where byte i of the sixteen at `from` is one of `Set`.
template <unsigned char... Set>
inline unsigned block_matches(const char* from) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(Set))))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
#else
  unsigned mask = 0;
  for (std::size_t i = 0; i < BLOCK_SIZE; ++i) {
    const auto byte = static_cast<unsigned char>(from[i]);
    if (((byte == Set) || ...)) mask |= 1u << i;
  }
  return mask;
#endif
}

// Bit i set where byte i of the sixteen at `from` is 0x80 or above.
inline unsigned block_non_ascii(const char* from) {
#if defined(__SSE2__)
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from))));
#else
  unsigned mask = 0;
  for (std::size_t i = 0; i < BLOCK_SIZE; ++i) {
    if (static_cast<unsigned char>(from[i]) >= 0x80) mask |= 1u << i;
  }
  return mask;
#endif
}

// Bit i set where byte i of the sixteen at `from` lies below `Limit`.
template <unsigned char Limit>
inline unsigned block_below(const char* from) {
  static_assert(Limit > 0);
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i clamped = _mm_min_epu8(block, _mm_set1_epi8(static_cast<char>(Limit - 1)));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(clamped, block)));
#else
  unsigned mask = 0;
  for (std::size_t i = 0; i < BLOCK_SIZE; ++i) {
    if (static_cast<unsigned char>(from[i]) < Limit) mask |= 1u << i;
  }
  return mask;
#endif
}

// Bit i set where byte i of the sixteen at `from` is not ASCII in [Low, 0x7E]: below
// `Low`, DEL, or 0x80 and above.
template <unsigned char Low>
inline unsigned block_outside_ascii(const char* from) {
  static_assert(Low > 0 && Low < 0x7F);
#if defined(__SSE2__)
  // Compared as signed bytes, everything from 0x80 up lies below `Low`.
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i outside = _mm_or_si128(_mm_cmplt_epi8(block, _mm_set1_epi8(static_cast<char>(Low))),
                                       _mm_cmpeq_epi8(block, _mm_set1_epi8(0x7F)));
  return static_cast<unsigned>(_mm_movemask_epi8(outside));
#else
  unsigned mask = 0;
  for (std::size_t i = 0; i < BLOCK_SIZE; ++i) {
    const auto byte = static_cast<unsigned char>(from[i]);
    if (byte < Low || byte >= 0x7F) mask |= 1u << i;
  }
  return mask;
#endif
}

// The position of the first byte of `text` at or after `pos` that is one of `Set`,
// or text.size().
template <unsigned char... Set>
inline std::size_t find_first_of(std::string_view text, std::size_t pos) {
  for (; text.size() - pos >= BLOCK_SIZE; pos += BLOCK_SIZE) {
    if (const unsigned mask = block_matches<Set...>(text.data() + pos); mask != 0) {
      return pos + static_cast<std::size_t>(std::countr_zero(mask));
    }
  }
  for (; pos < text.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (((byte == Set) || ...)) return pos;
  }
  return pos;
}

}  // namespace velmark::bytes
