#pragma once
// The failure chain of the socket classes: each level that passes a failure on sets the bits
// 0x80040000 in its number and nests the source ("CTCPClient.CSocket_Start(CTCPClient.Start(...))").
// The handler at the end of the chain writes it to the communication log with mode 'E'.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qz::socketcap {

class SocketError : public std::runtime_error {
public:
    SocketError(std::int32_t number, std::string source, const std::string& description)
        : std::runtime_error(description), number_(number), source_(std::move(source)) {}

    std::int32_t Number() const { return number_; }
    const std::string& Source() const { return source_; }

    // The error passed on by `outer` ("Class.Member").
    SocketError Raised(const std::string& outer) const {
        return SocketError(static_cast<std::int32_t>(static_cast<std::uint32_t>(number_) | 0x80040000u),
                           outer + "(" + source_ + ")", what());
    }
    // The log source of the handler that ends the chain, and its text "<number>=<description>".
    std::string HandlerSource(const std::string& handler) const { return handler + "(" + source_ + ")"; }
    std::string LogText() const { return std::to_string(number_) + "=" + what(); }

private:
    std::int32_t number_;
    std::string source_;
};

} // namespace qz::socketcap
