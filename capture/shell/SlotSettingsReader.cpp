#include "capture/shell/SlotSettingsReader.h"

#include "base/foundation/NtIni.h"
#include "base/foundation/ReadyFiles.h"
#include "base/foundation/Text.h"
#include "capture/common/ValueFlags.h"

#include <optional>

namespace qz::shell {
namespace {

std::string OrDefault(std::string v, const char* def) { return v.empty() ? std::string(def) : v; }

// A whole number as the settings hold it, a written fraction rounded as a whole-number setting
// always took it (halves to the even one: "9600.0" is 9600); nothing for an empty or non-numeric text.
bool ReadInt(const std::string& text, int& target)
{
    double value = 0;
    if (!capture::ReadsAsSettingNumber(text, &value)) return false;
    const std::optional<int> v = qz::RoundToEven(value);
    if (v) target = *v;
    return v.has_value();
}

void ReadFloat(const std::string& text, float& target)
{
    double value = 0;
    if (capture::ReadsAsSettingNumber(text, &value)) target = static_cast<float>(value);
}

} // namespace

void ReadSlotSettings(const NtIni& ini, capture::CaptureContext& ctx)
{
    const std::string slot = "MC" + ctx.slot;
    auto user = [&](const char* key) { return ini.GetValue("User", key, ""); };
    auto mc = [&](const char* key) { return ini.GetValue(slot, key, ""); };
    auto& s = ctx.settings;

    ctx.dbPath = OrDefault(user("DbPath"), ctx.baseFolder.c_str());
    ctx.jyusinDataPath = user("JyusinDataPath");
    ctx.jyusinDataPath2 = user("JyusinDataPath2");
    ctx.jyusinWKPath = user("JyusinWKPath");

    s.name = mc("Name");
    s.crpName = OrDefault(mc("CrpName"), s.name.c_str());
    s.name2 = OrDefault(mc("Name2"), s.name.c_str());

    // A port is a number or a device path; an empty value, or one that is neither, keeps the previous one.
    if (std::string port = mc("Port"); !port.empty()) {
        int number = 0;
        if (port.front() == '/') s.port = port;
        else if (ReadInt(port, number)) s.port = std::to_string(number);
    }
    ReadInt(mc("BaudRate"), s.baudRate);
    ReadInt(mc("DataBits"), s.dataBits);
    s.parity = mc("Parity");
    ReadFloat(mc("StopBits"), s.stopBits);
    s.handshake = mc("Handshake");
    ReadInt(mc("TimeOut"), s.timeOut);

    s.delimiter = mc("Delimiter");
    s.idEntry = mc("IDEntry");
    s.inData = mc("InData");
    s.laboOut = mc("LaboOut");
    s.log = mc("Log");
    s.tani = mc("Tani");
    s.interval = mc("Interval");
    s.quietSeconds = static_cast<int>(qz::ReadyFiles::kQuietSeconds);
    if (int quiet = 0; ReadInt(mc("FileQuiet"), quiet) && quiet >= 0) s.quietSeconds = quiet;
    s.tusin = OrDefault(mc("Tusin"), "1");
    s.hbA1c = OrDefault(mc("HbA1c"), "0");
    s.outPtn = OrDefault(mc("OutPtn"), "0");
    s.outIP = OrDefault(mc("OutIP"), "0");
    s.inPtn = OrDefault(mc("InPtn"), "0");
    s.kaisya = mc("Kaisya");
    s.lotPtn = OrDefault(mc("LotPtn"), "0");
    s.outPath = mc("OutPath");
    s.outFile = mc("OutFile");
    s.orderPT = OrDefault(mc("OrderPT"), "0");
    s.comWait = OrDefault(mc("ComWait"), "0");

    if (ctx.mcd == "1460") {
        s.dataCnt = mc("DataCnt");
        if (s.dataCnt == "0" || s.dataCnt.empty()) {
            ini.WriteValue(slot, "DataCnt", "18");
            s.dataCnt = "18";
        }
    }
    if (ctx.mcd == "2050") s.protocol = OrDefault(mc("Protocol"), "2");
    if (ctx.mcd == "0070") {
        s.refrecsHz = OrDefault(mc("RefrecsHz"), "3");
        s.refrecsShigeki = OrDefault(mc("RefrecsShigeki"), "1");
    }

    s.comment = OrDefault(mc("Comment"), "1");
    s.logMeisai = OrDefault(mc("LogMeisai"), "0");
    ctx.hospCD = user("HospCD");
    s.meisaiOut = OrDefault(mc("MeisaiOut"), "0");
    s.mostCSV = OrDefault(mc("MostCSV"), "0");
    s.eyeFormat = OrDefault(mc("EyeFormat"), "0");
    if (ctx.mcd == "2620") s.ft01Format = OrDefault(mc("FT01Format"), "0");
}

std::string CaptionAfterStart(const capture::CaptureContext& ctx) { return "(" + ctx.mcd + ") " + ctx.settings.name2; }

} // namespace qz::shell
