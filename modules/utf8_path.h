// Paths are UTF-8 text in the program and its modules. Windows takes them as
// UTF-16 at the file functions, so that a folder whose name lies outside the
// ANSI code page (Cyrillic, CJK) works like any other; elsewhere the bytes
// pass as they are.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace nj_path {

// PATH (UTF-8) for the file-system library and the file streams.
inline std::filesystem::path native(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// A file-system path as UTF-8 text.
inline std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// std::fopen for a UTF-8 path.
inline std::FILE* open(const std::string& path, const char* mode) {
#ifdef _WIN32
  const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(native(path).c_str(), wide_mode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace nj_path
