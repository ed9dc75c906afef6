#pragma once
// The peer script of one Afinion AS100 transmission over TCP (ENQ, header, patient "12-345", an
// HbA1c result and the terminator, each frame answered, then EOT), for the scripted network peer.
#include <string>

namespace qz::capture3::test {

inline std::string AfinionPeerScript(int port)
{
    return "connect 127.0.0.1 " + std::to_string(port) + " 60000\n"
           "send \\x05\n"
           "expect 30000 \\x06\n"
           "send \\x021H|\\\\^&|||Afinion\\r\\x031D\\r\\n\n"
           "expect 30000 \\x06\n"
           "send \\x022P|1||12-345\\r\\x0363\\r\\n\n"
           "expect 30000 \\x06\n"
           "send \\x023R|1|^^^HbA1c|5.6|%||N||||||20240501101500\\r\\x03F0\\r\\n\\x024L|1|N\\r\\x0307\\r\\n\n"
           "expect 30000 \\x06\\x06\n"
           "send \\x04\n"
           "silent 500\n"
           "close\n";
}

} // namespace qz::capture3::test
