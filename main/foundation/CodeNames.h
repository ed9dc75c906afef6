#pragma once
// Code-to-name tables: result status names (both directions) and every other code table of the
// main program, chosen by kind ("1" is the send result code texts). A code, kind or mode that is
// not listed gives "".
#include <string>
#include <string_view>

namespace qz {

inline constexpr const char* kStatusEditTitle = "状況編集Func";
inline constexpr const char* kNameEditTitle = "名称編集Func";

// Mode "1": status code to name; mode "2": name to code. Returns 0.
int StatusEdit(std::string_view value, std::string& result, std::string_view mode);
// The text of `code` in the table of `kind`. Returns 0.
int NameEdit(std::string_view code, std::string& result, std::string_view kind);
// The text of a send result code (kind "1").
std::string SendResultText(int code);

} // namespace qz
