#pragma once
// Included ahead of every file of the browser build, for what emscripten's C and C++
// libraries lack.
//
// Its libc++ (clang 14) parses only integers with std::from_chars; the game also
// reads decimal numbers with it. This adds the floating-point overloads with the
// standard's rules: no leading space or '+', "inf"/"nan" accepted, no hexadecimal,
// out-of-range values reported as result_out_of_range with the value left alone.
//
// Its libc has no renameat2(): this one reports ENOSYS, so callers take their way
// for file systems without RENAME_NOREPLACE.
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

#if defined(__EMSCRIPTEN__)
#define RENAME_NOREPLACE (1 << 0)
inline int renameat2(int, const char*, int, const char*, unsigned int) {
  errno = ENOSYS;
  return -1;
}
#endif

namespace std {

#if defined(__EMSCRIPTEN__)
namespace kerbside_detail {
template <typename T>
from_chars_result parse_float(const char* first, const char* last, T& value, chars_format fmt) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  // Mantissa: digits with at most one point; exponent only where the format allows it.
  const char* digits = p;
  bool any = false, point = false;
  while (p != last && ((*p >= '0' && *p <= '9') || (*p == '.' && !point))) {
    if (*p == '.')
      point = true;
    else
      any = true;
    ++p;
  }
  if (!any) {
    // "inf", "infinity", "nan" (any case), which strtod reads the same way.
    std::string word(digits, static_cast<size_t>(last - digits));
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    size_t len = word.rfind("infinity", 0) == 0                           ? 8
                 : word.rfind("inf", 0) == 0 || word.rfind("nan", 0) == 0 ? 3
                                                                          : 0;
    if (len == 0) return {first, errc::invalid_argument};
    p = digits + len;
  } else if (p != last && (*p == 'e' || *p == 'E') &&
             (static_cast<int>(fmt) & static_cast<int>(chars_format::scientific))) {
    const char* e = p + 1;
    if (e != last && (*e == '+' || *e == '-')) ++e;
    if (e != last && *e >= '0' && *e <= '9') {
      while (e != last && *e >= '0' && *e <= '9') ++e;
      p = e;
    }
  }
  const std::string text(first, static_cast<size_t>(p - first));
  errno = 0;
  char* end = nullptr;
  const long double v = std::strtold(text.c_str(), &end);
  if (errno == ERANGE) return {p, errc::result_out_of_range};
  value = static_cast<T>(v);
  return {p, errc()};
}
}  // namespace kerbside_detail

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
  return kerbside_detail::parse_float(first, last, value, fmt);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
  return kerbside_detail::parse_float(first, last, value, fmt);
}
#endif

}  // namespace std
