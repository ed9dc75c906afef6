#pragma once
// The communication log of an end point (TCPServer.LOG, TCPClient.LOG, UDPClient.LOG in the data
// folder): one record per call,
//   "<mode> HH:NN:SS[<source, 36 bytes>] <text>" CR LF
// mode 'E' errors, 'I' events and message texts, 'N' steps. The text is written as given (received
// bytes stay as they came). Above the capture log's size limit the file moves to a dated copy
// "<stem> <YYYY-MM-DD>.LOG" first, as the capture log does. Its records are caused by what peers
// send: they go through the slot's flood budget as the capture log's lines do.
#include <filesystem>
#include <string>
#include <string_view>

#include "capture/common/CaptureContext.h"

namespace qz::socketcap {

enum class LogMode : char { Error = 'E', Info = 'I', Step = 'N' };

// The record without its line end. The source is padded with blanks or cut to 36 bytes, never
// inside a two-byte character.
std::string ComLogRecord(LogMode mode, std::string_view hhnnss, std::string_view source, std::string_view text);

class ComLog {
public:
    // `path` empty: records are dropped.
    ComLog(const capture::CaptureContext& ctx, std::filesystem::path path) : ctx_(ctx), path_(std::move(path)) {}
    const std::filesystem::path& Path() const { return path_; }
    // Never fails to the caller: a record that cannot be written is lost.
    void Write(LogMode mode, std::string_view source, std::string_view text) const;

private:
    const capture::CaptureContext& ctx_;
    std::filesystem::path path_;
};

// <data folder>/<name>, e.g. ComLogPathFor(ctx, "TCPServer") -> ".../TCPServer.LOG".
std::filesystem::path ComLogPathFor(const capture::CaptureContext& ctx, std::string_view stem);

} // namespace qz::socketcap
