#include "main/jdome/JdomeSlotPreset.h"

#include "base/foundation/Text.h"
#include "main/settings/SlotRules.h"

namespace qz::jdome {

const std::vector<qz::NtIni::Entry>& JdomeSlotPresetEntries()
{
    static const std::vector<qz::NtIni::Entry> entries = {
        {"MC1", "Mcd", "2380"},
        {"MC1", "FullName", "日本医師会糖尿病データベース(J-DOME)"},
        {"MC1", "Name", "J-DOME"},
        {"MC1", "Port", "0"},
        {"MC1", "BaudRate", "0"},
        {"MC1", "DataBits", "0"},
        {"MC1", "Parity", "n"},
        {"MC1", "StopBits", "0"},
        {"MC1", "Handshake", "N"},
        {"MC1", "TimeOut", "0"},
        {"MC1", "Delimiter", "0"},
        {"MC1", "IDEntry", "0"},
        {"MC1", "DispLay", "0"},
        {"MC1", "Connect", "1"},
        {"MC1", "OutSend", "1"},
        {"MC1", "InData", ""},
        {"MC1", "LaboOut", "0"},
        {"MC1", "Log", "1"},
        {"MC1", "CrpName", ""},
        {"MC1", "Name2", ""},
        {"MC1", "Print", "0"},
        {"MC1", "PDevice", ""},
        {"MC1", "AddEntry", "0"},
        {"MC1", "AddName", ""},
        {"MC1", "OutMode", "0"},
        {"MC1", "HbA1c", "1"},
        {"MC1", "Tani", "0"},
        {"MC1", "Interval", ""},
        {"MC1", "Tusin", "1"},
        {"MC1", "Wav", "0"},
        {"MC1", "WavFile", ""},
        {"MC1", "OrderKey", "2380"},
        {"MC1", "OrderPT", "0"},
        {"MC1", "OrderPath", ""},
        {"MC1", "Path2", ""},
        {"MC1", "OutPtn", ""},
        {"MC1", "LocalIP", ""},
        {"MC1", "LocalPort", ""},
        {"MC1", "RemoteIP", ""},
        {"MC1", "RemotePort", ""},
        {"MC1", "TCPIP", "0"},
        {"MC1", "TCPIP_Use", "0"},
        {"MC1", "AddEntry2", "0"},
        {"MC1", "AddName2", ""},
        {"MC1", "InPtn", "0"},
        {"MC1", "LotPtn", "0"},
        {"MC1", "OrderPT2", "0"},
        {"MC1", "OrderPath2", ""},
        {"MC1", "OrderKey2", ""},
        {"J-Dome", "Output", "1"},
    };
    return entries;
}

SlotPresetResult JdomeSlotPreset(const qz::NtIni& ini)
{
    // The look at slot 1 and the write are one step under the file's lock: a capture program or a
    // settings window that configures slot 1 meanwhile is seen, never overwritten.
    bool inUse = false;
    const bool written = ini.Modify([&](std::string& bytes) {
        auto slotOne = [&](std::string_view key) {
            bool found = false;
            return std::string(qz::TrimView(qz::ini::Lookup(bytes, "MC1", key, found)));
        };
        inUse = qz::settings::IsConfiguredSlot(slotOne("Mcd"), slotOne("Name"));
        if (inUse) return;
        for (const qz::NtIni::Entry& e : JdomeSlotPresetEntries())
            bytes = qz::ini::Update(bytes, e.section, e.key, e.value);
    });
    if (inUse) return SlotPresetResult::SlotInUse;
    return written ? SlotPresetResult::Written : SlotPresetResult::WriteFailed;
}

std::optional<SlotPresetResult> JdomeSlotPresetAtStart(const qz::NtIni& ini)
{
    if (qz::Trim(ini.GetValue("J-Dome", "Output", "")) != "1") return std::nullopt;
    for (int n = 1; n <= 10; ++n)
        if (qz::Trim(ini.GetValue("MC" + std::to_string(n), "Mcd", "")) == "2380") return std::nullopt;
    return JdomeSlotPreset(ini);
}

} // namespace qz::jdome
