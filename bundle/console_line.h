// One line of a helper's output, for B_Start.log and friends: text files in the system's
// code page, like the rest of the bundle's. Written to the handle itself, so the C
// runtime's text mode adds no second carriage return.
#pragma once

#include <windows.h>

#include <string>

inline void PrintLine(const std::wstring &line) {
  const std::wstring text = line + L"\r\n";
  const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), length, nullptr,
                      nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
