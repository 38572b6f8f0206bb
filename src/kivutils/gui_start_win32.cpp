#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kivutils/gui_start.h"

namespace kivutils {
namespace {

using MessageBoxAFn = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);

constexpr UINT STOP_ICON = 16;
// SDL2.dll needs only system libraries, Vorbis.dll the Ogg and Vorbis DLLs
// and those each other: three levels reach every file the package ships.
constexpr int IMPORT_DEPTH = 3;

bool batch_from_environment() {
  const char* batch = std::getenv("NIGHTJAR_BATCH");
  return std::getenv("CI") != nullptr || (batch != nullptr && std::atoi(batch) == 1);
}

// The names are ASCII, and the path is relative to the program's folder,
// which is the working directory.
bool in_modules(const std::string& name) {
  return GetFileAttributesA(("Modules\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool system_has(const std::string& name) {
  if (GetModuleHandleA(name.c_str()) != nullptr) return true;
  HMODULE library = LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (library == nullptr) return false;
  FreeLibrary(library);
  return true;
}

// The DLL names that Modules\NAME imports, read from its import table
// without loading what it imports.
std::vector<std::string> imported_libraries(const std::string& name) {
  std::vector<std::string> names;
  HMODULE image = LoadLibraryExA(("Modules\\" + name).c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (image == nullptr) return names;
  const auto* base = reinterpret_cast<const unsigned char*>(image);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress != 0) {
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
      names.emplace_back(reinterpret_cast<const char*>(base + entry->Name));
    }
  }
  FreeLibrary(image);
  return names;
}

std::string first_missing(const std::string& name, int depth) {
  if (!in_modules(name)) return system_has(name) ? "" : "Modules\\" + name;
  if (depth == 0) return "";
  for (const std::string& import : imported_libraries(name)) {
    std::string missing = first_missing(import, depth - 1);
    if (!missing.empty()) return missing;
  }
  return "";
}

// A stream the parent handed over (redirected to a file or a pipe) keeps
// its handle; one without any goes to the console.
void to_console_unless_redirected(DWORD handle_id, std::FILE* stream) {
  const HANDLE handle = GetStdHandle(handle_id);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && _fileno(stream) >= 0) return;
  if (std::freopen("CONOUT$", "w", stream) != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
}

}  // namespace

void attach_parent_console() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  to_console_unless_redirected(STD_OUTPUT_HANDLE, stdout);
  to_console_unless_redirected(STD_ERROR_HANDLE, stderr);
}

void start_failure_box(const std::string& text, const char* caption) {
  if (batch_from_environment()) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return;
  }
  HMODULE user32 = LoadLibraryA("user32.dll");
  auto message_box =
      user32 != nullptr ? reinterpret_cast<MessageBoxAFn>(reinterpret_cast<void*>(GetProcAddress(user32, "MessageBoxA"))) : nullptr;
  if (message_box != nullptr) message_box(nullptr, text.c_str(), caption, STOP_ICON);
}

std::string missing_library_note(const std::string& file) {
  const std::string missing = first_missing(file, IMPORT_DEPTH);
  return missing.empty() ? "" : missing + " is missing.";
}

std::string naming_missing_library(const std::string& text, const std::string& file) {
  const std::string note = missing_library_note(file);
  return note.empty() ? text : text + "\n\n" + note;
}

}  // namespace kivutils
